// Decoding a 720x576 MPEG-2 stream (progressive and interlaced, B pictures) with our MPEG-1/2 video decoder,
// against libavcodec's decoder with one thread in the same process, the two interleaved round by round.
// Both read the same elementary stream from memory and find its pictures themselves (libavcodec through
// its parser); both leave the pictures in their own stores, unconverted. Both run on the calling thread
// alone: their CPU time is that thread's. Our decoder runs at the SIMD level the machine detects.
// Beside it, the prediction of reduced-scale blocks (4 and 2 samples wide, and their chroma) by the plain
// member and by the vector member, on the same blocks, positions and vectors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LibavcodecDecoder.h"
#include "PeerRounds.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "core/services/CpuLevel.h"
#include "playback/mpeg/MpegKernels.h"
#include "playback/mpeg/MpegVideoDecoder.h"

namespace {

constexpr int kFrames = 250;

struct Stream {
    const char* name;
    const char* flags;
};
const Stream kStreams[] = {{"576p", ""}, {"576i", "-flags +ilme+ildct -top 1"}};

bench::TempFolder& Folder() {
    static bench::TempFolder folder("mpegvideobench");
    return folder;
}

std::string StreamFile(const Stream& s, int frames) {
    const std::string file = Folder().Path() + "/" + s.name + "_" + std::to_string(frames) + ".m2v";
    if (!std::ifstream(file)) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v " +
            std::to_string(frames) + " -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k " + "-bf 2 -g 12 " +
            s.flags + " -f mpeg2video " + file;
        if (std::system(command.c_str()) != 0) return "";
    }
    return file;
}

std::string Ours(const std::vector<std::uint8_t>& bytes) {
    mpeg::MemoryVideoInput input(bytes);
    mpeg::MpegVideoDecoder decoder;
    if (!decoder.Open(input)) return "the stream did not open";
    decoder.SetOutput(0, mpeg::MpegVideoDecoder::kOutputPlanar, 0);
    int pictures = 0;
    while (decoder.NextPicture(mpeg::MpegVideoDecoder::kAnyPicture, false)) {
        decoder.DecodePicture();
        ++pictures;
    }
    decoder.Close();
    return pictures == kFrames ? "" : "not every picture was decoded by ours";
}

peerbench::Sides Sides(const Stream& s) {
    const std::string file = StreamFile(s, kFrames);
    if (file.empty()) return {{}, {}, "ffmpeg could not make the stream"};
    std::ifstream in(file, std::ios::binary);
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                         std::istreambuf_iterator<char>());
    return {[=] { return Ours(*bytes); },
            [=]() -> std::string {
                return libavpeer::DecodeStream(AV_CODEC_ID_MPEG2VIDEO, 1, *bytes) == kFrames
                           ? ""
                           : "not every picture was decoded by libavcodec";
            },
            ""};
}

// A 176 x 144 reference and target (a quarter-scale 704 x 576 picture); every half-sample position and both
// averaging modes over the blocks of a row of macroblocks, frame rows.
void ReducedPrediction(benchmark::State& state, mpeg::PredictionKernel kernel, int width) {
    constexpr int kW = 176, kH = 144;
    std::vector<std::uint8_t> reference(kW * kH * 3 / 2), target(kW * kH * 3 / 2);
    for (std::size_t i = 0; i < reference.size(); ++i)
        reference[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
    const mpeg::PlaneSizes sizes{kW, kH, kW / 2, kH / 2};
    mpeg::PredictionRequest r;
    r.source.plane = {reference.data(), reference.data() + kW * kH, reference.data() + kW * kH * 5 / 4};
    r.target.plane = {target.data(), target.data() + kW * kH, target.data() + kW * kH * 5 / 4};
    r.lx = r.lx2 = kW;
    r.w = r.h = width;
    for (auto _ : state) {
        for (int y = width; y + 2 * width < kH; y += width)
            for (int x = width; x + 2 * width < kW; x += width) {
                r.x = x;
                r.y = y;
                r.dx = (x / width) % 5 - 2;
                r.dy = (y / width) % 5 - 2;
                r.average = (x / width) & 1;
                kernel(r, sizes);
            }
        benchmark::DoNotOptimize(target.data());
    }
}

void BM_ReducedPrediction4_Plain(benchmark::State& s) {
    ReducedPrediction(s, mpeg::FormPrediction, 4);
}
void BM_ReducedPrediction4_Simd(benchmark::State& s) {
    ReducedPrediction(s, mpeg::FormPredictionSimd, 4);
}
void BM_ReducedPrediction2_Plain(benchmark::State& s) {
    ReducedPrediction(s, mpeg::FormPrediction, 2);
}
void BM_ReducedPrediction2_Simd(benchmark::State& s) {
    ReducedPrediction(s, mpeg::FormPredictionSimd, 2);
}
BENCHMARK(BM_ReducedPrediction4_Plain)->Unit(benchmark::kMicrosecond)->Apply(benchstats::MedianAndP90);
BENCHMARK(BM_ReducedPrediction4_Simd)->Unit(benchmark::kMicrosecond)->Apply(benchstats::MedianAndP90);
BENCHMARK(BM_ReducedPrediction2_Plain)->Unit(benchmark::kMicrosecond)->Apply(benchstats::MedianAndP90);
BENCHMARK(BM_ReducedPrediction2_Simd)->Unit(benchmark::kMicrosecond)->Apply(benchstats::MedianAndP90);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Stream& s : kStreams)
        peerbench::Register(s.name, "libavcodec_t1", {}, [&s] { return Sides(s); });
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%d pictures per stream at SIMD level %d; libavcodec with one thread, per round\n", kFrames,
                CachedCpuSimdLevel());
    peerbench::PrintResults();
    benchmark::Shutdown();
    return 0;
}
