// Seeks of the demultiplexer against ffprobe's packet list: after a seek the video queue starts at the last
// key frame at or before the target.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "playback/DemuxWorker.h"
#include "playback/VideoSource.h"
#include "playback/tests/clips.h"

extern "C" {
#include <libavformat/avformat.h>
}

using playback_test::Clip;

namespace {

// The dts (stream units) of the last key frame whose pts is at or before `seconds`, from ffprobe.
int64_t KeyFrameDtsBefore(const std::string& path, double seconds) {
    const std::string list = test_support::CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,dts,flags -of csv=p=0 " +
        test_support::Quote(path));
    std::istringstream lines(list);
    std::string line;
    int64_t best = -1;
    double bestPts = -1;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string pts, dts, flags;
        std::getline(fields, pts, ',');
        std::getline(fields, dts, ',');
        std::getline(fields, flags, ',');
        if (flags.find('K') == std::string::npos || pts == "N/A" || dts == "N/A") continue;
        const double time = std::stod(pts);
        if (time <= seconds + 1e-6 && time > bestPts) bestPts = time, best = std::stoll(dts);
    }
    return best;
}

struct SeekCase {
    const char* clip;
    double seconds;
};

class DemuxSeekThreads : public testing::TestWithParam<SeekCase> {};

TEST_P(DemuxSeekThreads, LandsOnTheKeyFrameBeforeTheTarget) {
    const std::string path = Clip(GetParam().clip);
    CVideoSource source;
    ASSERT_TRUE(source.Open(path, false));
    ASSERT_TRUE(source.StartPlayback());
    CDemuxWorker* demuxer = source.Demuxer();
    ASSERT_TRUE(demuxer);
    ASSERT_TRUE(demuxer->Seek(static_cast<int64_t>(GetParam().seconds * 1e6)));
    int64_t dts = 0;
    ASSERT_TRUE(demuxer->VideoQueue()->FirstDts(&dts));
    EXPECT_EQ(dts, KeyFrameDtsBefore(path, GetParam().seconds))
        << GetParam().clip << " at " << GetParam().seconds;
}

INSTANTIATE_TEST_SUITE_P(Clips, DemuxSeekThreads,
                         testing::Values(SeekCase{"h264_aac.mp4", 1.5}, SeekCase{"h264_aac.mp4", 0.99},
                                         SeekCase{"vp8_pcm.mkv", 1.2}, SeekCase{"mpeg4_mp3.avi", 1.3}),
                         [](const auto& info) {
                             return playback_test::ClipTestName(info.param.clip) + "_" +
                                    std::to_string(static_cast<int>(info.param.seconds * 100));
                         });

// A seek past the duration goes to the end and one before the start to the start; the input is read to its
// end after either.
TEST(DemuxSeekThreads, OutOfRangeTargetsGoToTheEnds) {
    CVideoSource source;
    ASSERT_TRUE(source.Open(Clip("h264_aac.mp4"), false));
    ASSERT_TRUE(source.StartPlayback());
    CDemuxWorker* demuxer = source.Demuxer();
    ASSERT_TRUE(demuxer->Seek(-5'000'000));
    int64_t dts = -1;
    ASSERT_TRUE(demuxer->VideoQueue()->FirstDts(&dts));
    EXPECT_EQ(dts, KeyFrameDtsBefore(Clip("h264_aac.mp4"), 0));
    ASSERT_TRUE(demuxer->Seek(CDemuxWorker::kSeekEnd));
    ASSERT_TRUE(demuxer->VideoQueue()->FirstDts(&dts));
    EXPECT_EQ(dts, KeyFrameDtsBefore(Clip("h264_aac.mp4"), 2.0));
    EXPECT_TRUE(demuxer->Seek(50'000'000));
    for (int i = 0; i < 500 && !source.AtInputEnd(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(source.AtInputEnd());
}

}  // namespace
