// The sound device's segment layout, volume curve and its clock when no card plays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/av/SoundDevice.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

struct SegmentCase {
    int rate, bits;
    double fps;
    int channels;
    int segment;
};

TEST(SoundDeviceLayout, SegmentSizes) {
    for (const SegmentCase& c : {SegmentCase{44100, 16, 0, 2, 4096}, SegmentCase{48000, 16, 25, 2, 7680},
                                 SegmentCase{44100, 16, 29.97, 2, 5872}, SegmentCase{22050, 8, 0, 1, 1024},
                                 SegmentCase{44100, 16, 25, 1, 3520}}) {
        EXPECT_EQ(CSoundDevice::SegmentSize(c.rate, c.bits, c.fps, c.channels), c.segment)
            << c.rate << " Hz " << c.fps << " fps " << c.channels << " ch";
    }
    CSoundDevice device(CSoundDevice::Output::Silent);
    ASSERT_TRUE(device.Create(48000, 16, 25, 2));
    EXPECT_EQ(device.SegmentBytes(), 7680);
    EXPECT_EQ(device.BufferBytes(), 46080);
    EXPECT_FALSE(device.Create(0, 16, 25, 2));
    EXPECT_FALSE(device.Create(44100, 12, 25, 2));
}

// Without a sound card ALSA can open (here its configuration names none) the device plays silently and says
// so once, to the first one who asks, while ALSA's own complaints stay off the standard error.
TEST(SoundDeviceFallback, NoCardIsToldOnceAndAlsaStaysOffTheStandardError) {
    test_support::TempDir dir("sound-device");
    const std::string config = dir.File("asound.conf");
    test_support::WriteFileText(config, "");
    test_support::ScopedEnv alsaConfig("ALSA_CONFIG_PATH", config);
    const std::string errors = dir.File("stderr.txt");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
    bool audible = true;
    {
        CSoundDevice device;
        const bool created = device.Create(44100, 16, 25, 2);
        audible = !created || device.IsAudible();
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_FALSE(audible);
    EXPECT_EQ(test_support::ReadFileText(errors), "");
    EXPECT_TRUE(CSoundDevice::TakeNoDeviceNotice());
    EXPECT_FALSE(CSoundDevice::TakeNoDeviceNotice());
}

TEST(SoundDeviceLayout, VolumeCurveInHundredthsOfDecibel) {
    EXPECT_EQ(VolumeToHundredthsDb(100), 0);
    EXPECT_EQ(VolumeToHundredthsDb(50), -602);
    EXPECT_EQ(VolumeToHundredthsDb(0), -10000);
    EXPECT_EQ(VolumeToHundredthsDb(150), 0);
}

// Without a card the device still plays its segments one after another on a real clock: n segments of
// 1,024 frames at 44,100 Hz take at least n x 23.2 ms, never less.
TEST(SoundDeviceThreads, SilentDeviceKeepsARealClock) {
    CSoundDevice device(CSoundDevice::Output::Silent);
    ASSERT_TRUE(device.Create(44100, 16, 0, 2));
    EXPECT_FALSE(device.IsAudible());
    EXPECT_FALSE(device.WaitNotification(std::chrono::milliseconds(1))) << "nothing plays before Play";
    const auto start = std::chrono::steady_clock::now();
    device.Play();
    // A busy machine may wake the waiter late, after more than one segment: count what was played.
    std::vector<bool> cursorSeen(CSoundDevice::kSegments, false);
    int64_t played = 0;
    while (played < 7) {
        ASSERT_TRUE(device.WaitNotification(std::chrono::seconds(5)));
        const int cursor = device.PlayCursor() / device.SegmentBytes();
        ASSERT_GE(cursor, 0);
        ASSERT_LT(cursor, CSoundDevice::kSegments);
        cursorSeen[static_cast<size_t>(cursor)] = true;
        played = device.SegmentsPlayed();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::microseconds(played * 1024 * 1000000LL / 44100));
    EXPECT_GE(std::count(cursorSeen.begin(), cursorSeen.end(), true), 2)
        << "the cursor moves over the segments";
    device.Stop();
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_EQ(device.PlayCursor(), 0);
}

// A device that may use the card works whether or not the machine has one.
TEST(SoundDeviceThreads, AnyOutputPlaysWithOrWithoutACard) {
    CSoundDevice device;
    ASSERT_TRUE(device.Create(44100, 16, 25, 2));
    std::vector<uint8_t> segment(static_cast<size_t>(device.SegmentBytes()), 0);
    for (int i = 0; i < CSoundDevice::kSegments; ++i)
        device.WriteSegment(segment.data(), i);
    device.SetVolume(40);
    EXPECT_EQ(device.Volume(), 40);
    device.Play();
    EXPECT_TRUE(device.WaitNotification(std::chrono::seconds(5)));
    device.Stop();
}

}  // namespace
