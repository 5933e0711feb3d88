/*
 * Produces slice headers as ordered lists of name and value, once from ffmpeg's printed trace and
 * once from our header record. TraceSliceHeaders collects one list per slice, and ElementsOf
 * rebuilds the list by repeating the conditions under which each element is coded. Because the
 * lists keep order and repeated names, comparing them with == checks presence and order as well as
 * values. ElementsOf therefore needs the very parameter sets that the slice refers to: with others
 * it would list different elements.
 */
#include "h264/pipeline/tests/support/SliceHeaderTrace.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/support/Commands.h"

namespace h264_test {
namespace {

// Calls can be nested for two dimensions: Indexed(Indexed("chroma_weight_l0", 3), 1) gives
// "chroma_weight_l0[3][1]".
std::string Indexed(const std::string& name, int i) {
    return name + "[" + std::to_string(i) + "]";
}

}  // namespace

std::vector<Elements> TraceSliceHeaders(const std::string& file) {
    // The trace arrives on stderr, so 2>&1 is what puts it into the output parsed below.
    const auto result =
        test_support::RunCommand("ffmpeg -hide_banner -nostdin -i " + test_support::Quote(file) +
                                 " -c copy -bsf:v trace_headers -f null - 2>&1");
    EXPECT_TRUE(result.Ok()) << result.output;
    static const std::regex section(R"(^\[trace_headers @ \w+\] ([A-Z][A-Za-z ]+)$)");
    static const std::regex field(R"(^\[trace_headers @ \w+\] \d+\s+(\S+)\s+[01]+ = (-?\d+)$)");
    std::vector<Elements> slices;
    Elements* current = nullptr;
    std::istringstream lines(result.output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        // A title other than "Slice Header" clears current, so the fields of parameter sets
        // between slices are dropped.
        if (std::regex_match(line, m, section))
            current = m[1] == "Slice Header" ? &slices.emplace_back() : nullptr;
        else if (current && std::regex_match(line, m, field) && m[1] != "cabac_alignment_one_bit")
            current->emplace_back(m[1], std::stoll(m[2]));
    }
    return slices;
}

Elements ElementsOf(const SliceHeader& h, const SeqParamSet& sps, const PicParamSet& pps) {
    // The trace shows slice_type as coded, where 5 to 9 repeat the types 0 to 4, so the raw number
    // is listed; the conditions below use h.slice_type instead.
    Elements e = {{"forbidden_zero_bit", 0},          {"nal_ref_idc", h.nal_ref_idc},
                  {"nal_unit_type", h.nal_unit_type}, {"first_mb_in_slice", h.first_mb_in_slice},
                  {"slice_type", h.raw_slice_type},   {"pic_parameter_set_id", h.pic_parameter_set_id},
                  {"frame_num", h.frame_num}};
    if (!sps.frame_mbs_only_flag) {
        e.emplace_back("field_pic_flag", h.field_pic_flag);
        if (h.field_pic_flag) e.emplace_back("bottom_field_flag", h.bottom_field_flag);
    }
    if (h.idr) e.emplace_back("idr_pic_id", h.idr_pic_id);
    // The second order count delta is coded only for frames, and only if the picture parameter set
    // announces it. Both order count types below share this condition.
    const bool bottomDelta = pps.pic_order_present_flag && !h.field_pic_flag;
    if (sps.pic_order_cnt_type == 0) {
        e.emplace_back("pic_order_cnt_lsb", h.pic_order_cnt_lsb);
        if (bottomDelta) e.emplace_back("delta_pic_order_cnt_bottom", h.delta_pic_order_cnt_bottom);
    }
    if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        e.emplace_back("delta_pic_order_cnt[0]", h.delta_pic_order_cnt[0]);
        if (bottomDelta) e.emplace_back("delta_pic_order_cnt[1]", h.delta_pic_order_cnt[1]);
    }
    if (pps.redundant_pic_cnt_present_flag) e.emplace_back("redundant_pic_cnt", h.redundant_pic_cnt);
    if (h.slice_type == kSliceB) e.emplace_back("direct_spatial_mv_pred_flag", h.direct_spatial_mv_pred_flag);
    if (h.slice_type != kSliceI) {
        e.emplace_back("num_ref_idx_active_override_flag", h.num_ref_idx_active_override_flag);
        if (h.num_ref_idx_active_override_flag) {
            // The record holds the count itself while the stream codes it minus one: 3 active
            // references are listed as 2.
            e.emplace_back("num_ref_idx_l0_active_minus1", h.num_ref_idx_active[0] - 1);
            if (h.slice_type == kSliceB)
                e.emplace_back("num_ref_idx_l1_active_minus1", h.num_ref_idx_active[1] - 1);
        }
    }
    // The number of lists, 2 for B, 1 for P and otherwise 0, governs both the modification
    // commands and the weight table.
    const int lists = h.slice_type == kSliceB ? 2 : h.slice_type == kSliceP ? 1 : 0;
    for (int l = 0; l < lists; ++l) {
        e.emplace_back("ref_pic_list_modification_flag_l" + std::to_string(l),
                       h.ref_pic_list_modification_flag[l]);
        // Commands 0 and 1 carry a picture number difference, and 2 a long-term number. Command 3,
        // which ends the list in the stream, has no operand but is traced, so the record must hold
        // it for the lists to match.
        for (const RefPicListCommand& c : h.ref_pic_list_modification[l]) {
            e.emplace_back("modification_of_pic_nums_idc", c.modification_of_pic_nums_idc);
            if (c.modification_of_pic_nums_idc < 2)
                e.emplace_back("abs_diff_pic_num_minus1", c.abs_diff_pic_num_minus1);
            if (c.modification_of_pic_nums_idc == 2) e.emplace_back("long_term_pic_num", c.long_term_pic_num);
        }
    }
    if (h.has_pred_weight_table) {
        e.emplace_back("luma_log2_weight_denom", h.luma_log2_weight_denom);
        e.emplace_back("chroma_log2_weight_denom", h.chroma_log2_weight_denom);
        for (int l = 0; l < lists; ++l) {
            const std::string list = "_l" + std::to_string(l);
            // The loop runs over the active count, whether it came from the slice or from the
            // default, since the table has an entry for each active reference.
            for (int i = 0; i < h.num_ref_idx_active[l]; ++i) {
                e.emplace_back(Indexed("luma_weight" + list + "_flag", i), h.luma_weight_flag[l][i]);
                if (h.luma_weight_flag[l][i]) {
                    // The last index selects the component: 0 is luma, and 1 + j below gives the
                    // two chroma planes.
                    e.emplace_back(Indexed("luma_weight" + list, i), h.weight[l][i][0]);
                    e.emplace_back(Indexed("luma_offset" + list, i), h.offset[l][i][0]);
                }
                e.emplace_back(Indexed("chroma_weight" + list + "_flag", i), h.chroma_weight_flag[l][i]);
                // The flag is part of the loop condition, so without it no chroma weights are
                // listed.
                for (int j = 0; h.chroma_weight_flag[l][i] && j < 2; ++j) {
                    e.emplace_back(Indexed(Indexed("chroma_weight" + list, i), j), h.weight[l][i][1 + j]);
                    e.emplace_back(Indexed(Indexed("chroma_offset" + list, i), j), h.offset[l][i][1 + j]);
                }
            }
        }
    }
    // Pictures that are not used for reference carry no marking elements at all.
    if (h.nal_ref_idc != 0) {
        if (h.idr) {
            e.emplace_back("no_output_of_prior_pics_flag", h.no_output_of_prior_pics_flag);
            e.emplace_back("long_term_reference_flag", h.long_term_reference_flag);
        } else {
            e.emplace_back("adaptive_ref_pic_marking_mode_flag", h.adaptive_ref_pic_marking_mode_flag);
            // Without the adaptive flag the loop runs over an empty list, so commands still
            // present in the record are not listed.
            for (const MmcoCommand& c :
                 h.adaptive_ref_pic_marking_mode_flag ? h.mmco : std::vector<MmcoCommand>{}) {
                const int op = c.memory_management_control_operation;
                e.emplace_back("memory_management_control_operation", op);
                // Operation 3 has two operands and their order matters: the picture number
                // difference comes first, then the long-term frame index.
                if (op == 1 || op == 3)
                    e.emplace_back("difference_of_pic_nums_minus1", c.difference_of_pic_nums_minus1);
                if (op == 2) e.emplace_back("long_term_pic_num", c.long_term_pic_num);
                if (op == 3 || op == 6) e.emplace_back("long_term_frame_idx", c.long_term_frame_idx);
                if (op == 4) e.emplace_back("max_long_term_frame_idx_plus1", c.max_long_term_frame_idx_plus1);
            }
        }
    }
    if (pps.entropy_coding_mode_flag && h.slice_type != kSliceI)
        e.emplace_back("cabac_init_idc", h.cabac_init_idc);
    e.emplace_back("slice_qp_delta", h.slice_qp_delta);
    if (pps.deblocking_filter_control_present_flag) {
        e.emplace_back("disable_deblocking_filter_idc", h.disable_deblocking_filter_idc);
        // The value 1 switches the filter off, and the two offsets are then not coded.
        if (h.disable_deblocking_filter_idc != 1) {
            e.emplace_back("slice_alpha_c0_offset_div2", h.slice_alpha_c0_offset_div2);
            e.emplace_back("slice_beta_offset_div2", h.slice_beta_offset_div2);
        }
    }
    // Only the map types that change from picture to picture, 3 to 5, code a cycle in the slice
    // header.
    if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5)
        e.emplace_back("slice_group_change_cycle", h.slice_group_change_cycle);
    return e;
}

}  // namespace h264_test
