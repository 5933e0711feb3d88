// The decoder's side of the H.264 decoding benchmarks: a stream decoded through the video-decoder
// interface on the path without workers, its pictures counted (not copied), like ffmpeg's null output.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "h264/front/VideoDecoder.h"
#include "h264/front/tests/DecoderHarness.h"

namespace h264bench {

// Decodes the file once per iteration with the given decoder flags; an error when fewer than `frames`
// pictures come out.
inline void Decode(benchmark::State& state, const std::string& file, int frames, uint32_t flags) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto units = h264_test::SplitAccessUnits(bytes);
    for (auto _ : state) {
        IVideoDecoder* decoder = nullptr;
        if (CreateH264Decoder(&decoder) != 0) return state.SkipWithError("no decoder");
        VideoDecConfig config;
        config.flags = flags;
        decoder->Configure(&config);
        int pictures = 0;
        for (const auto& unit : units) {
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
        if (pictures != frames) return state.SkipWithError("not every picture came out");
    }
}

inline void DecodeWithoutWorkers(benchmark::State& state, const std::string& file, int frames) {
    Decode(state, file, frames, kDecodeOneAccessUnit);
}

}  // namespace h264bench
