// Feeds arbitrary bytes to the H.264 decoder through its video-decoder interface: the input is cut into
// access units at every four-byte start code, each decoded with its own time stamp, then the decoder is
// drained; every plane row of every picture handed out is read, so a picture pointing outside its buffer is
// found by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "h264/front/VideoDecoder.h"

namespace {

void ReadPicture(const VideoDecOutput& out) {
    if (out.status == 0) return;
    if (out.width <= 0 || out.height <= 0 || out.stride < out.width) __builtin_trap();
    volatile uint32_t sum = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? out.width / 2 : out.width;
        const int height = plane ? out.height / 2 : out.height;
        const int stride = plane ? out.stride / 2 : out.stride;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = out.planes[plane] + static_cast<ptrdiff_t>(y) * stride;
            sum = sum + row[0] + row[width - 1];
        }
    }
}

// Offsets where a four-byte start code begins a new access unit.
std::vector<size_t> UnitStarts(const uint8_t* data, size_t size) {
    std::vector<size_t> starts = {0};
    for (size_t i = 1; i + 4 <= size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1) starts.push_back(i);
    }
    starts.push_back(size);
    return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IVideoDecoder* decoder = nullptr;
    if (CreateH264Decoder(&decoder) != 0) return 0;
    VideoDecConfig config;
    config.flags = kDecodeOneAccessUnit | kDecodeWorkerThreads;
    decoder->Configure(&config);
    const std::vector<size_t> starts = UnitStarts(data, size);
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        std::vector<uint8_t> unit(data + starts[i], data + starts[i + 1]);  // the decoder rewrites its input
        VideoDecInput input;
        input.data = unit.data();
        input.size = static_cast<int32_t>(unit.size());
        input.timeStamp = static_cast<int64_t>(i);
        input.kind = (data[starts[i]] == 0x5a) ? 5 : 0;  // now and then the kind-5 mode
        VideoDecOutput output;
        decoder->Decode(&input, &output);
        ReadPicture(output);
    }
    for (int drained = 0; drained < 64; ++drained) {
        VideoDecInput input;
        VideoDecOutput output;
        decoder->Decode(&input, &output);
        ReadPicture(output);
        if (output.status == 0) break;
    }
    decoder->Flush();
    decoder->Release();
    return 0;
}
