// Parses every slice header of the fixture streams (h264/tests/fixtures) and compares the syntax elements,
// in order, with ffmpeg's trace of the headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/pipeline/NalUnitReader.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"

namespace {

const std::string kFixtures = VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/";

using Elements = std::vector<std::pair<std::string, long long>>;

// The syntax elements of each slice header in the trace, in order (the alignment bits before the slice
// data are not the header's).
std::vector<Elements> TraceSliceHeaders(const std::string& file) {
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
        if (std::regex_match(line, m, section))
            current = m[1] == "Slice Header" ? &slices.emplace_back() : nullptr;
        else if (current && std::regex_match(line, m, field) && m[1] != "cabac_alignment_one_bit")
            current->emplace_back(m[1], std::stoll(m[2]));
    }
    return slices;
}

std::string Indexed(const std::string& name, int i) {
    return name + "[" + std::to_string(i) + "]";
}

// The header's elements in the order of 7.3.3, named as the trace names them.
Elements ElementsOf(const SliceHeader& h, const SeqParamSet& sps, const PicParamSet& pps) {
    Elements e = {{"forbidden_zero_bit", 0},          {"nal_ref_idc", h.nal_ref_idc},
                  {"nal_unit_type", h.nal_unit_type}, {"first_mb_in_slice", h.first_mb_in_slice},
                  {"slice_type", h.raw_slice_type},   {"pic_parameter_set_id", h.pic_parameter_set_id},
                  {"frame_num", h.frame_num}};
    if (!sps.frame_mbs_only_flag) {
        e.emplace_back("field_pic_flag", h.field_pic_flag);
        if (h.field_pic_flag) e.emplace_back("bottom_field_flag", h.bottom_field_flag);
    }
    if (h.idr) e.emplace_back("idr_pic_id", h.idr_pic_id);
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
            e.emplace_back("num_ref_idx_l0_active_minus1", h.num_ref_idx_active[0] - 1);
            if (h.slice_type == kSliceB)
                e.emplace_back("num_ref_idx_l1_active_minus1", h.num_ref_idx_active[1] - 1);
        }
    }
    const int lists = h.slice_type == kSliceB ? 2 : h.slice_type == kSliceP ? 1 : 0;
    for (int l = 0; l < lists; ++l) {
        e.emplace_back("ref_pic_list_modification_flag_l" + std::to_string(l),
                       h.ref_pic_list_modification_flag[l]);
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
            for (int i = 0; i < h.num_ref_idx_active[l]; ++i) {
                e.emplace_back(Indexed("luma_weight" + list + "_flag", i), h.luma_weight_flag[l][i]);
                if (h.luma_weight_flag[l][i]) {
                    e.emplace_back(Indexed("luma_weight" + list, i), h.weight[l][i][0]);
                    e.emplace_back(Indexed("luma_offset" + list, i), h.offset[l][i][0]);
                }
                e.emplace_back(Indexed("chroma_weight" + list + "_flag", i), h.chroma_weight_flag[l][i]);
                for (int j = 0; h.chroma_weight_flag[l][i] && j < 2; ++j) {
                    e.emplace_back(Indexed(Indexed("chroma_weight" + list, i), j), h.weight[l][i][1 + j]);
                    e.emplace_back(Indexed(Indexed("chroma_offset" + list, i), j), h.offset[l][i][1 + j]);
                }
            }
        }
    }
    if (h.nal_ref_idc != 0) {
        if (h.idr) {
            e.emplace_back("no_output_of_prior_pics_flag", h.no_output_of_prior_pics_flag);
            e.emplace_back("long_term_reference_flag", h.long_term_reference_flag);
        } else {
            e.emplace_back("adaptive_ref_pic_marking_mode_flag", h.adaptive_ref_pic_marking_mode_flag);
            for (const MmcoCommand& c :
                 h.adaptive_ref_pic_marking_mode_flag ? h.mmco : std::vector<MmcoCommand>{}) {
                const int op = c.memory_management_control_operation;
                e.emplace_back("memory_management_control_operation", op);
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
        if (h.disable_deblocking_filter_idc != 1) {
            e.emplace_back("slice_alpha_c0_offset_div2", h.slice_alpha_c0_offset_div2);
            e.emplace_back("slice_beta_offset_div2", h.slice_beta_offset_div2);
        }
    }
    if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5)
        e.emplace_back("slice_group_change_cycle", h.slice_group_change_cycle);
    return e;
}

