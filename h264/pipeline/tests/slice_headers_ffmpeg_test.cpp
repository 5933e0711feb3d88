// Parses every slice header of the fixture streams (h264/tests/fixtures) and compares the syntax elements,
// in order, with ffmpeg's trace of the headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/pipeline/NalUnitReader.h"
#include "h264/pipeline/tests/support/SliceHeaderTrace.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"

namespace {

using h264_test::Elements;
using h264_test::ElementsOf;
using h264_test::TraceSliceHeaders;

const std::string kFixtures = VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/";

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
