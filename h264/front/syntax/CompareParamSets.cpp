// Whether a repeated parameter set changes decoding, and what a sequence parameter set tells the player.
#include <algorithm>

#include "h264/front/syntax/ParamSets.h"

// An invalid set equals nothing, not even itself. Fields that the syntax sends only under some
// condition are compared only when that condition holds, so leftover values in unsent fields
// cannot make two sets differ. The flag or type that governs them is compared first, which lets
// the later tests look at a's copy alone.
int SeqParamSetsEqual(const SeqParamSet& a, const SeqParamSet& b) {
    if (!a.valid || !b.valid) return 0;
    bool same = a.profile_idc == b.profile_idc && a.constraint_set0_flag == b.constraint_set0_flag &&
                a.constraint_set1_flag == b.constraint_set1_flag &&
                a.constraint_set2_flag == b.constraint_set2_flag && a.level_idc == b.level_idc &&
                a.seq_parameter_set_id == b.seq_parameter_set_id &&
                a.log2_max_frame_num_minus4 == b.log2_max_frame_num_minus4 &&
                a.pic_order_cnt_type == b.pic_order_cnt_type;
    if (same && a.pic_order_cnt_type == 0)
        same = a.log2_max_pic_order_cnt_lsb_minus4 == b.log2_max_pic_order_cnt_lsb_minus4;
    // The cycle length is compared before the offsets, and the && stops there on a mismatch, so
    // the range taken from a's count is also the number of entries in use in b.
    if (same && a.pic_order_cnt_type == 1)
        same = a.delta_pic_order_always_zero_flag == b.delta_pic_order_always_zero_flag &&
               a.offset_for_non_ref_pic == b.offset_for_non_ref_pic &&
               a.offset_for_top_to_bottom_field == b.offset_for_top_to_bottom_field &&
               a.num_ref_frames_in_pic_order_cnt_cycle == b.num_ref_frames_in_pic_order_cnt_cycle &&
               std::equal(a.offset_for_ref_frame,
                          a.offset_for_ref_frame + a.num_ref_frames_in_pic_order_cnt_cycle,
                          b.offset_for_ref_frame);
    same = same && a.num_ref_frames == b.num_ref_frames &&
           a.gaps_in_frame_num_value_allowed_flag == b.gaps_in_frame_num_value_allowed_flag &&
           a.pic_width_in_mbs_minus1 == b.pic_width_in_mbs_minus1 &&
           a.pic_height_in_map_units_minus1 == b.pic_height_in_map_units_minus1 &&
           a.frame_mbs_only_flag == b.frame_mbs_only_flag;
    // mb_adaptive_frame_field_flag is sent only when frame_mbs_only_flag is 0.
    if (same && !a.frame_mbs_only_flag)
        same = a.mb_adaptive_frame_field_flag == b.mb_adaptive_frame_field_flag;
    same = same && a.direct_8x8_inference_flag == b.direct_8x8_inference_flag &&
           a.frame_cropping_flag == b.frame_cropping_flag;
    if (same && a.frame_cropping_flag)
        same = a.frame_crop_left_offset == b.frame_crop_left_offset &&
               a.frame_crop_right_offset == b.frame_crop_right_offset &&
               a.frame_crop_top_offset == b.frame_crop_top_offset &&
               a.frame_crop_bottom_offset == b.frame_crop_bottom_offset;
    return same && a.vui_parameters_present_flag == b.vui_parameters_present_flag ? 1 : 0;
}

