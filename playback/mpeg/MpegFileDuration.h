// The length of an MPEG stream from its GOP time codes (packed hours << 21 | minutes << 15 | seconds << 8 |
// pictures << 2), with the size-based estimate for DVD files whose time codes do not grow.
#pragma once

#include <cstdint>

namespace mpeg {

struct GopTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int pictures = 0;
};

GopTime UnpackGopTimeCode(std::uint32_t code);
// Whole seconds of a time code (3,600 h + 60 m + s).
int GopSeconds(std::uint32_t code);
// The picture number of a time code at a frame rate x 1,024; 0 for a rate of 0.
std::int64_t GopFrameIndex(std::uint32_t code, int frameRate1024);

struct DurationInput {
    std::uint32_t firstTimeCode = 0;
    std::uint32_t lastTimeCode = 0;
    int picturesAfterLast = 0;
    int frameRate1024 = 0;
    std::int64_t fileSize = 0;
    bool mpeg2 = false;
    bool navigationPacks = false;
    // The thumbnail readers also estimate a DVD title's length from its size when the last time code lies
    // within the first second.
    bool estimateWhenLastUnderASecond = false;
};

struct StreamLength {
    int durationMs = 0;
    // Pictures from the first GOP's to the end.
    int frameCount = 0;
};

// Both 0 when the time codes give no length and no estimate applies (or the frame rate is unknown).
StreamLength ComputeStreamLength(const DurationInput& input);

}  // namespace mpeg
