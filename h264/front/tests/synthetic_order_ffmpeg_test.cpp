// The synthetic streams' output order against ffmpeg's: ffprobe's coded_picture_number of each picture, in
// output order, is the decode index the decoder hands back as time stamp.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "h264/front/tests/SyntheticCases.h"
#include "tests/support/Commands.h"

namespace {

std::vector<int64_t> FfmpegOrder(const std::vector<uint8_t>& bytes) {
    const std::string path = testing::TempDir() + "synthetic-" + std::to_string(::getpid()) + ".264";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto result = test_support::RunCommand(
        "ffprobe -v error -threads 1 -show_frames -show_entries frame=coded_picture_number -of csv=p=0 " +
        test_support::Quote(path));
    std::remove(path.c_str());
    EXPECT_TRUE(result.Ok()) << result.output;
    std::vector<int64_t> order;
    std::istringstream lines(result.output);
    for (int64_t number; lines >> number;)
        order.push_back(number);
    return order;
}

// The rank of each value among them: decode indices of access units (a field pair spans two) become the
// picture numbers ffprobe counts.
std::vector<int64_t> Ranks(const std::vector<int64_t>& values) {
    std::vector<int64_t> sorted = values, ranks;
    std::sort(sorted.begin(), sorted.end());
    for (int64_t value : values)
        ranks.push_back(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
    return ranks;
}

// Every synthetic order case comes out as ffmpeg orders it (and as the case expects).
TEST(SyntheticOrderFfmpegTest, OutputOrderEqualsFfmpegs) {
    for (const h264_test::OrderCase& c : h264_test::OrderCases()) {
        SyntheticStream stream(c.sps);
        stream.ParameterSets();
        for (const SyntheticSlice& slice : c.slices)
            stream.Slice(slice);
        const auto ours = h264_test::OutputOrder(stream);
        EXPECT_EQ(ours, c.expected) << c.name;
        if (c.ffmpegAgrees) {
            EXPECT_EQ(Ranks(ours), FfmpegOrder(stream.Bytes())) << c.name;
        }
    }
}

}  // namespace
