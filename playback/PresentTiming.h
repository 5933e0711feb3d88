// The picture timing of the FFmpeg player: each picture is due one frame delay after the previous one,
// corrected against the master clock (the sound, or the wall clock without sound).
#pragma once

struct PresentTiming {
    // Clock of the previous picture and its delay, seconds; the delay starts at one 25 fps frame.
    double lastPts = 0.0;
    double lastDelay = 0.04;
    // Wall time (seconds) when the next picture is due.
    double frameTimer = 0.0;
};

// The corrections stop beyond this difference (a jump, not a drift).
inline constexpr double kNoSyncThreshold = 10.0;
inline constexpr double kSyncThreshold = 0.01;

// Moves the timing to the picture at `videoClock` and returns how long to wait (seconds, at most 10; 0 or
// less: show at once) given the master clock `referenceClock` and the wall time `now`.
double NextPresentWait(PresentTiming& timing, double videoClock, double referenceClock, double now);
