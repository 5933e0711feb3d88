// coded_block_pattern from its Exp-Golomb codeNum (Table 9-4 of ISO/IEC 14496-10), for Intra_4x4/Intra_8x8
// macroblocks and for inter macroblocks.
#pragma once

#include <cstdint>

inline constexpr uint32_t kMaxCbpCodeNum = 47;

// The pattern for chroma_format_idc 0 (codeNum 0..15) or 1 and 2 (0..47); -1 for a codeNum outside the
// table of that format, or for chroma_format_idc 3.
int32_t CodedBlockPatternOf(uint32_t codeNum, int32_t chroma_format_idc, bool intraNxN);
