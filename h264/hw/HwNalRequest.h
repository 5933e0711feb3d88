// One call of the hardware decoder: a NAL unit in, at most one output surface out.
#pragma once

#include <cstdint>

// Time stamp value meaning "none" (both 32-bit halves all ones).
inline constexpr int64_t kHwNoTimeStamp = -1;

// Output status of a reported surface.
enum HwOutputStatus : int32_t { kHwNoOutput = 0, kHwDecodedPicture = 1, kHwSkippedPicture = 2 };

struct HwNalRequest {
    const uint8_t* data = nullptr;  // one NAL unit with its start code; null asks to drain one picture
    int32_t size = 0;
    int64_t timeStamp = kHwNoTimeStamp;  // 100-ns units
    int32_t kind = 0;                    // decode kind 0 to 4 of the input (see HwDecodeKind.h)
    // Out:
    int32_t pictureOut = 0;  // 1 when a surface is reported
    int32_t status = kHwNoOutput;
    int32_t width = 0;   // PicWidthInMbs x 16
    int32_t height = 0;  // FrameHeightInMbs x 16
    int32_t surfaceIndex = 0;
    int64_t outTimeStamp = kHwNoTimeStamp;
    int32_t picturesWaiting = 0;
    int32_t damaged = 0;  // 1 when the reported picture did not decode completely
};