namespace {

// Expects both sets to have the same num_slice_groups_minus1, since a's count bounds the walk over
// both tables. Only the parameters that the map type uses are compared.
bool SliceGroupsEqual(const PicParamSet& a, const PicParamSet& b) {
    if (a.slice_group_map_type != b.slice_group_map_type) return false;
    const int groups = a.num_slice_groups_minus1;
    switch (a.slice_group_map_type) {
        case 0:
            // Type 0 has one run length per group, hence groups + 1 entries: with
            // num_slice_groups_minus1 = 2, three are compared.
            return std::equal(a.run_length_minus1, a.run_length_minus1 + groups + 1, b.run_length_minus1);
        case 2:
            // Type 2 gives a rectangle to every group but the last, which takes the map units left
            // over, so only `groups` entries count.
            return std::equal(a.top_left, a.top_left + groups, b.top_left) &&
                   std::equal(a.bottom_right, a.bottom_right + groups, b.bottom_right);
        case 3:
        case 4:
        case 5:
            // The evolving types 3 to 5 are described by a direction and a rate; the rest of their
            // state comes from each slice header.
            return a.slice_group_change_direction_flag == b.slice_group_change_direction_flag &&
                   a.slice_group_change_rate_minus1 == b.slice_group_change_rate_minus1;
        case 6:
            return a.pic_size_in_map_units_minus1 == b.pic_size_in_map_units_minus1 &&
                   a.slice_group_id == b.slice_group_id;
        default:
            // Type 1, the dispersed map, follows from the group count and picture width alone and
            // has no parameters to compare.
            return true;
    }
}

}  // namespace

// As with sequence sets, an invalid set never matches. The order within the chain matters: the
// group counts must agree before SliceGroupsEqual runs, and with a single group the map fields are
// skipped because they carry no meaning.
int PicParamSetsEqual(const PicParamSet& a, const PicParamSet& b) {
    if (!a.valid || !b.valid) return 0;
    const bool same =
        a.pic_parameter_set_id == b.pic_parameter_set_id &&
        a.seq_parameter_set_id == b.seq_parameter_set_id &&
        a.entropy_coding_mode_flag == b.entropy_coding_mode_flag &&
        a.pic_order_present_flag == b.pic_order_present_flag &&
        a.num_slice_groups_minus1 == b.num_slice_groups_minus1 &&
        (a.num_slice_groups_minus1 == 0 || SliceGroupsEqual(a, b)) &&
        a.num_ref_idx_l0_active_minus1 == b.num_ref_idx_l0_active_minus1 &&
        a.num_ref_idx_l1_active_minus1 == b.num_ref_idx_l1_active_minus1 &&
        a.weighted_pred_flag == b.weighted_pred_flag && a.weighted_bipred_idc == b.weighted_bipred_idc &&
        a.pic_init_qp_minus26 == b.pic_init_qp_minus26 && a.pic_init_qs_minus26 == b.pic_init_qs_minus26 &&
        a.chroma_qp_index_offset == b.chroma_qp_index_offset &&
        a.deblocking_filter_control_present_flag == b.deblocking_filter_control_present_flag &&
        a.constrained_intra_pred_flag == b.constrained_intra_pred_flag &&
        a.redundant_pic_cnt_present_flag == b.redundant_pic_cnt_present_flag;
    return same ? 1 : 0;
}

PictureSizeRecord PictureSizeOf(const SeqParamSet& sps) {
    PictureSizeRecord size;
    size.width = 16 * (sps.pic_width_in_mbs_minus1 + 1);
    // A map unit is 16 rows high when only frames are coded and 32 when fields are allowed, hence
    // the factor 2 - frame_mbs_only_flag. For 1088 rows, pic_height_in_map_units_minus1 is 67 in
    // the first case and 33 in the second.
    size.height = 16 * (sps.pic_height_in_map_units_minus1 + 1) * (2 - sps.frame_mbs_only_flag);
    // Crop offsets count in 4:2:0 chroma samples: two luma columns each, and two luma rows, or
    // four when fields are allowed, so that each field loses whole chroma rows. A bottom offset of
    // 4 in a frame-only stream removes 8 rows and turns 1088 into 1080; with fields allowed an
    // offset of 2 does the same.
    if (sps.frame_cropping_flag) {
        size.width -= 2 * (sps.frame_crop_left_offset + sps.frame_crop_right_offset);
        size.height -=
            (sps.frame_crop_top_offset + sps.frame_crop_bottom_offset) * (sps.frame_mbs_only_flag ? 2 : 4);
    }
    size.sar_width = sps.sar_width;
    size.sar_height = sps.sar_height;
    // Says that the sequence may contain field or MBAFF coding, not that any given picture uses
    // it.
    size.interlaced = 1 - sps.frame_mbs_only_flag;
    return size;
}
