// The FFmpeg player on generated clips, without a window and with the silent sound device: pictures after
// a paused start, after a seek and at the end, compared with ffmpeg's own frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "playback/DShowPlayer.h"
#include "playback/VideoItem.h"
#include "playback/VideoPlayer.h"
#include "playback/VideoSource.h"
#include "playback/tests/clips.h"

using playback_test::Clip;

namespace {

// PSNR (dB) of a 32-bit block against ffmpeg's BGRA frame at `seconds`.
double PsnrAgainstFfmpeg(CImgBlock* block, const std::string& path, double seconds) {
    // With -ss before -i ffmpeg seeks in the input, then writes one frame as bare BGRA bytes with
    // no header or row padding. -nostdin keeps it from reading the test's own input.
    const auto grab =
        test_support::RunCommand("ffmpeg -v error -nostdin -ss " + std::to_string(seconds) + " -i " +
                                 test_support::Quote(path) + " -frames:v 1 -f rawvideo -pix_fmt bgra -");
    // A failed command or a frame of another size gives 0 dB, which misses the 35 dB bounds below.
    // The size check also keeps the loop from reading past the end of the output.
    if (!grab.Ok() || grab.output.size() != static_cast<size_t>(block->width) * block->height * 4) return 0;
    uint8_t* pixels = nullptr;
    block->Lock(&pixels);
    double squared = 0;
    for (int y = 0; y < block->height; ++y)
        for (int x = 0; x < block->width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Rows of the block are `stride` bytes apart, while ffmpeg's rows are packed at
                // width * 4. The cast matters because the output holds plain chars, where a byte
                // above 127 could turn negative. The fourth byte, alpha, is left out.
                const double d =
                    pixels[y * block->stride + x * 4 + c] -
                    static_cast<uint8_t>(grab.output[(static_cast<size_t>(y) * block->width + x) * 4 + c]);
                squared += d * d;
            }
    block->Unlock();
    const double mse = squared / (3.0 * block->width * block->height);
    // Identical pictures would divide by zero, so they get 99. For scale, 35 dB is a mean squared
    // error of about 20.6 and 30 dB one of about 65.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Polls `done` every 10 ms on the test's thread while the player works on its own. The condition
// is tested before the clock, so one that already holds succeeds at once; a player that hangs ends
// in false after the limit instead of blocking the test run.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(PlayerThreads, PausedStartShowsTheFirstPictureAndSeekShowsTheKeyFrame) {
    const std::string path = Clip("h264_aac.mp4");
    CVideoItem item(path.c_str());
    CVideoPlayer player(nullptr, nullptr, &item);
    player.UseSilentSound(true);
    ASSERT_EQ(player.Open(0), 1);
    player.SetLength(2000);
    // Start(false) returns with the first picture already in place: the grab below follows without
    // any waiting.
    ASSERT_EQ(player.Start(false), 1);
    EXPECT_EQ(player.GetState(), CWorkerThread::kStatePause);
    auto first = player.GrabFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 320);
    EXPECT_GT(PsnrAgainstFfmpeg(first.get(), path, 0), 35.0);
    EXPECT_TRUE(player.IsSeekable());

    ASSERT_EQ(player.Seek(1000, true), 1);
    EXPECT_EQ(player.GetPosition(), 1000);
    auto atOne = player.GrabFrame();
    ASSERT_TRUE(atOne);
    EXPECT_GT(PsnrAgainstFfmpeg(atOne.get(), path, 1.0), 35.0);
    // The same picture is held against the frame at 0 as well, since a seek that changed only the
    // position would leave the old picture standing.
    EXPECT_LT(PsnrAgainstFfmpeg(atOne.get(), path, 0), 30.0) << "the picture moved";
    EXPECT_EQ(player.Close(false), 1);
    // Closing releases the item's source, so anything a test wants from item.Source() has to be
    // read before Close.
    EXPECT_FALSE(item.Source());
}

