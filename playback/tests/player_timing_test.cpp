// The FFmpeg player's picture timing against the master clock, with the clocks given by the test.
#include <gtest/gtest.h>

#include "playback/PresentTiming.h"

namespace {

struct TimingCase {
    const char* what;
    double lastPts, lastDelay, videoClock, reference;
    double wait;  // expected wait from now
    double lastDelayAfter;
};

TEST(PlayerTiming, OffsetsAgainstTheSoundClock) {
    const TimingCase cases[] = {
        // 25 fps: the frame 0.05 s ahead of the sound waits two frame delays, 0.05 s behind is shown at once.
        {"ahead", 1.00, 0.04, 1.04, 0.99, 0.08, 0.04},
        {"behind", 1.00, 0.04, 1.04, 1.09, 0.0, 0.04},
        {"in step", 1.00, 0.04, 1.04, 1.04, 0.04, 0.04},
        // A time stamp jump of 3 s keeps the previous delay instead of waiting 3 s.
        {"jump", 1.00, 0.04, 4.00, 4.00, 0.04, 0.04},
        {"standing still", 1.00, 0.033, 1.00, 1.00, 0.033, 0.033},
        // Beyond 10 s of difference nothing is corrected.
        {"far off", 1.00, 0.04, 1.04, 30.0, 0.04, 0.04},
    };
    for (const TimingCase& c : cases) {
        PresentTiming timing;
        timing.lastPts = c.lastPts;
        timing.lastDelay = c.lastDelay;
        timing.frameTimer = 100.0;
        const double wait = NextPresentWait(timing, c.videoClock, c.reference, 100.0);
        EXPECT_NEAR(wait, c.wait, 1e-9) << c.what;
        EXPECT_NEAR(timing.lastDelay, c.lastDelayAfter, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(timing.lastPts, c.videoClock) << c.what;
    }
}

// Late frames pile up no debt beyond the cap: the wait is never above 10 s.
TEST(PlayerTiming, WaitIsCapped) {
    PresentTiming timing;
    timing.frameTimer = 50.0;
    EXPECT_LE(NextPresentWait(timing, 1.0, 1.0, 0.0), 10.0);
}

}  // namespace
