// The video source against ffprobe on generated clips: stream choice, sizes, rates, audio facts and the
// texts of the properties page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media/image/ImgBlock.h"
#include "playback/VideoSource.h"
#include "playback/tests/clips.h"

using playback_test::Clip;
using playback_test::Probe;

namespace {

double Rational(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return std::stod(text);
    const double den = std::stod(text.substr(slash + 1));
    return den == 0 ? 0 : std::stod(text.substr(0, slash)) / den;
}

struct SourceCase {
    const char* clip;
    const char* videoStream;   // ffprobe's name of the stream the source must choose
    const char* audioDecoder;  // text 12: the decoder's name ("" without audio)
};

class SourceAttributes : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceAttributes, MatchFfprobe) {
    const SourceCase& c = GetParam();
    const std::string path = Clip(c.clip);
    ASSERT_FALSE(path.empty());
    CVideoSource source;
    ASSERT_TRUE(source.Open(path, true));

    int width = 0, height = 0;
    ASSERT_TRUE(source.GetFrameSize(&width, &height));
    EXPECT_EQ(std::to_string(width), Probe(path, c.videoStream, "width"));
    EXPECT_EQ(std::to_string(height), Probe(path, c.videoStream, "height"));
    EXPECT_EQ(source.InfoText(3), Probe(path, c.videoStream, "codec_name"));
    EXPECT_EQ(source.InfoText(11), Probe(path, c.videoStream, "pix_fmt"));
    EXPECT_EQ(source.InfoText(0), Probe(path, "", "format_name"));
    EXPECT_EQ(source.InfoText(1), Probe(path, "", "format_long_name"));

    double fps = 0;
    ASSERT_TRUE(source.GetFrameRate(&fps));
    EXPECT_NEAR(fps, Rational(Probe(path, c.videoStream, "r_frame_rate")), 0.6);
    EXPECT_NEAR(static_cast<double>(source.DurationUs()) / 1e6, std::stod(Probe(path, "", "duration")),
                0.001);

    VideoAudioInfo audio;
    if (*c.audioDecoder) {
        ASSERT_TRUE(source.GetAudioInfo(&audio));
        EXPECT_EQ(std::to_string(audio.sampleRate), Probe(path, "a:0", "sample_rate"));
        EXPECT_EQ(std::to_string(audio.channels), Probe(path, "a:0", "channels"));
        EXPECT_EQ(source.InfoText(12), c.audioDecoder);
        // A stream without a layout is described by its channel count (ffprobe says "unknown").
        const std::string layout = Probe(path, "a:0", "channel_layout");
        EXPECT_EQ(source.InfoText(14),
                  layout == "unknown" ? std::to_string(audio.channels) + " channels" : layout);
        EXPECT_GT(audio.bitRate, 0);
    } else {
        EXPECT_FALSE(source.GetAudioInfo(&audio));
        EXPECT_EQ(source.InfoText(12), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, SourceAttributes,
    testing::Values(SourceCase{"h264_aac.mp4", "v:0", "aac"}, SourceCase{"mpeg4_mp3.avi", "v:0", "mp3float"},
                    SourceCase{"mpeg2_ac3.ts", "v:0", "ac3"}, SourceCase{"vp9_aac.mp4", "v:0", "aac"},
                    SourceCase{"vp8_pcm.mkv", "v:0", "pcm_s16le"}, SourceCase{"odd_h264.mp4", "v:0", ""},
                    SourceCase{"two_video.mp4", "v:1", ""}),
    [](const auto& info) { return playback_test::ClipTestName(info.param.clip); });

// PCM bit rates come from the sample size; 16-bit stereo at 44,100 Hz is 1,411,200 bit/s.
TEST(SourceAudio, PcmBitRateFromSampleSize) {
    CVideoSource source;
    ASSERT_TRUE(source.Open(Clip("vp8_pcm.mkv"), true));
    VideoAudioInfo audio;
    ASSERT_TRUE(source.GetAudioInfo(&audio));
    EXPECT_EQ(audio.bitRate, 16 * 44100 * 2);
    EXPECT_EQ(audio.bitsPerSample, 16);
}

TEST(SourceAspect, SampleAspectGivesReducedDisplayAspect) {
    CVideoSource source;
    ASSERT_TRUE(source.Open(Clip("mpeg2_ac3.ts"), false));
    EXPECT_EQ(source.InfoText(8), "4:3");
    EXPECT_EQ(source.InfoText(8), Probe(Clip("mpeg2_ac3.ts"), "v:0", "display_aspect_ratio"));
    int num = 0, den = 0;
    ASSERT_TRUE(source.DisplayAspect(&num, &den));
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 3);

    CVideoSource plain;
    ASSERT_TRUE(plain.Open(Clip("raw_nosar.avi"), false));
    EXPECT_EQ(plain.InfoText(8), "1.778");
    EXPECT_FALSE(plain.DisplayAspect(&num, &den));
}

TEST(SourceOpen, RefusesFilesWithoutVideoAndEmptyPaths) {
    const test_support::TempDir dir("source");
    const std::string sound = dir.File("sound.wav");
    ASSERT_TRUE(test_support::RunQuiet("ffmpeg -nostdin -y -f lavfi -i sine=duration=1 " +
                                       test_support::Quote(sound)));
    CVideoSource source;
    EXPECT_FALSE(source.Open(sound, false));
    EXPECT_FALSE(source.Open("", false));
    EXPECT_FALSE(source.Open(dir.File("missing.mp4"), false));
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.InfoText(0), "");
    EXPECT_FALSE(source.GetFrameSize(nullptr, nullptr));
}

// A source holds one file: asking it for another while one is open fails instead of pretending to succeed
// on the file it keeps; the same path is open already.
TEST(SourceOpen, AnotherPathWhileOpenFailsAndKeepsTheFirst) {
    const std::string first = Clip("h264_aac.mp4");
    const std::string second = Clip("tiny_160.mp4");
    CVideoSource source;
    ASSERT_TRUE(source.Open(first, true));
    EXPECT_FALSE(source.Open(second, true));
    EXPECT_TRUE(source.Open(first, true));
    EXPECT_EQ(source.Path(), first);
    int width = 0;
    source.GetFrameSize(&width, nullptr);
    EXPECT_EQ(width, 320);
}

// Each use opens the file for itself: closing one source leaves the input of another where it was.
TEST(SourceOpen, ClosingOneUseLeavesAnotherReading) {
    CVideoSource player, import;
    ASSERT_TRUE(player.Open(Clip("h264_aac.mp4"), true));
    ASSERT_TRUE(import.Open(Clip("h264_aac.mp4"), true));
    CDIB first(32, 320, 240, false);
    ASSERT_TRUE(player.DecodeKeyFrame(&first));
    import.Close();
    CDIB second(32, 320, 240, false);
    EXPECT_TRUE(player.DecodeKeyFrame(&second)) << "the player's input survives the import's close";
    EXPECT_TRUE(player.IsOpen());
}

// Of two video streams the one with the higher index is used.
TEST(SourceStreams, HigherIndexedVideoStreamWins) {
    CVideoSource source;
    ASSERT_TRUE(source.Open(Clip("two_video.mp4"), false));
    EXPECT_EQ(source.VideoIndex(), 1);
    int width = 0, height = 0;
    source.GetFrameSize(&width, &height);
    EXPECT_EQ(width, 176);
    EXPECT_EQ(height, 144);
}

}  // namespace
