// Sequence and picture parameter sets (ISO/IEC 14496-10, 7.3.2.1 and 7.3.2.2) as this decoder keeps them.
// Scaling lists are stored column by column (element (x, y) at N * x + y), like every coefficient block.
#pragma once

#include <cstdint>
#include <vector>

struct BitReader;

inline constexpr int kMaxSeqParamSets = 32;
inline constexpr int kMaxPicParamSets = 256;
inline constexpr int kMaxPocCycle = 256;
// Largest slice-group map (pic_size_in_map_units_minus1 + 1) a picture parameter set may carry.
inline constexpr int kMaxSliceGroupMapUnits = 60000;

struct SeqParamSet {
    int32_t valid = 0;
    int32_t profile_idc = 0;
    int32_t constraint_set0_flag = 0, constraint_set1_flag = 0, constraint_set2_flag = 0,
            constraint_set3_flag = 0;
    int32_t level_idc = 0;
    int32_t seq_parameter_set_id = 0;
    int32_t chroma_format_idc = 1;
    int32_t qpprime_y_zero_transform_bypass_flag = 0;
    int32_t seq_scaling_matrix_present_flag = 0;
    int32_t seq_scaling_list_present_flag[8] = {};
    uint8_t ScalingList4x4[6][16] = {};
    uint8_t ScalingList8x8[2][64] = {};
    int32_t UseDefaultScalingMatrixFlag[8] = {};
    int32_t bit_depth_luma_minus8 = 0, bit_depth_chroma_minus8 = 0;
    int32_t log2_max_frame_num_minus4 = 0;
    int32_t pic_order_cnt_type = 0;
    int32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    int32_t delta_pic_order_always_zero_flag = 0;
    int32_t offset_for_non_ref_pic = 0, offset_for_top_to_bottom_field = 0;
    int32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
    int32_t offset_for_ref_frame[kMaxPocCycle] = {};
    int32_t num_ref_frames = 0;
    int32_t gaps_in_frame_num_value_allowed_flag = 0;
    int32_t pic_width_in_mbs_minus1 = 0, pic_height_in_map_units_minus1 = 0;
    int32_t frame_mbs_only_flag = 0, mb_adaptive_frame_field_flag = 0;
    int32_t direct_8x8_inference_flag = 0;
    int32_t frame_cropping_flag = 0;
    int32_t frame_crop_left_offset = 0, frame_crop_right_offset = 0, frame_crop_top_offset = 0,
            frame_crop_bottom_offset = 0;
    int32_t vui_parameters_present_flag = 0;
    int32_t aspect_ratio_idc = 0;
    int32_t sar_width = 0, sar_height = 0;
};

struct PicParamSet {
    int32_t valid = 0;
    int32_t pic_parameter_set_id = 0;
    int32_t seq_parameter_set_id = 0;
    int32_t entropy_coding_mode_flag = 0;
    int32_t transform_8x8_mode_flag = 0;
    int32_t pic_scaling_matrix_present_flag = 0;
    int32_t pic_scaling_list_present_flag[8] = {};
    uint8_t ScalingList4x4[6][16] = {};
    uint8_t ScalingList8x8[2][64] = {};
    int32_t UseDefaultScalingMatrixFlag[8] = {};
    int32_t pic_order_present_flag = 0;  // bottom_field_pic_order_in_frame_present_flag
    int32_t num_slice_groups_minus1 = 0;
    int32_t slice_group_map_type = 0;
    int32_t run_length_minus1[8] = {};
    int32_t top_left[8] = {}, bottom_right[8] = {};
    int32_t slice_group_change_direction_flag = 0, slice_group_change_rate_minus1 = 0;
    int32_t pic_size_in_map_units_minus1 = 0;
    std::vector<int32_t> slice_group_id = std::vector<int32_t>(1);  // type 6: one id per map unit
    int32_t num_ref_idx_l0_active_minus1 = 0, num_ref_idx_l1_active_minus1 = 0;
    int32_t weighted_pred_flag = 0, weighted_bipred_idc = 0;
    int32_t pic_init_qp_minus26 = 0, pic_init_qs_minus26 = 0;
    int32_t chroma_qp_index_offset = 0, second_chroma_qp_index_offset = 0;
    int32_t deblocking_filter_control_present_flag = 0, constrained_intra_pred_flag = 0,
            redundant_pic_cnt_present_flag = 0;
};

// Parse into a cleared record; 0, or -1 when a value is refused or the syntax runs past the payload.
int ParseSeqParamSet(BitReader& reader, SeqParamSet& sps);
int ParsePicParamSet(BitReader& reader, PicParamSet& pps);
// One scaling list (7.3.2.1.1.1) into size (16 or 64) entries stored column by column.
void ParseScalingList(uint8_t* list, int size, int32_t& useDefault, BitReader& reader);

// 1 when both are valid and equal in the fields that change how pictures are decoded.
int SeqParamSetsEqual(const SeqParamSet& a, const SeqParamSet& b);
int PicParamSetsEqual(const PicParamSet& a, const PicParamSet& b);

// What a set tells about the pictures it describes: cropped size, sample aspect ratio, interlacing.
struct PictureSizeRecord {
    int32_t width = 0;
    int32_t height = 0;
    int32_t sar_width = 0;
    int32_t sar_height = 0;
    int32_t interlaced = 0;
};
PictureSizeRecord PictureSizeOf(const SeqParamSet& sps);

// A whole parameter-set NAL unit: payload is the unit's bytes from its header byte on (emulation prevention
// removed), payloadSize their count. The RBSP behind the header is read up to its last non-zero byte. 0 when
// the set was read; -1 when the parser refuses it; kSeqParamSetOfOtherStream when it reads but describes a
// stream this decoder does not decode: a profile other than 66, 77 and 100, or samples other than 4:2:0 of
// 8 bits. A refused record holds no valid set.
inline constexpr int kSeqParamSetOfOtherStream = -2;
int ReadSeqParamSetUnit(const uint8_t* payload, int32_t payloadSize, SeqParamSet& sps);
int ReadPicParamSetUnit(const uint8_t* payload, int32_t payloadSize, PicParamSet& pps);
