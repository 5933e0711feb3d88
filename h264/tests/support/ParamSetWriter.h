// Writes sequence and picture parameter sets (7.3.2.1 and 7.3.2.2 of ISO/IEC 14496-10) from the records that
// the parsers fill, for the test streams: no scaling matrices and no VUI, everything else as the record says.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/tests/BitWriter.h"

namespace h264_test {

// Ceil(Log2(n)) for n >= 1.
inline int CeilLog2(int64_t n) {
    // For n = 5 the powers 1, 2 and 4 are too small and 8 is not, so the result is 3; n = 1 gives
    // 0 without entering the loop.
    int bits = 0;
    while ((int64_t{1} << bits) < n)
        ++bits;
    return bits;
}

// Gives the bare payload: AppendNalUnit adds the start code, header byte and emulation prevention.
// Fields go out in syntax order with no range checks, so a record can also describe a set that a
// parser must refuse.
inline std::vector<uint8_t> SeqParamSetRbsp(const SeqParamSet& s) {
    // Throws instead of writing the flags as 0, which would give a stream that silently differs
    // from the record.
    if (s.seq_scaling_matrix_present_flag || s.vui_parameters_present_flag)
        throw std::invalid_argument("the test writer writes no scaling matrices and no VUI");
    BitWriter w;
    w.Bits(static_cast<uint64_t>(s.profile_idc), 8);
    w.Bit(s.constraint_set0_flag);
    w.Bit(s.constraint_set1_flag);
    w.Bit(s.constraint_set2_flag);
    w.Bit(s.constraint_set3_flag);
    w.Bits(0, 4);  // constraint_set4_flag, constraint_set5_flag, reserved_zero_2bits
    w.Bits(static_cast<uint64_t>(s.level_idc), 8);
    w.UE(static_cast<uint64_t>(s.seq_parameter_set_id));
    if (s.profile_idc == 100) {
        w.UE(static_cast<uint64_t>(s.chroma_format_idc));
        w.UE(static_cast<uint64_t>(s.bit_depth_luma_minus8));
        w.UE(static_cast<uint64_t>(s.bit_depth_chroma_minus8));
        w.Bit(s.qpprime_y_zero_transform_bypass_flag);
        w.Bit(0);  // seq_scaling_matrix_present_flag
    }
    // WriteSliceHeader codes frame_num in this value plus 4 bits, so slices must be written with
    // the same record as the set; 0 here means 4 bits there.
    w.UE(static_cast<uint64_t>(s.log2_max_frame_num_minus4));
    w.UE(static_cast<uint64_t>(s.pic_order_cnt_type));
    // Type 2 adds no fields, because picture order then follows from frame_num alone.
    if (s.pic_order_cnt_type == 0) {
        w.UE(static_cast<uint64_t>(s.log2_max_pic_order_cnt_lsb_minus4));
    } else if (s.pic_order_cnt_type == 1) {
        w.Bit(s.delta_pic_order_always_zero_flag);
        w.SE(s.offset_for_non_ref_pic);
        w.SE(s.offset_for_top_to_bottom_field);
        w.UE(static_cast<uint64_t>(s.num_ref_frames_in_pic_order_cnt_cycle));
        // The loop runs to the count just written, so the reader finds exactly as many offsets as
        // it was told; a count of 0 writes none.
        for (int i = 0; i < s.num_ref_frames_in_pic_order_cnt_cycle; ++i)
            w.SE(s.offset_for_ref_frame[i]);
    }
    w.UE(static_cast<uint64_t>(s.num_ref_frames));
    w.Bit(s.gaps_in_frame_num_value_allowed_flag);
    w.UE(static_cast<uint64_t>(s.pic_width_in_mbs_minus1));
    // A map unit is one macroblock row when frame_mbs_only_flag is 1 and two rows of the frame
    // when it is 0, so 8 means 144 or 288 luma rows.
    w.UE(static_cast<uint64_t>(s.pic_height_in_map_units_minus1));
    w.Bit(s.frame_mbs_only_flag);
    if (!s.frame_mbs_only_flag) w.Bit(s.mb_adaptive_frame_field_flag);
    w.Bit(s.direct_8x8_inference_flag);
    w.Bit(s.frame_cropping_flag);
    // Offsets count crop units, not samples: in 4:2:0 with frame_mbs_only_flag 1 a unit is 2 luma
    // rows, so cutting 1088 rows to 1080 takes a bottom offset of 4.
    if (s.frame_cropping_flag) {
        w.UE(static_cast<uint64_t>(s.frame_crop_left_offset));
        w.UE(static_cast<uint64_t>(s.frame_crop_right_offset));
        w.UE(static_cast<uint64_t>(s.frame_crop_top_offset));
        w.UE(static_cast<uint64_t>(s.frame_crop_bottom_offset));
    }
    w.Bit(0);  // vui_parameters_present_flag
    w.Trailing();
    return w.Bytes();
}

inline std::vector<uint8_t> PicParamSetRbsp(const PicParamSet& p) {
    if (p.pic_scaling_matrix_present_flag)
        throw std::invalid_argument("the test writer writes no scaling matrices");
    BitWriter w;
    w.UE(static_cast<uint64_t>(p.pic_parameter_set_id));
    w.UE(static_cast<uint64_t>(p.seq_parameter_set_id));
    w.Bit(p.entropy_coding_mode_flag);
    w.Bit(p.pic_order_present_flag);
    w.UE(static_cast<uint64_t>(p.num_slice_groups_minus1));
    if (p.num_slice_groups_minus1 > 0) {
        w.UE(static_cast<uint64_t>(p.slice_group_map_type));
        switch (p.slice_group_map_type) {
            // Each group has a run length, the last included: three groups write three values.
            case 0:
                for (int g = 0; g <= p.num_slice_groups_minus1; ++g)
                    w.UE(static_cast<uint64_t>(p.run_length_minus1[g]));
                break;
            case 2:
                // The last group is whatever the rectangles leave over, so it has none of its own:
                // three groups write two rectangles.
                for (int g = 0; g < p.num_slice_groups_minus1; ++g) {
                    w.UE(static_cast<uint64_t>(p.top_left[g]));
                    w.UE(static_cast<uint64_t>(p.bottom_right[g]));
                }
                break;
            // These types evolve from picture to picture. WriteSliceHeader adds
            // slice_group_change_cycle for them and derives its bit width from the rate written
            // here.
            case 3:
            case 4:
            case 5:
                w.Bit(p.slice_group_change_direction_flag);
                w.UE(static_cast<uint64_t>(p.slice_group_change_rate_minus1));
                break;
            case 6: {
                w.UE(static_cast<uint64_t>(p.pic_size_in_map_units_minus1));
                // The width follows from the number of groups: two groups take 1 bit per map unit,
                // three or four take 2. slice_group_id must hold pic_size_in_map_units_minus1 + 1
                // entries.
                const int bits = CeilLog2(p.num_slice_groups_minus1 + 1);
                for (int i = 0; i <= p.pic_size_in_map_units_minus1; ++i)
                    w.Bits(static_cast<uint64_t>(p.slice_group_id[static_cast<size_t>(i)]), bits);
                break;
            }
            // Type 1 spreads the groups by a fixed formula and has no parameters.
            default:
                break;
        }
    }
    // Defaults for the slices, which a slice header can replace through
    // num_ref_idx_active_override_flag.
    w.UE(static_cast<uint64_t>(p.num_ref_idx_l0_active_minus1));
    w.UE(static_cast<uint64_t>(p.num_ref_idx_l1_active_minus1));
    w.Bit(p.weighted_pred_flag);
    w.Bits(static_cast<uint64_t>(p.weighted_bipred_idc), 2);
    w.SE(p.pic_init_qp_minus26);
    w.SE(p.pic_init_qs_minus26);
    w.SE(p.chroma_qp_index_offset);
    w.Bit(p.deblocking_filter_control_present_flag);
    w.Bit(p.constrained_intra_pred_flag);
    w.Bit(p.redundant_pic_cnt_present_flag);
    // This tail is optional as a whole. Without it a reader infers no 8x8 transform and a second
    // chroma offset equal to the first, so it is left out just when the record says the same:
    // offsets of -2 and -2 with the flag 0 write nothing, -2 and 1 write all three fields.
    if (p.transform_8x8_mode_flag || p.second_chroma_qp_index_offset != p.chroma_qp_index_offset) {
        w.Bit(p.transform_8x8_mode_flag);
        w.Bit(0);  // pic_scaling_matrix_present_flag
        w.SE(p.second_chroma_qp_index_offset);
    }
    w.Trailing();
    return w.Bytes();
}

}  // namespace h264_test
