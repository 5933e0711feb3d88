/*
 * Runs ffmpeg's header trace on a stream, turns the printed text into maps from field name to
 * value, and builds maps of the same shape from our own parameter set records. TraceHeaders gives
 * one map per parameter set in stream order, FieldsOf gives the map of one record with its NAL
 * unit header, and CompareFields looks each traced name up in ours. The two sides meet only
 * through the names, so FieldsOf has to spell them as ffmpeg does, bracketed indices included.
 * CompareFields goes one way: an entry that only our map has is not reported, so FieldsOf may list
 * fields that the stream did not carry.
 */
#include "h264/pipeline/tests/support/ParamSetTrace.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/support/Commands.h"

namespace h264_test {

Trace TraceHeaders(const std::string& file) {
    // ffmpeg writes its log, and with it the trace, to stderr; 2>&1 brings it into result.output,
    // which is parsed below. Stream copy sends the packets through the filter without decoding
    // them, and the null muxer discards the result.
    const auto result =
        test_support::RunCommand("ffmpeg -hide_banner -nostdin -i " + test_support::Quote(file) +
                                 " -c copy -bsf:v trace_headers -f null - 2>&1");
    // A failed run is recorded but does not stop the function: whatever was printed is still
    // parsed, so callers should check the number of sets they get.
    EXPECT_TRUE(result.Ok()) << result.output;
    Trace trace;
    // Matches a line that holds nothing but a title of letters and spaces after the prefix, such
    // as "Sequence Parameter Set". Lines with digits or a colon in that place are not titles.
    static const std::regex section(R"(^\[trace_headers @ \w+\] ([A-Z][A-Za-z ]+)$)");
    // Matches position, name, bits and value, and captures the name and the value: "8 profile_idc
    // 01100100 = 100" gives profile_idc and 100. The value may be negative.
    static const std::regex field(R"(^\[trace_headers @ \w+\] \d+\s+(\S+)\s+[01]+ = (-?\d+)$)");
    std::istringstream lines(result.output);
    std::string line;
    bool inPackets = false;
    TracedFields* current = nullptr;
    std::smatch m;
    while (std::getline(lines, line)) {
        // Once set, this stays set, so only sections after the first packet line are collected.
        if (line.find("] Packet: ") != std::string::npos) inPackets = true;
        if (std::regex_match(line, m, section)) {
            // Any new title ends the current set; otherwise the fields of a following slice header
            // would be written into the last parameter set. The pointer is taken again after each
            // emplace_back, so growth of the vector cannot leave it stale.
            current = nullptr;
            if (inPackets && m[1] == "Sequence Parameter Set") current = &trace.sps.emplace_back();
            if (inPackets && m[1] == "Picture Parameter Set") current = &trace.pps.emplace_back();
        } else if (current && std::regex_match(line, m, field)) {
            (*current)[m[1]] = std::stoll(m[2]);
        }
    }
    return trace;
}

void CompareFields(const TracedFields& traced, const std::map<std::string, long long>& ours,
                   const std::vector<std::string>& ignored, const std::string& what) {
    for (const auto& [name, value] : traced) {
        const auto found = ours.find(name);
        if (found != ours.end()) {
            EXPECT_EQ(found->second, value) << what << ": " << name;
            continue;
        }
        bool known = name.rfind("delta_scale", 0) == 0;  // checked through the lists themselves
        // rfind with position 0 is a starts-with test, so "rbsp_" covers the stop bit as well as
        // the alignment bits. The ignored list is consulted only for names missing from ours: a
        // field that FieldsOf supplies is compared even if a prefix matches it.
        for (const std::string& prefix : ignored)
            known = known || name.rfind(prefix, 0) == 0;
        EXPECT_TRUE(known) << what << ": field " << name << " is not compared";
    }
}

namespace {

// These three values come from the NAL unit, not from the parameter set record, so FieldsOf needs
// both.
void AddHeader(std::map<std::string, long long>& f, const NalUnit& unit) {
    f["forbidden_zero_bit"] = unit.forbidden_zero_bit;
    f["nal_ref_idc"] = unit.nal_ref_idc;
    f["nal_unit_type"] = unit.nal_unit_type;
}

std::string Indexed(const std::string& name, int i) {
    return name + "[" + std::to_string(i) + "]";
}

void AddSliceGroups(std::map<std::string, long long>& f, const PicParamSet& p) {
    // With a single slice group the stream carries no map fields at all.
    if (p.num_slice_groups_minus1 == 0) return;
    f["slice_group_map_type"] = p.slice_group_map_type;
    switch (p.slice_group_map_type) {
        case 0:
            for (int i = 0; i <= p.num_slice_groups_minus1; ++i)
                f[Indexed("run_length_minus1", i)] = p.run_length_minus1[i];
            break;
        case 2:
            // The last group is the background and has no rectangle, hence < here and <= for the
            // run lengths: with num_slice_groups_minus1 = 2 there are three run lengths but two
            // rectangles.
            for (int i = 0; i < p.num_slice_groups_minus1; ++i) {
                f[Indexed("top_left", i)] = p.top_left[i];
                f[Indexed("bottom_right", i)] = p.bottom_right[i];
            }
            break;
        case 3:
        case 4:
        case 5:
            f["slice_group_change_direction_flag"] = p.slice_group_change_direction_flag;
            f["slice_group_change_rate_minus1"] = p.slice_group_change_rate_minus1;
            break;
        case 6:
            f["pic_size_in_map_units_minus1"] = p.pic_size_in_map_units_minus1;
            // The number of entries is taken from the vector itself, independently of the size
            // field stored above.
            for (size_t i = 0; i < p.slice_group_id.size(); ++i)
                f[Indexed("slice_group_id", static_cast<int>(i))] = p.slice_group_id[i];
            break;
        // Map type 1 ends up here: it has no parameters beyond the type.
        default:
            break;
    }
}

}  // namespace

// Nearly all fields are stored whether or not the stream codes them. That is harmless against a
// trace, but when two of these maps are compared with each other, uncoded fields have to agree
// too.
std::map<std::string, long long> FieldsOf(const SeqParamSet& s, const NalUnit& unit) {
    std::map<std::string, long long> f;
    AddHeader(f, unit);
    f["profile_idc"] = s.profile_idc;
    f["constraint_set0_flag"] = s.constraint_set0_flag;
    f["constraint_set1_flag"] = s.constraint_set1_flag;
    f["constraint_set2_flag"] = s.constraint_set2_flag;
    f["constraint_set3_flag"] = s.constraint_set3_flag;
    f["level_idc"] = s.level_idc;
    f["seq_parameter_set_id"] = s.seq_parameter_set_id;
    f["chroma_format_idc"] = s.chroma_format_idc;
    f["bit_depth_luma_minus8"] = s.bit_depth_luma_minus8;
    f["bit_depth_chroma_minus8"] = s.bit_depth_chroma_minus8;
    f["qpprime_y_zero_transform_bypass_flag"] = s.qpprime_y_zero_transform_bypass_flag;
    f["seq_scaling_matrix_present_flag"] = s.seq_scaling_matrix_present_flag;
    // Only indices 0 to 7 are listed; a traced flag with a higher index would fail in
    // CompareFields as not compared.
    for (int i = 0; i < 8; ++i)
        f[Indexed("seq_scaling_list_present_flag", i)] = s.seq_scaling_list_present_flag[i];
    f["log2_max_frame_num_minus4"] = s.log2_max_frame_num_minus4;
    f["pic_order_cnt_type"] = s.pic_order_cnt_type;
    f["log2_max_pic_order_cnt_lsb_minus4"] = s.log2_max_pic_order_cnt_lsb_minus4;
    f["delta_pic_order_always_zero_flag"] = s.delta_pic_order_always_zero_flag;
    f["offset_for_non_ref_pic"] = s.offset_for_non_ref_pic;
    f["offset_for_top_to_bottom_field"] = s.offset_for_top_to_bottom_field;
    f["num_ref_frames_in_pic_order_cnt_cycle"] = s.num_ref_frames_in_pic_order_cnt_cycle;
    for (int i = 0; i < s.num_ref_frames_in_pic_order_cnt_cycle; ++i)
        f[Indexed("offset_for_ref_frame", i)] = s.offset_for_ref_frame[i];
    // The record's name differs from the traced one here and on the next line; the key has to be
    // ffmpeg's.
    f["max_num_ref_frames"] = s.num_ref_frames;
    f["gaps_in_frame_num_allowed_flag"] = s.gaps_in_frame_num_value_allowed_flag;
    f["pic_width_in_mbs_minus1"] = s.pic_width_in_mbs_minus1;
    f["pic_height_in_map_units_minus1"] = s.pic_height_in_map_units_minus1;
    f["frame_mbs_only_flag"] = s.frame_mbs_only_flag;
    f["mb_adaptive_frame_field_flag"] = s.mb_adaptive_frame_field_flag;
    f["direct_8x8_inference_flag"] = s.direct_8x8_inference_flag;
    f["frame_cropping_flag"] = s.frame_cropping_flag;
    f["frame_crop_left_offset"] = s.frame_crop_left_offset;
    f["frame_crop_right_offset"] = s.frame_crop_right_offset;
    f["frame_crop_top_offset"] = s.frame_crop_top_offset;
    f["frame_crop_bottom_offset"] = s.frame_crop_bottom_offset;
    f["vui_parameters_present_flag"] = s.vui_parameters_present_flag;
    f["aspect_ratio_idc"] = s.aspect_ratio_idc;
    if (s.aspect_ratio_idc == 255) {  // the trace names only the explicit ratio
        f["sar_width"] = s.sar_width;
        f["sar_height"] = s.sar_height;
    }
    return f;
}

std::map<std::string, long long> FieldsOf(const PicParamSet& p, const NalUnit& unit) {
    std::map<std::string, long long> f;
    AddHeader(f, unit);
    f["pic_parameter_set_id"] = p.pic_parameter_set_id;
    f["seq_parameter_set_id"] = p.seq_parameter_set_id;
    f["entropy_coding_mode_flag"] = p.entropy_coding_mode_flag;
    // The trace uses the newer name of pic_order_present_flag. The two default reference counts
    // below are renamed in the same way.
    f["bottom_field_pic_order_in_frame_present_flag"] = p.pic_order_present_flag;
    f["num_slice_groups_minus1"] = p.num_slice_groups_minus1;
    AddSliceGroups(f, p);
    f["num_ref_idx_l0_default_active_minus1"] = p.num_ref_idx_l0_active_minus1;
    f["num_ref_idx_l1_default_active_minus1"] = p.num_ref_idx_l1_active_minus1;
    f["weighted_pred_flag"] = p.weighted_pred_flag;
    f["weighted_bipred_idc"] = p.weighted_bipred_idc;
    f["pic_init_qp_minus26"] = p.pic_init_qp_minus26;
    f["pic_init_qs_minus26"] = p.pic_init_qs_minus26;
    f["chroma_qp_index_offset"] = p.chroma_qp_index_offset;
    f["deblocking_filter_control_present_flag"] = p.deblocking_filter_control_present_flag;
    f["constrained_intra_pred_flag"] = p.constrained_intra_pred_flag;
    f["redundant_pic_cnt_present_flag"] = p.redundant_pic_cnt_present_flag;
    // This field and the scaling and second chroma offset fields below form the optional tail of
    // the set. If the stream leaves the tail out, the trace does not name them and they are not
    // looked up.
    f["transform_8x8_mode_flag"] = p.transform_8x8_mode_flag;
    f["pic_scaling_matrix_present_flag"] = p.pic_scaling_matrix_present_flag;
    for (int i = 0; i < 8; ++i)
        f[Indexed("pic_scaling_list_present_flag", i)] = p.pic_scaling_list_present_flag[i];
    f["second_chroma_qp_index_offset"] = p.second_chroma_qp_index_offset;
    return f;
}

// Each entry is a prefix: "video_" covers the signal type flag, the format and the range flag
// together. Keep entries as long as possible, since a short one would also hide fields that ought
// to be compared.
const std::vector<std::string> kIgnoredSps = {"constraint_set4_flag",
                                              "constraint_set5_flag",
                                              "reserved_zero_2bits",
                                              "aspect_ratio_info_present_flag",
                                              "overscan_",
                                              "video_",
                                              "colour_",
                                              "transfer_",
                                              "matrix_",
                                              "chroma_loc_",
                                              "timing_info_present_flag",
                                              "num_units_in_tick",
                                              "time_scale",
                                              "fixed_frame_rate_flag",
                                              "nal_hrd_",
                                              "vcl_hrd_",
                                              "pic_struct_present_flag",
                                              "bitstream_restriction_flag",
                                              "motion_vectors_over_pic_boundaries_flag",
                                              "max_bytes_per_pic_denom",
                                              "max_bits_per_mb_denom",
                                              "log2_max_mv_length_",
                                              "max_num_reorder_frames",
                                              "max_dec_frame_buffering",
                                              "low_delay_hrd_flag",
                                              "full_range_flag",
                                              "rbsp_"};
const std::vector<std::string> kIgnoredPps = {"rbsp_"};

}  // namespace h264_test
