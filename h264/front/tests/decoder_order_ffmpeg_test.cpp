// Decodes the fixture streams access unit by access unit through the video-decoder interface and compares
// the pictures handed out (count, order, cropped size, time stamps) with ffmpeg's decoding of the same
// streams. Each access unit carries its decode index as time stamp, so the order of the time stamps that
// come out is the output order, which ffprobe reports as coded_picture_number.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "tests/support/Commands.h"

namespace {

const std::string kFixtures = VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/";
constexpr int64_t kFrameTime = 400000;  // 25 pictures per second in 100-ns units

struct ReferenceFrame {
    int width = 0, height = 0;
    int codedPictureNumber = 0;
};

std::vector<ReferenceFrame> ProbeFrames(const std::string& file) {
    const auto result = test_support::RunCommand(
        "ffprobe -v error -threads 1 -show_frames -show_entries frame=width,height,coded_picture_number -of "
        "csv=p=0 " +
        test_support::Quote(file));
    EXPECT_TRUE(result.Ok()) << result.output;
    std::vector<ReferenceFrame> frames;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        ReferenceFrame frame;
        char comma = 0;
        std::istringstream fields(line);
        if (fields >> frame.width >> comma >> frame.height >> comma >> frame.codedPictureNumber)
            frames.push_back(frame);
    }
    return frames;
}

class DecoderOrderFfmpegTest : public testing::TestWithParam<const char*> {};

TEST_P(DecoderOrderFfmpegTest, PicturesComeOutInFfmpegsOrderWithItsSizes) {
    const std::string file = kFixtures + GetParam() + ".264";
    const auto reference = ProbeFrames(file);
    ASSERT_FALSE(reference.empty());
    const auto units = h264_test::SplitAccessUnits(h264_test::ReadFile(file));
    ASSERT_EQ(units.size(), reference.size()) << "one access unit per picture";
    const auto frames = h264_test::DecodeAccessUnits(units, [](size_t i) { return int64_t(i) * kFrameTime; });
    ASSERT_EQ(frames.size(), reference.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("output picture " + std::to_string(i));
        EXPECT_EQ(frames[i].width, reference[i].width);
        EXPECT_EQ(frames[i].height, reference[i].height);
        EXPECT_EQ(frames[i].timeStamp, reference[i].codedPictureNumber * kFrameTime);
        EXPECT_EQ(frames[i].endTime, frames[i].timeStamp + 50000);
        EXPECT_TRUE(frames[i].status == 1 || frames[i].status == 2);
        EXPECT_EQ(frames[i].yuv.size(), size_t(reference[i].width) * reference[i].height * 3 / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecoderOrderFfmpegTest,
                         testing::Values("baseline_cavlc", "main_cabac", "high_jvt", "high_cqmfile",
                                         "high_crop_cavlc", "interlaced_crop", "sar_table", "sar_extended",
                                         "intra_slices", "b_pyramid_mmco"));

}  // namespace
