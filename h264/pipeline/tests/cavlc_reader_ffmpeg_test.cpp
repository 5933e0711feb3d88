// The CAVLC macroblock reader over x264 streams of every CAVLC feature: each slice's macroblocks must end
// exactly at its stop bit, and every macroblock's QP (mb_qp_delta, skip runs, I_PCM) must equal what ffmpeg
// reports with -debug qp, picture by picture in output order (the order in which ffmpeg reports them).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "h264/pipeline/tests/support/CavlcParseDriver.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// ffmpeg's per-macroblock QPs: after each "New frame" line, one line of two-digit values per macroblock row.
// The stream probe decodes with a decoder of its own first; only the last decoder's pictures count.
std::vector<std::vector<int>> FfmpegQps(const std::string& file) {
    const auto result =
        test_support::RunCommand("ffmpeg -hide_banner -nostdin -nostats -threads 1 -debug qp -i " +
                                 test_support::Quote(file) + " -f null - 2>&1");
    EXPECT_TRUE(result.Ok()) << result.output;
    static const std::regex frame(R"(^\[h264 @ (\w+)\] New frame, type: \w+$)");
    static const std::regex row(R"(^\[h264 @ \w+\] (\d+)$)");
    std::vector<std::vector<int>> pictures;
    std::string decoder;
    std::istringstream lines(result.output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, frame)) {
            if (m[1] != decoder) pictures.clear();
            decoder = m[1];
            pictures.emplace_back();
        } else if (!pictures.empty() && std::regex_match(line, m, row)) {
            const std::string digits = m[1];
            for (size_t i = 0; i + 1 < digits.size(); i += 2)
                pictures.back().push_back(std::stoi(digits.substr(i, 2)));
        }
    }
    return pictures;
}

void ExpectParsesLikeFfmpeg(const std::string& file) {
    SCOPED_TRACE(file);
    h264_test::CavlcParseDriver driver;
    const h264_test::ParsedStream parsed = driver.Parse(test_support::ReadFileBytes(file));
    EXPECT_GT(parsed.slices, 0);
    for (const std::string& fault : parsed.faults)
        ADD_FAILURE() << fault;
    const auto expected = FfmpegQps(file);
    const auto qps = parsed.QpsInOutputOrder();
    ASSERT_EQ(qps.size(), expected.size());
    for (size_t p = 0; p < expected.size(); ++p)
        EXPECT_EQ(qps[p], expected[p]) << "picture " << p << " in output order";
}

struct Encoding {
    const char* name;
    const char* profile;
    const char* params;
};

// CAVLC streams of x264 (cabac=0) covering what the macroblock layer can carry.
const Encoding kEncodings[] = {
    {"b_pyramid_spatial", "main",
     "cabac=0:bframes=3:b-pyramid=normal:direct=spatial:ref=4:weightb=1:weightp=2"},
    {"b_temporal", "main", "cabac=0:bframes=2:b-pyramid=none:direct=temporal:ref=2:weightp=1:partitions=all"},
    {"high_8x8_jvt", "high", "cabac=0:bframes=2:8x8dct=1:cqm=jvt:partitions=all:ref=3"},
    {"constrained_slices", "high", "cabac=0:slices=3:constrained-intra=1:chroma-qp-offset=-3:bframes=1"},
    {"many_refs", "high", "cabac=0:ref=16:bframes=0:qp=40:partitions=all:8x8dct=1"},
};

class CavlcReaderFfmpeg : public ::testing::TestWithParam<Encoding> {};

TEST_P(CavlcReaderFfmpeg, EverySliceEndsAtItsStopBitWithFfmpegsQps) {
    const Encoding& e = GetParam();
    test_support::TempDir dir("cavlc");
    const std::string file = dir.File(std::string(e.name) + ".264");
    const auto made = test_support::RunCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc=size=208x144:rate=25 -f lavfi -i "
        "mandelbrot=size=208x144:rate=25 -filter_complex '[0][1]blend=all_mode=average,noise=alls=12:allf=t' "
        "-frames:v 10 -pix_fmt yuv420p -c:v libx264 -profile:v " +
        std::string(e.profile) + " -x264-params " + e.params + " -bitexact -f h264 " +
        test_support::Quote(file));
    ASSERT_TRUE(made.Ok()) << made.output;
    ExpectParsesLikeFfmpeg(file);
}

INSTANTIATE_TEST_SUITE_P(X264, CavlcReaderFfmpeg, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CavlcReaderFixtures, CommittedCavlcStreamsParseLikeFfmpeg) {
    for (const char* name : {"baseline_cavlc.264", "high_crop_cavlc.264"})
        ExpectParsesLikeFfmpeg(std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/" + name);
}

}  // namespace
