// The slice header (ISO/IEC 14496-10, 7.3.3) as this decoder keeps it, and its parser. Every value read is
// held to the standard's range (7.4.3), so that the reference lists, weight tables and command lists built
// from it stay inside their fixed sizes.
#pragma once

#include <cstdint>
#include <vector>

struct BitReader;
struct SeqParamSet;
struct PicParamSet;

// A list holds at most 32 references (num_ref_idx_lX_active_minus1 <= 31 for fields, 7.4.3).
inline constexpr int kMaxRefIdxActive = 32;
// Modification commands of one list: at most one per reference index, then the end command (idc 3).
inline constexpr int kMaxRefPicListCommands = kMaxRefIdxActive + 1;
// Memory-management commands: one per field of the 16 reference frames for each of operations 1 to 3, then
// 4, 5 and 6 once and the end command (operation 0). A longer list is no stream's.
inline constexpr int kMaxMmcoCommands = 3 * 2 * 16 + 4;

enum SliceType : int32_t { kSliceP = 0, kSliceB = 1, kSliceI = 2 };

struct RefPicListCommand {
    int32_t modification_of_pic_nums_idc = 3;
    int32_t abs_diff_pic_num_minus1 = 0;
    int32_t long_term_pic_num = 0;
};

struct MmcoCommand {
    int32_t memory_management_control_operation = 0;
    int32_t difference_of_pic_nums_minus1 = 0;
    int32_t long_term_pic_num = 0;
    int32_t long_term_frame_idx = 0;
    int32_t max_long_term_frame_idx_plus1 = 0;
};

struct SliceHeader {
    // Taken from the NAL unit header.
    int32_t nal_unit_type = 0;
    int32_t nal_ref_idc = 0;
    int32_t idr = 0;

    int32_t first_mb_in_slice = 0;
    int32_t raw_slice_type = 0;  // 0 to 9 as coded
    int32_t slice_type = kSliceI;
    int32_t pic_parameter_set_id = 0;
    int32_t frame_num = 0;
    int32_t field_pic_flag = 0, bottom_field_flag = 0;
    int32_t structure = 0;  // 0 frame, 1 top field, 2 bottom field
    int32_t MbaffFrameFlag = 0;
    int32_t idr_pic_id = 0;
    int32_t pic_order_cnt_lsb = 0;
    int32_t delta_pic_order_cnt_bottom = 0;
    int32_t delta_pic_order_cnt[2] = {};
    int32_t redundant_pic_cnt = 0;
    int32_t direct_spatial_mv_pred_flag = 0;
    int32_t num_ref_idx_active_override_flag = 0;
    int32_t num_ref_idx_active[2] = {};  // not minus 1

    int32_t ref_pic_list_modification_flag[2] = {};
    std::vector<RefPicListCommand> ref_pic_list_modification[2];  // the end command included

    int32_t weighted_prediction = 0;  // explicit or implicit weights apply to this slice
    int32_t has_pred_weight_table = 0;
    int32_t luma_log2_weight_denom = 0, chroma_log2_weight_denom = 0;
    int32_t luma_weight_flag[2][kMaxRefIdxActive] = {};
    int32_t chroma_weight_flag[2][kMaxRefIdxActive] = {};
    int32_t weight[2][kMaxRefIdxActive][3] = {};  // Y, Cb, Cr
    int32_t offset[2][kMaxRefIdxActive][3] = {};

    int32_t no_output_of_prior_pics_flag = 0, long_term_reference_flag = 0;
    int32_t adaptive_ref_pic_marking_mode_flag = 0;
    std::vector<MmcoCommand> mmco;  // the end command (operation 0) included

    int32_t cabac_init_idc = 0;
    int32_t slice_qp_delta = 0;
    int32_t SliceQP = 0;
    int32_t disable_deblocking_filter_idc = 0;
    int32_t slice_alpha_c0_offset_div2 = 0, slice_beta_offset_div2 = 0;
    int32_t FilterOffsetA = 0, FilterOffsetB = 0;
    int32_t slice_group_change_cycle = 0;
};

// first_mb_in_slice, slice_type and pic_parameter_set_id of a slice NAL unit (reader on its RBSP, the header
// byte already behind it). 0, or -1 when a value is refused: SP and SI slices are not decoded.
int ParseSliceHeaderStart(BitReader& reader, int32_t nal_unit_type, int32_t nal_ref_idc, SliceHeader& header);
// The rest of the header with the sets the slice names (pps.seq_parameter_set_id names sps). 0, or -1 when a
// value lies outside the standard's range or the header runs past the payload.
int ParseSliceHeaderRest(BitReader& reader, const SeqParamSet& sps, const PicParamSet& pps,
                         SliceHeader& header);
// Both halves on a whole slice NAL unit (header byte first, emulation prevention removed), with the stores
// indexed by id. -1 also when a named set is absent.
int ReadSliceHeaderUnit(const uint8_t* payload, int32_t payloadSize, const SeqParamSet* spsStore,
                        const PicParamSet* ppsStore, SliceHeader& header);
