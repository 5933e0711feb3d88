// Decoding a 720x576 MPEG-2 stream (progressive and interlaced, B pictures) with our MPEG-1/2 video decoder,
// against ffmpeg decoding the same file with one thread to a null output in the same run. ffmpeg runs as a
// process: its start-up, measured on a one-picture stream of the same size, is subtracted before the ratio
// ours / ffmpeg is printed. The streams are long enough that the decode outweighs that start-up. Our
// decoder runs at the SIMD level the machine detects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FfmpegBaseline.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "core/services/CpuLevel.h"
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

void Ours(benchmark::State& state, const Stream& s) {
    const std::string file = StreamFile(s, kFrames);
    if (file.empty()) return state.SkipWithError("ffmpeg could not make the stream");
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    for (auto _ : state) {
        mpeg::MemoryVideoInput input(bytes);
        mpeg::MpegVideoDecoder decoder;
        if (!decoder.Open(input)) return state.SkipWithError("the stream did not open");
        decoder.SetOutput(0, mpeg::MpegVideoDecoder::kOutputPlanar, 0);
        // Like ffmpeg's null output, the pictures are decoded into the stores, not converted.
        int pictures = 0;
        while (decoder.NextPicture(mpeg::MpegVideoDecoder::kAnyPicture, false)) {
            decoder.DecodePicture();
            ++pictures;
        }
        decoder.Close();
        if (pictures != kFrames) return state.SkipWithError("not every picture was decoded");
    }
}

void Ffmpeg(benchmark::State& state, const Stream& s, int frames) {
    const std::string file = StreamFile(s, frames);
    if (file.empty()) return state.SkipWithError("ffmpeg could not make the stream");
    ffmpegbaseline::DecodeToNull(state, file);
}

void Register() {
    for (const Stream& s : kStreams) {
        ffmpegbaseline::Register(std::string("Ours_") + s.name, Ours, s);
        ffmpegbaseline::Register(std::string("Ffmpeg_") + s.name, Ffmpeg, s, kFrames);
        ffmpegbaseline::Register(std::string("FfmpegStartUp_") + s.name, Ffmpeg, s, 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\n%d pictures per stream at SIMD level %d; ffmpeg -threads 1 to null, its one-picture start-up "
        "subtracted\n",
        kFrames, CachedCpuSimdLevel());
    for (const Stream& s : kStreams)
        ffmpegbaseline::PrintRatio(reporter, s.name);
    benchmark::Shutdown();
    return 0;
}
