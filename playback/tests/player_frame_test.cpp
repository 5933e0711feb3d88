// The frame player against a frame source of the test: seeks, steps and the frames it reads.
#include <gtest/gtest.h>

#include <vector>

#include "playback/FramePlayer.h"

namespace {

// A source of 40 ms frames without sound that records what the player asks.
class FakeFrameSource : public IFrameSource {
  public:
    int GetDuration(int) override { return 1000; }
    bool Seek(int ms) override {
        // Each request is kept in order and accepted, whatever the position, so a test can compare
        // the whole list of what the player asked for.
        seeks.push_back(ms);
        return true;
    }
    int FrameDuration() override { return 40; }
    int AudioRate() override { return 0; }
    bool Open(int, FrameFormat* format, int, int, int*, int*) override {
        // The open succeeds only if the player asks for a rate that fits FrameDuration: 1000 / 40
        // ms = 25 frames a second.
        opened = format && format->outputFormat == 4 && format->frameRate == 25.0;
        return opened;
    }
    bool GetAudioFormat(FrameFormat*) override { return false; }
    bool Start(int, int, int, int) override { return true; }
    int BeginFrame() override { return 0; }
    int ReadFrame(CImgBlock*, int* gotPicture, uint8_t*, int* audioBytes, int*, int* positionMs, int*,
                  int* frameMs) override {
        // The reported position counts reads and ignores seeks: 40 after the first read, 80 after
        // the second.
        ++reads;
        *gotPicture = 1;
        *audioBytes = 0;
        *positionMs = 40 * reads;
        *frameMs = 40;
        return 0;
    }
    void Reset() override {}
    bool GetPreview(CImgBlock*, RECT*, int) override { return false; }
    bool GetFrameSize(int* width, int* height) override {
        *width = 64;
        *height = 48;
        return true;
    }
    int GetPictureKind() override { return 0; }
    int Redraw(CImgBlock*) override { return 0; }
    int GetAspect(int* num, int* den) override {
        *num = 4;
        *den = 3;
        return 0;
    }

    std::vector<int> seeks;
    int reads = 0;
    bool opened = false;
};

TEST(PlayerFrame, StepBackGoesTwoFramesBackOrToTheStart) {
    // Two frames are 80 ms: 200 - 80 = 120, 80 - 80 = 0, and 50 - 80 = -30 is held at 0.
    for (auto [from, to] : {std::pair{50, 0}, std::pair{200, 120}, std::pair{80, 0}}) {
        FakeFrameSource source;
        CFramePlayer player(nullptr, nullptr, &source);
        player.SetLength(1000);
        player.SetPosition(from);
        ASSERT_EQ(player.Open(0), 1);
        EXPECT_TRUE(source.opened);
        player.StepBack();
        EXPECT_EQ(player.GetPosition(), to) << "from " << from;
    }
}

// Stepping to exactly one frame after the current position reads on without seeking the source.
TEST(PlayerFrame, NextFrameIsReadWithoutASeek) {
    FakeFrameSource source;
    CFramePlayer player(nullptr, nullptr, &source);
    player.SetLength(1000);
    ASSERT_EQ(player.Open(0), 1);
    // Drops whatever Open asked of the source, so the check for no seeks below sees the step
    // alone.
    source.seeks.clear();
    player.SetPosition(400);
    player.StepForward();
    EXPECT_EQ(player.GetPosition(), 440);
    EXPECT_TRUE(source.seeks.empty());
    player.Seek(600, true);
    // Comparing the whole list also shows that Seek asks the source exactly once.
    EXPECT_EQ(source.seeks, std::vector<int>{600});
    player.SeekToEnd();
    EXPECT_EQ(player.GetPosition(), 1000);
    // The position is the full length, 1000, but the source is sent to where the last frame
    // begins: 1000 - 40 = 960.
    EXPECT_EQ(source.seeks.back(), 960) << "the end shows the last frame";
}

TEST(PlayerFrame, LengthZeroRefusesAndVolumeIsClamped) {
    FakeFrameSource source;
    CFramePlayer player(nullptr, nullptr, &source);
    // Opening works without a length; SetLength is not called here, and it is Seek and Start that
    // return 0.
    ASSERT_EQ(player.Open(0), 1);
    EXPECT_EQ(player.Seek(100, true), 0);
    EXPECT_EQ(player.Start(true), 0);
    player.SetVolume(150);
    EXPECT_EQ(player.GetVolume(), 100);
    player.SetVolume(-3);
    EXPECT_EQ(player.GetVolume(), 0);
    EXPECT_EQ(player.GetFrameStep(), 40);
}

}  // namespace
