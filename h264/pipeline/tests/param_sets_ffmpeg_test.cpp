// Parses the parameter sets of small streams made by x264 through ffmpeg (h264/tests/fixtures) with the NAL
// unit reader and the parameter-set parser, and compares every field with ffmpeg's trace of the headers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/NalUnitReader.h"
#include "h264/pipeline/tests/support/ParamSetTrace.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"

namespace {

using h264_test::CompareFields;
using h264_test::FieldsOf;
using h264_test::kIgnoredPps;
using h264_test::kIgnoredSps;
using h264_test::Trace;
using h264_test::TraceHeaders;

// Each fixture is read twice, once through ffmpeg's header trace and once by ParseStream, and the
// two results are paired by index. Both sides must therefore list the parameter sets in stream
// order, repeats included. ParseStream keeps every parsed set beside the NAL unit it came from,
// because FieldsOf needs both to build the fields for comparison. The custom-matrix test runs
// without ffmpeg and takes its expected values from the matrix text file instead.
const std::string kFixtures = VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/";

struct Parsed {
    std::vector<SeqParamSet> sps;
    std::vector<PicParamSet> pps;
    std::vector<NalUnit> spsUnits, ppsUnits;
};

Parsed ParseStream(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also ends up here as an empty vector. The check is EXPECT
    // because gtest's ASSERT macros only work in functions returning void.
    EXPECT_FALSE(bytes.empty()) << file;
    Parsed parsed;
    const int32_t last =
        ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
            if (unit.nal_unit_type == 7) {
                // The entry is added before parsing, so a set that fails to parse still takes its
                // place and sps[i] keeps matching spsUnits[i].
                EXPECT_EQ(ReadSeqParamSetUnit(unit.data, unit.payloadSize, parsed.sps.emplace_back()), 0)
                    << file;
                parsed.spsUnits.push_back(unit);
            } else if (unit.nal_unit_type == 8) {
                EXPECT_EQ(ReadPicParamSetUnit(unit.data, unit.payloadSize, parsed.pps.emplace_back()), 0)
                    << file;
                parsed.ppsUnits.push_back(unit);
            }
        });
    EXPECT_EQ(last, 0) << file << ": the stream ends with its last unit";
    return parsed;
}

class ParamSetsAgainstFfmpeg : public ::testing::TestWithParam<const char*> {};

TEST_P(ParamSetsAgainstFfmpeg, EveryTracedFieldMatches) {
    if (!test_support::HaveProgram("ffmpeg")) VISTRELLE_FAIL_MISSING("ffmpeg is not installed");
    const std::string file = kFixtures + GetParam() + ".264";
    const Trace trace = TraceHeaders(file);
    const Parsed parsed = ParseStream(file);
    // Without these two checks, a trace and a parse that both found nothing would agree in size
    // and the loops below would compare nothing.
    ASSERT_FALSE(trace.sps.empty());
    ASSERT_FALSE(trace.pps.empty());
    ASSERT_EQ(parsed.sps.size(), trace.sps.size());
    ASSERT_EQ(parsed.pps.size(), trace.pps.size());
    for (size_t i = 0; i < parsed.sps.size(); ++i)
        CompareFields(trace.sps[i], FieldsOf(parsed.sps[i], parsed.spsUnits[i]), kIgnoredSps,
                      std::string(GetParam()) + " SPS " + std::to_string(i));
    for (size_t i = 0; i < parsed.pps.size(); ++i)
        CompareFields(trace.pps[i], FieldsOf(parsed.pps[i], parsed.ppsUnits[i]), kIgnoredPps,
                      std::string(GetParam()) + " PPS " + std::to_string(i));
}

// Each value is a file name in the fixtures directory without its .264 extension.
INSTANTIATE_TEST_SUITE_P(Fixtures, ParamSetsAgainstFfmpeg,
                         ::testing::Values("baseline_cavlc", "main_cabac", "high_jvt", "high_cqmfile",
                                           "high_crop_cavlc", "interlaced_crop", "sar_table", "sar_extended",
                                           "intra_slices", "b_pyramid_mmco"));

TEST(ParamSetsFixtureTest, CustomMatricesArriveAtTheirFrequencies) {
    // custom.cqm gives each matrix row by row: row y (vertical frequency), column x (horizontal).
    std::ifstream in(kFixtures + "custom.cqm");
    std::map<std::string, std::vector<int>> matrices;
    std::string word, name;
    // Tokens are split at white space: a line such as "NAME = 1,2," sets the name, skips the sign
    // and appends 1 and 2. Rows that follow add to the same matrix until another name appears. Any
    // other token must hold comma-separated numbers, since std::stoi throws on anything else.
    while (in >> word) {
        if (word == "=") continue;
        if (std::isalpha(static_cast<unsigned char>(word[0]))) {
            name = word;
            continue;
        }
        std::istringstream numbers(word);
        std::string number;
        while (std::getline(numbers, number, ','))
            if (!number.empty()) matrices[name].push_back(std::stoi(number));
    }
    // A name absent from the file yields an empty vector through operator[], so it fails here
    // before being indexed.
    ASSERT_EQ(matrices["INTRA4X4_LUMA"].size(), 16u);
    ASSERT_EQ(matrices["INTRA8X8_LUMA"].size(), 64u);

    const Parsed parsed = ParseStream(kFixtures + "high_cqmfile.264");
    ASSERT_EQ(parsed.pps.size(), 1u);
    const PicParamSet& pps = parsed.pps[0];
    ASSERT_EQ(pps.pic_scaling_matrix_present_flag, 1);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            // The parsed lists are stored column by column, the transpose of the file: for x = 1,
            // y = 2, entry 6 of the list must equal entry 9 of the file's matrix.
            EXPECT_EQ(pps.ScalingList4x4[0][4 * x + y], matrices["INTRA4X4_LUMA"][4 * y + x])
                << x << "," << y;
            EXPECT_EQ(pps.ScalingList4x4[3][4 * x + y], matrices["INTER4X4_LUMA"][4 * y + x])
                << x << "," << y;
        }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(pps.ScalingList8x8[0][8 * x + y], matrices["INTRA8X8_LUMA"][8 * y + x])
                << x << "," << y;

    // The standard's default matrices (cqm=jvt) are sent as absent lists, which fall back to the defaults.
    const Parsed jvt = ParseStream(kFixtures + "high_jvt.264");
    ASSERT_EQ(jvt.pps.size(), 1u);
    EXPECT_EQ(jvt.pps[0].pic_scaling_matrix_present_flag, 1);
    EXPECT_EQ(jvt.pps[0].transform_8x8_mode_flag, 1);
}

}  // namespace
