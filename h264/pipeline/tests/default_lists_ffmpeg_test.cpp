// The default scaling lists checked against x264 (through ffmpeg) as a black box: an encoder given a matrix
// file equal to the standard's defaults signals every list as absent (falling back to the defaults), and one
// given lists that differ from them sends those lists.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "h264/pipeline/ScalingTables.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

// A list in the matrix-file layout: rows are vertical frequencies (y), columns horizontal ones (x).
template <size_t Count>
std::string MatrixText(const char* name, const std::array<uint8_t, Count>& list, int n, int bump) {
    std::ostringstream text;
    text << name << " =\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool last = x == n - 1 && y == n - 1;
            text << list[n * x + y] + (last ? bump : 0) << (last ? "\n" : ",");
        }
    return text.str();
}

// pic_scaling_list_present_flag[0..7] of the stream encoded with the matrices, as ffmpeg traces them.
std::string PresentFlags(const std::string& dir, int bump) {
    const std::string cqm = dir + "/lists.cqm", stream = dir + "/s.264";
    std::ofstream(cqm) << MatrixText("INTRA4X4_LUMA", kDefault4x4Intra, 4, bump)
                       << MatrixText("INTRA4X4_CHROMA", kDefault4x4Intra, 4, bump)
                       << MatrixText("INTER4X4_LUMA", kDefault4x4Inter, 4, bump)
                       << MatrixText("INTER4X4_CHROMA", kDefault4x4Inter, 4, bump)
                       << MatrixText("INTRA8X8_LUMA", kDefault8x8Intra, 8, bump)
                       << MatrixText("INTER8X8_LUMA", kDefault8x8Inter, 8, bump);
    const auto encode = test_support::RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x64:rate=25 -frames:v 1 -pix_fmt yuv420p "
        "-c:v libx264 -profile:v high -x264-params cqmfile=" +
        test_support::Quote(cqm) + " -f h264 " + test_support::Quote(stream));
    EXPECT_TRUE(encode.Ok()) << encode.errors;
    const auto trace =
        test_support::RunCommand("ffmpeg -hide_banner -nostdin -i " + test_support::Quote(stream) +
                                 " -c copy -bsf:v trace_headers -f null - 2>&1");
    std::string flags;
    static const std::regex present(R"(pic_scaling_list_present_flag\[(\d)\]\s+[01] = ([01]))");
    std::istringstream lines(trace.output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line) && flags.size() < 8)
        if (line.find("] Packet: ") == std::string::npos && std::regex_search(line, m, present) &&
            m[1] == std::to_string(flags.size()))
            flags += m[2].str();
    return flags;
}

TEST(DefaultScalingListsTest, EncoderTakesThemForTheStandardsDefaults) {
    if (!test_support::HaveProgram("ffmpeg")) VISTRELLE_FAIL_MISSING("ffmpeg is not installed");
    test_support::TempDir dir("h264-cqm");
    EXPECT_EQ(PresentFlags(dir.Path(), 0), "00000000");
    // The highest frequency of every list one step off: the first list of each kind is sent; the chroma
    // lists, equal to the luma list before them, fall back to it (rule set A of Table 7-2).
    EXPECT_EQ(PresentFlags(dir.Path(), 1), "10010011");
}

}  // namespace
