// The reference picture marking syntax of a slice header (dec_ref_pic_marking), as the pool applies it
// after the picture.
#pragma once

#include <cstdint>

inline constexpr int kMaxHwMmco = 32;

struct HwMarking {
    int32_t IdrPicFlag = 0;
    int32_t no_output_of_prior_pics_flag = 0;
    int32_t long_term_reference_flag = 0;
    int32_t adaptive_ref_pic_marking_mode_flag = 0;
    // memory_management_control_operation values, terminated by 0, each with its argument:
    // difference_of_pic_nums_minus1 (1 and 3), long_term_pic_num (2), max_long_term_frame_idx_plus1 (4),
    // long_term_frame_idx (6). Operation 3 keeps its long_term_frame_idx apart, so that a difference of any
    // size survives (a packed word would keep 8 bits of it).
    int32_t mmco[kMaxHwMmco] = {};
    uint32_t mmcoArg[kMaxHwMmco] = {};
    int32_t mmcoLongTermIdx[kMaxHwMmco] = {};
    int32_t referenceFlag = 0;  // nal_ref_idc != 0
};

// The pieces of an operation 3 argument word.
constexpr uint32_t HwMmco3Difference(uint32_t arg) {
    return arg >> 24;
}
constexpr int32_t HwMmco3LongTermIdx(uint32_t arg) {
    return static_cast<int32_t>(arg & 0xF);
}
