// The two sides of the H.264 decoding benchmarks on the same access units: our decoder through its
// video-decoder interface, its pictures counted (left in its buffers), and libavcodec's, its frames
// received into memory and dropped.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LibavcodecDecoder.h"
#include "PeerRounds.h"
#include "h264/front/VideoDecoder.h"
#include "h264/front/tests/DecoderHarness.h"

namespace h264bench {

using AccessUnits = std::vector<std::vector<uint8_t>>;

// Decodes the access units once with a fresh decoder of the given flags: an error when not exactly `frames`
// pictures come out. `beforeUnit`, when given, is called with each access unit's index before it goes in.
inline std::string Decode(const AccessUnits& units, int frames, uint32_t flags,
                          const std::function<void(size_t)>& beforeUnit = {}) {
    IVideoDecoder* decoder = nullptr;
    if (CreateH264Decoder(&decoder) != 0) return "no decoder";
    VideoDecConfig config;
    config.flags = flags;
    decoder->Configure(&config);
    int pictures = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        if (beforeUnit) beforeUnit(i);
        const auto& unit = units[i];
        VideoDecInput input;
        input.data = unit.data();
        input.size = static_cast<int32_t>(unit.size());
        VideoDecOutput output;
        decoder->Decode(&input, &output);
        pictures += output.status != 0;
    }
    for (int drained = 0; drained < frames; ++drained) {
        VideoDecInput input;
        VideoDecOutput output;
        decoder->Decode(&input, &output);
        if (output.status == 0) break;
        ++pictures;
    }
    decoder->Release();
    return pictures == frames ? "" : "not every picture came out of ours";
}

// Ours with `flags` beside libavcodec with `peerThreads` threads, both fed the file's access units.
inline peerbench::Sides Sides(const std::string& file, int frames, uint32_t flags, int peerThreads) {
    if (file.empty()) return {{}, {}, "x264 through ffmpeg is not available"};
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto units = std::make_shared<const AccessUnits>(h264_test::SplitAccessUnits(bytes));
    const auto packets =
        std::make_shared<const std::vector<libavpeer::Packet>>(libavpeer::MakePackets(*units));
    return {[=] { return Decode(*units, frames, flags); },
            [=]() -> std::string {
                return libavpeer::DecodePackets(AV_CODEC_ID_H264, peerThreads, *packets) == frames
                           ? ""
                           : "not every picture came out of libavcodec";
            },
            ""};
}

}  // namespace h264bench