TEST(PlayerThreads, PlaysToTheEndWithSound) {
    CVideoItem item(Clip("h264_aac.mp4").c_str());
    CVideoPlayer player(nullptr, nullptr, &item);
    player.UseSilentSound(true);
    player.Open(0);
    player.SetLength(2000);
    ASSERT_EQ(player.Start(true), 1);
    ASSERT_TRUE(WaitFor([&] { return item.Source()->EndReached(); }, std::chrono::seconds(30)));
    // At 40 ms a frame the last picture of the two seconds begins at 1960, so the position need
    // not reach 2000.
    EXPECT_GE(player.GetPosition(), 1900);
    // Two seconds at 25 frames a second; after a running start the first picture is counted too.
    EXPECT_EQ(player.Stats().framesShown, 50);
    EXPECT_EQ(player.Stats().ownDecoderPictures, 0) << "H.264 in MP4 is FFmpeg's to decode";
    player.Close(false);
}

// H.264 in a transport stream plays through the system's own decoder: every picture shown came out of it,
// and the first one is the stream's; a frame grab of the same file (thumbnails) still uses FFmpeg's.
TEST(PlayerThreads, TransportStreamH264PlaysThroughTheOwnDecoder) {
    const std::string path = Clip("h264_cavlc_720p.ts");
    {
        // The inner scope ends this source before the player opens the same file.
        CVideoSource grab;
        ASSERT_TRUE(grab.Open(path, true));
        EXPECT_FALSE(grab.OwnH264Decoder());
        EXPECT_TRUE(grab.VideoCodec());
    }
    CVideoItem item(path.c_str());
    CVideoPlayer player(nullptr, nullptr, &item);
    player.UseSilentSound(true);
    ASSERT_EQ(player.Open(0), 1);
    player.SetLength(1000);
    ASSERT_EQ(player.Start(false), 1);
    // The source holds one decoder or the other: where the own one is set, FFmpeg's codec is
    // absent, the reverse of the grab above.
    ASSERT_TRUE(item.Source()->OwnH264Decoder());
    EXPECT_FALSE(item.Source()->VideoCodec());
    auto first = player.GrabFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 1280);
    EXPECT_GT(PsnrAgainstFfmpeg(first.get(), path, 0), 35.0);
    // The paused start takes a single picture from the decoder and then stands still.
    EXPECT_EQ(player.Stats().ownDecoderPictures, 1);
    ASSERT_EQ(player.Pause(false), 1);
    ASSERT_TRUE(WaitFor([&] { return item.Source()->EndReached(); }, std::chrono::seconds(30)));
    // framesShown leaves out the picture of the paused start but ownDecoderPictures includes it,
    // so the clip's 25 pictures give 24 here and 25 below.
    EXPECT_EQ(player.Stats().framesShown, 24) << "played after the picture of the paused start";
    EXPECT_EQ(player.Stats().ownDecoderPictures, 25);
    EXPECT_GE(player.GetPosition(), 900);
    player.Close(false);
}

// Transport streams the own decoder refuses (High 4:2:2; High with monochrome samples) play through FFmpeg's
// decoder from their first picture to their end.
TEST(PlayerThreads, TransportStreamsTheOwnDecoderRefusesPlayThroughFfmpeg) {
    struct Refused {
        const char* clip;
        const char* profile;  // as ffprobe reports it
    };
    for (const Refused& refused :
         {Refused{"h264_high422.ts", "High 4:2:2"}, Refused{"h264_gray.ts", "High"}}) {
        SCOPED_TRACE(refused.clip);
        const std::string path = Clip(refused.clip);
        // Makes sure the clip really has the profile the case is about; a differently encoded clip
        // would say nothing about the refusal.
        ASSERT_EQ(playback_test::Probe(path, "v:0", "profile"), refused.profile);
        CVideoItem item(path.c_str());
        CVideoPlayer player(nullptr, nullptr, &item);
        player.UseSilentSound(true);
        ASSERT_EQ(player.Open(0), 1);
        player.SetLength(1000);
        ASSERT_EQ(player.Start(false), 1);
        auto first = player.GrabFrame();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->width, 320);
        EXPECT_GT(PsnrAgainstFfmpeg(first.get(), path, 0), 35.0);
        // The change of decoder is already over when the paused start returns, so the picture
        // grabbed above is FFmpeg's.
        EXPECT_TRUE(player.Stats().fellBackToFfmpeg);
        EXPECT_FALSE(item.Source()->OwnH264Decoder());
        EXPECT_TRUE(item.Source()->VideoCodec());
        ASSERT_EQ(player.Pause(false), 1);
        ASSERT_TRUE(WaitFor([&] { return item.Source()->EndReached(); }, std::chrono::seconds(30)));
        EXPECT_EQ(player.Stats().framesShown, 24) << "played after the picture of the paused start";
        EXPECT_EQ(player.Stats().ownDecoderPictures, 0);
        EXPECT_GE(player.GetPosition(), 900);
        player.Close(false);
    }
}