// One slice NAL unit of a stream with the parameter sets in force (stores indexed by id).
struct SliceUnit {
    std::vector<uint8_t> payload;  // header byte first, emulation prevention removed
    std::vector<SeqParamSet> sps;
    std::vector<PicParamSet> pps;
};

std::vector<SliceUnit> SliceUnitsOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << file;
    std::vector<SeqParamSet> sps(kMaxSeqParamSets);
    std::vector<PicParamSet> pps(kMaxPicParamSets);
    std::vector<SliceUnit> slices;
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        if (unit.nal_unit_type == 7) {
            SeqParamSet set;
            EXPECT_EQ(ReadSeqParamSetUnit(unit.data, unit.payloadSize, set), 0);
            sps[set.seq_parameter_set_id] = set;
        } else if (unit.nal_unit_type == 8) {
            PicParamSet set;
            EXPECT_EQ(ReadPicParamSetUnit(unit.data, unit.payloadSize, set), 0);
            pps[set.pic_parameter_set_id] = set;
        } else if (unit.nal_unit_type == 1 || unit.nal_unit_type == 5) {
            slices.push_back({std::vector<uint8_t>(unit.data, unit.data + unit.payloadSize), sps, pps});
        }
    });
    return slices;
}

std::vector<Elements> ParseSliceHeaders(const std::string& file) {
    std::vector<Elements> parsed;
    for (const SliceUnit& slice : SliceUnitsOf(file)) {
        SliceHeader header;
        EXPECT_EQ(ReadSliceHeaderUnit(slice.payload.data(), static_cast<int32_t>(slice.payload.size()),
                                      slice.sps.data(), slice.pps.data(), header),
                  0)
            << file << " slice " << parsed.size();
        const PicParamSet& p = slice.pps[header.pic_parameter_set_id];
        parsed.push_back(ElementsOf(header, slice.sps[p.seq_parameter_set_id], p));
    }
    return parsed;
}

// Bits of the slice header proper (behind the NAL header byte).
int64_t HeaderBits(const SliceUnit& slice) {
    BitReader reader;
    SliceHeader h;
    EXPECT_TRUE(
        InitBitReaderOnNalPayload(reader, slice.payload.data(), static_cast<int32_t>(slice.payload.size())));
    EXPECT_EQ(ParseSliceHeaderStart(reader, slice.payload[0] & 0x1F, slice.payload[0] >> 5, h), 0);
    const PicParamSet& pps = slice.pps[h.pic_parameter_set_id];
    EXPECT_EQ(ParseSliceHeaderRest(reader, slice.sps[pps.seq_parameter_set_id], pps, h), 0);
    return BitsConsumed(reader);
}

// What an accepted header holds stays inside the tables that are sized by the standard's ranges.
void ExpectInRange(const SliceHeader& h) {
    EXPECT_GE(h.num_ref_idx_active[0], 0);
    EXPECT_LE(h.num_ref_idx_active[0], kMaxRefIdxActive);
    EXPECT_LE(h.num_ref_idx_active[1], kMaxRefIdxActive);
    EXPECT_LE(h.SliceQP, 51);
    EXPECT_LE(h.ref_pic_list_modification[0].size(), size_t{kMaxRefPicListCommands});
    EXPECT_LE(h.ref_pic_list_modification[1].size(), size_t{kMaxRefPicListCommands});
    EXPECT_LE(h.mmco.size(), size_t{kMaxMmcoCommands});
}

class SliceHeadersAgainstFfmpeg : public ::testing::TestWithParam<const char*> {};

TEST_P(SliceHeadersAgainstFfmpeg, EveryTracedElementMatchesInOrder) {
    if (!test_support::HaveProgram("ffmpeg")) VISTRELLE_FAIL_MISSING("ffmpeg is not installed");
    const std::string file = kFixtures + GetParam() + ".264";
    const std::vector<Elements> traced = TraceSliceHeaders(file);
    const std::vector<Elements> parsed = ParseSliceHeaders(file);
    ASSERT_FALSE(traced.empty());
    ASSERT_EQ(parsed.size(), traced.size());
    for (size_t i = 0; i < parsed.size(); ++i)
        EXPECT_EQ(parsed[i], traced[i]) << GetParam() << " slice " << i;
}

