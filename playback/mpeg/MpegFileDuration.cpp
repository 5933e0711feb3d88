/*
 * Turns GOP time codes into picture numbers and a stream length. ComputeStreamLength subtracts the
 * first code's time from the last's, counting the pictures after the last GOP, and falls back to a
 * file-size estimate for DVD titles. Frame rates are scaled by 1,024 throughout.
 */
#include "playback/mpeg/MpegFileDuration.h"

#include <cmath>
#include <limits>

namespace mpeg {
namespace {

constexpr int kDvdSectorBytes = 2048;

std::int64_t PicturesToMs(std::int64_t pictures, int frameRate1024) {
    return pictures * 1024000 / frameRate1024;
}

// Rounds because PicturesToMs truncates: at rate 30,690 one picture lasts 33 ms, which comes back
// as 0.99 and must count as 1.
int FramesOf(std::int64_t durationMs, int frameRate1024) {
    return static_cast<int>(std::llround(static_cast<double>(durationMs) * frameRate1024 / 1024000.0));
}

int ClampToInt(std::int64_t value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return value < 0 ? 0 : static_cast<int>(value);
}

}  // namespace

// The masks also drop the bits between and above the fields, such as bit 14 between minutes and
// seconds.
GopTime UnpackGopTimeCode(std::uint32_t code) {
    return {static_cast<int>(code >> 21 & 31), static_cast<int>(code >> 15 & 63),
            static_cast<int>(code >> 8 & 63), static_cast<int>(code >> 2 & 63)};
}

int GopSeconds(std::uint32_t code) {
    const GopTime t = UnpackGopTimeCode(code);
    return 3600 * t.hours + 60 * t.minutes + t.seconds;
}

// At rate 30,690 a code of one minute gives 1,798.2, hence picture 1,798.
std::int64_t GopFrameIndex(std::uint32_t code, int frameRate1024) {
    if (frameRate1024 <= 0) return 0;
    return std::llround(GopSeconds(code) * (frameRate1024 / 1024.0) + UnpackGopTimeCode(code).pictures);
}

StreamLength ComputeStreamLength(const DurationInput& in) {
    if (in.frameRate1024 <= 0) return {};
    const std::int64_t firstMs = 1000LL * GopSeconds(in.firstTimeCode) +
                                 PicturesToMs(UnpackGopTimeCode(in.firstTimeCode).pictures, in.frameRate1024);
    const std::int64_t lastMs =
        1000LL * GopSeconds(in.lastTimeCode) +
        PicturesToMs(UnpackGopTimeCode(in.lastTimeCode).pictures + in.picturesAfterLast, in.frameRate1024);
    const bool dvd = in.mpeg2 && in.navigationPacks;
    // Only a DVD title has the estimate to fall back on; any other short file keeps its time codes' length.
    const bool estimateShort = in.estimateWhenLastUnderASecond && dvd && GopSeconds(in.lastTimeCode) == 0;
    if (firstMs < lastMs && !estimateShort) {
        const int durationMs = ClampToInt(lastMs - firstMs);
        return {durationMs, FramesOf(durationMs, in.frameRate1024)};
    }
    if (dvd) {
        // A DVD title: a fixed lead of 35,000 / fps ms plus 146.1 / 90 ms per sector.
        const double sectors = static_cast<double>(in.fileSize / kDvdSectorBytes);
        // At 25 pictures per second, 1,000 sectors give 1,400 + 1,623.3, cut to 3,023 ms. The
        // divisor becomes 1 for rates below one picture per second, avoiding a division by zero.
        const int durationMs = ClampToInt(static_cast<std::int64_t>(
            35000 / (in.frameRate1024 >> 10 ? in.frameRate1024 >> 10 : 1) + sectors * 146.1 / 90));
        return {durationMs, FramesOf(durationMs, in.frameRate1024)};
    }
    return {};
}

}  // namespace mpeg
