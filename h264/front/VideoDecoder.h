// The video-decoder interface through which the player decodes H.264, the records that cross it, and the
// factory of its one implementation.
#pragma once
#include <cstdint>

#include "h264/front/syntax/ParamSets.h"

// Called with the picture size of each sequence parameter set that is activated or repeated.
using PictureSizeCallback = void (*)(intptr_t value, const PictureSizeRecord* size);

// Configuration flags.
inline constexpr uint32_t kDecodeHardware = 1;       // the hardware path
inline constexpr uint32_t kDecodeOneAccessUnit = 2;  // one access unit per input
inline constexpr uint32_t kDecodeWorkerThreads = 4;  // worker threads wanted

// Decode's result: 0, or this when the input carried slices of a stream the decoder does not decode (a
// sequence parameter set of a profile other than 66, 77 and 100, or data partitions; on the collecting input
// slices passed over for their stream's profile); no picture comes of those slices.
inline constexpr int kDecodeUnsupportedStream = 2;

struct VideoDecConfig {
    uint32_t flags = 0;
    void* accelerator = nullptr;  // hardware path only
    int32_t surfaceCount = 0;     // hardware path only
    PictureSizeCallback callback = nullptr;
    intptr_t callbackValue = 0;
};

struct VideoDecInput {
    const uint8_t* data = nullptr;  // rewritten in place on the one-access-unit path
    int32_t size = 0;
    int64_t timeStamp = -1;  // 100-ns units, -1 none
    int64_t secondTime = -1;
    int32_t kind = 0;      // decode mode 0 to 5
    int64_t duration = 0;  // both halves all ones: replaced by 330000
};

struct VideoDecOutput {
    int32_t consumed = 0;
    int32_t status = 0;  // 0 no picture, 1 a picture, 2 a damaged or skipped picture
    int32_t reserved = 0;
    int32_t width = 0, height = 0;  // cropped; on the hardware path the surface's coded size
    int32_t surfaceIndex = -1;      // hardware path: the accelerator surface of the picture
    int64_t timeStamp = 0;
    int64_t endTime = 0;  // timeStamp + 50000
    int64_t reserved2 = 0;
    int32_t structure = 0;  // 3 frames only; else 1 top field first, 0 bottom first
    int32_t picturesWaiting = 0;
    int32_t command = 0;
    const uint8_t* planes[3] =
        {};              // cropped Y, U, V origins, owned by the decoder (null on the hardware path)
    int32_t stride = 0;  // luma; chroma planes use half
    int32_t sar_width = 0, sar_height = 0;
};

// What the front object hands the software decoder for one access unit and gets back.
struct AccessUnit {
    const uint8_t* data = nullptr;  // null asks to drain
    int32_t size = 0;
    int32_t tag = 0;
    int32_t consumed = 0;
    int32_t picturesWaiting = 0;
    const uint8_t* planes[3] = {};
    int32_t stride = 0;
    int32_t width = 0, height = 0;
    int32_t structure = 0;
    int64_t timeStamp = -1;
    int64_t secondTime = -1;
    int32_t status = 0;
    int32_t kind = 0;
    int32_t sar_width = 0, sar_height = 0;
    int32_t command = 0;      // 0 decode; 1 and 2 come from the accumulating path
    int32_t unsupported = 0;  // out: set to 1 by a slice of a stream the decoder does not decode, else kept
};

class IVideoDecoder {
  public:
    virtual int Configure(const VideoDecConfig* config) = 0;
    virtual int Decode(VideoDecInput* input, VideoDecOutput* output) = 0;
    virtual int GetSurface(int* out) = 0;
    virtual int ReleaseSurface(int index) = 0;
    virtual int UnlockSurface(unsigned index) = 0;
    virtual int Flush() = 0;
    // Destroys the object.
    virtual int Release() = 0;
    virtual ~IVideoDecoder() = default;
};

// 0 with the decoder in *out, or 1 (and null) when memory is short.
int CreateH264Decoder(IVideoDecoder** out);
