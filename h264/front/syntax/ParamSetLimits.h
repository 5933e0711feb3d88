// Limits of ISO/IEC 14496-10 that the parameter-set parser holds every value to, so that no later size,
// shift or index computed from a set can overflow.
#pragma once

#include <cstdint>

// MaxFS of the largest level of Table A-1 (levels 6 to 6.2), in macroblocks.
inline constexpr int64_t kMaxFrameSizeInMbs = 139264;
// A picture's width or height in macroblocks is at most Sqrt(8 * MaxFS) (A.3.1).
inline constexpr int64_t kMaxPicSideInMbs = 1055;
// max_num_ref_frames is at most MaxDpbFrames, which is at most 16 (A.3.1).
inline constexpr uint32_t kMaxRefFrames = 16;
// log2_max_frame_num_minus4 and log2_max_pic_order_cnt_lsb_minus4 lie in 0..12 (7.4.2.1.1).
inline constexpr uint32_t kMaxLog2Minus4 = 12;
// num_ref_idx_l0/l1_default_active_minus1 lie in 0..31 (7.4.2.2).
inline constexpr uint32_t kMaxRefIdxActiveMinus1 = 31;
// bit_depth_luma_minus8 and bit_depth_chroma_minus8 lie in 0..6 (7.4.2.1.1).
inline constexpr uint32_t kMaxBitDepthMinus8 = 6;