// Every cut of a slice inside its header is refused, and every single flipped bit of the header gives a
// refusal or a header within range; the parser is handed exactly the bytes left (a heap block of that size,
// so that a read past them is caught under the address sanitizer).
TEST_P(SliceHeadersAgainstFfmpeg, DamagedHeadersAreRefusedWithoutReadingOutsideThem) {
    for (const SliceUnit& slice : SliceUnitsOf(kFixtures + GetParam() + ".264")) {
        const int64_t lastHeaderByte = 1 + (HeaderBits(slice) - 1) / 8;
        for (int64_t size = 1; size <= lastHeaderByte; ++size) {
            const std::vector<uint8_t> cut(slice.payload.begin(), slice.payload.begin() + size);
            SliceHeader h;
            EXPECT_EQ(ReadSliceHeaderUnit(cut.data(), static_cast<int32_t>(size), slice.sps.data(),
                                          slice.pps.data(), h),
                      -1)
                << GetParam() << ": cut to " << size << " bytes";
        }
        const int64_t flipBytes =
            std::min<int64_t>(lastHeaderByte + 1, static_cast<int64_t>(slice.payload.size()));
        for (int64_t bit = 8; bit < 8 * flipBytes; ++bit) {
            std::vector<uint8_t> flipped(slice.payload.begin(), slice.payload.begin() + flipBytes);
            flipped[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            SliceHeader h;
            if (ReadSliceHeaderUnit(flipped.data(), static_cast<int32_t>(flipped.size()), slice.sps.data(),
                                    slice.pps.data(), h) == 0)
                ExpectInRange(h);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SliceHeadersAgainstFfmpeg,
                         ::testing::Values("baseline_cavlc", "main_cabac", "high_jvt", "high_cqmfile",
                                           "high_crop_cavlc", "interlaced_crop", "sar_table", "sar_extended",
                                           "intra_slices", "b_pyramid_mmco"));

// The pictures of a stream in the order ffprobe outputs them, as their numbers in decoding order.
std::vector<int> OutputOrderByFfprobe(const std::string& file) {
    const auto result = test_support::RunCommand(
        "ffprobe -v error -show_entries frame=coded_picture_number -of csv=p=0 " + test_support::Quote(file));
    EXPECT_TRUE(result.Ok()) << result.output;
    std::vector<int> order;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            order.push_back(std::stoi(line));
    return order;
}

class PictureOrderAgainstFfprobe : public ::testing::TestWithParam<const char*> {};

// Sorting the pictures of each IDR period by the order counts decoded from their first slices gives
// ffprobe's output order.
TEST_P(PictureOrderAgainstFfprobe, OrderCountsSortPicturesIntoOutputOrder) {
    if (!test_support::HaveProgram("ffprobe")) VISTRELLE_FAIL_MISSING("ffprobe is not installed");
    const std::string file = kFixtures + GetParam() + ".264";
    SliceContext context;
    // (IDR period, PicOrderCnt), decoding number: an IDR picture starts the counts again and is output after
    // every picture before it.
    std::vector<std::pair<std::pair<int, int32_t>, int>> pictures;
    int idrPeriod = 0;
    for (const SliceUnit& slice : SliceUnitsOf(file)) {
        ASSERT_GE(StartSlice(context, slice.payload.data(), static_cast<int32_t>(slice.payload.size()),
                             slice.sps.data(), slice.pps.data()),
                  0);
        const bool first = context.header.first_mb_in_slice == 0;
        idrPeriod += first && context.header.idr ? 1 : 0;
        if (first)
            pictures.push_back({{idrPeriod, context.order.PicOrderCnt}, static_cast<int>(pictures.size())});
        else
            EXPECT_EQ(context.order.PicOrderCnt, pictures.back().first.second)
                << "a later slice of the picture";
    }
    std::sort(pictures.begin(), pictures.end());
    std::vector<int> ours;
    for (const auto& picture : pictures)
        ours.push_back(picture.second);
    EXPECT_EQ(ours, OutputOrderByFfprobe(file));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PictureOrderAgainstFfprobe,
                         ::testing::Values("baseline_cavlc", "main_cabac", "b_pyramid_mmco", "intra_slices",
                                           "interlaced_crop"));

}  // namespace
