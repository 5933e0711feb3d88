#include "playback/PresentTiming.h"

#include <algorithm>
#include <cmath>

double NextPresentWait(PresentTiming& timing, double videoClock, double referenceClock, double now) {
    double delay = videoClock - timing.lastPts;
    // A time stamp that stands still or jumps keeps the previous delay.
    if (delay <= 0 || delay >= 2.0) delay = timing.lastDelay;
    timing.lastDelay = delay;
    timing.lastPts = videoClock;
    const double diff = videoClock - referenceClock;
    const double threshold = std::max(delay, kSyncThreshold);
    if (std::fabs(diff) < kNoSyncThreshold) {
        if (diff <= -threshold)
            delay = 0;  // late: show now
        else if (diff >= threshold)
            delay = 2 * delay;  // early: wait twice as long
    }
    timing.frameTimer += delay;
    return std::min(timing.frameTimer - now, kNoSyncThreshold);
}