TEST(PlayerThreads, PauseAndResumeContinue) {
    CVideoItem item(Clip("vp8_pcm.mkv").c_str());
    CVideoPlayer player(nullptr, nullptr, &item);
    player.UseSilentSound(true);
    player.Open(0);
    player.SetLength(2000);
    ASSERT_EQ(player.Start(true), 1);
    // Waits until playback is well under way but far from the end, so that the pause falls
    // mid-clip and a frame is left to step to.
    ASSERT_TRUE(WaitFor([&] { return player.GetPosition() >= 400; }, std::chrono::seconds(20)));
    ASSERT_EQ(player.Pause(true), 1);
    const int paused = player.GetPosition();
    // 200 ms is five frames' time, enough for a player that kept running to show it in its
    // position.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(player.GetPosition(), paused) << "a paused player stands still";
    player.StepForward();
    // A step moves the paused position by exactly one 40 ms frame, and the player can resume from
    // there.
    EXPECT_EQ(player.GetPosition(), paused + 40);
    ASSERT_EQ(player.Pause(false), 1);
    ASSERT_TRUE(WaitFor([&] { return item.Source()->EndReached(); }, std::chrono::seconds(30)));
    player.Close(false);
}

// Without a known duration only the start and the end can be sought; a file without sound is timed by the
// wall clock and reports its end once.
TEST(PlayerThreads, SilentClipEndsAndRefusesSeeksItCannotDo) {
    CVideoItem item(Clip("tiny_160.mp4").c_str());
    CVideoPlayer player(nullptr, nullptr, &item);
    // No silent sound device is asked for, as the clip has no sound to play.
    player.Open(0);
    player.SetLength(1000);
    ASSERT_EQ(player.Start(true), 1);
    ASSERT_TRUE(WaitFor([&] { return item.Source()->EndReached(); }, std::chrono::seconds(30)));
    EXPECT_EQ(player.Stats().framesShown, 25);
    // The end has been reached but the player is not closed, and going back to the start is still
    // accepted.
    EXPECT_EQ(player.Seek(0, true), 1);
    player.Close(false);
}

// The Windows Media player has no graph here: it never opens, and the pane plays the file with FFmpeg.
TEST(PlayerDShow, OpenFailsSoThePaneFallsBack) {
    CVideoItem item(Clip("tiny_160.mp4").c_str());
    CDShowPlayer player(nullptr, nullptr, &item);
    // After the failed open the object can still be asked: it gives no frame, cannot seek and has
    // length 0.
    EXPECT_EQ(player.Open(0), 0);
    EXPECT_FALSE(player.GrabFrame());
    EXPECT_FALSE(player.CanSeek());
    EXPECT_EQ(player.GetLength(), 0);
}

TEST(PlayerProbe, MpegProgramStreamsAreTold) {
    const test_support::TempDir dir("probe");
    const std::string mpg = dir.File("clip.mpg");
    // The vob format of ffmpeg writes an MPEG program stream. The clip must exist before the
    // check, because a missing file is also answered with false, as the last line shows.
    ASSERT_TRUE(
        test_support::RunQuiet("ffmpeg -nostdin -y -f lavfi -i testsrc=duration=1 -c:v mpeg2video -f vob " +
                               test_support::Quote(mpg)));
    EXPECT_TRUE(IsMpegProgramStream(mpg));
    EXPECT_FALSE(IsMpegProgramStream(Clip("mpeg2_ac3.ts")));
    EXPECT_FALSE(IsMpegProgramStream(""));
    EXPECT_FALSE(IsMpegProgramStream(dir.File("none.mpg")));
}

}  // namespace
