// Decoding a 1920x1080 high-profile CABAC stream (x264: the 8x8 transform, B pyramid, several references,
// weighted prediction) on the decoder's path without workers, against ffmpeg decoding the same stream with
// one thread to a null output in the same run. ffmpeg runs as a process: its start-up, measured on a
// one-picture stream of the same size, is subtracted before the ratio ours / ffmpeg is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FfmpegBaseline.h"
#include "H264DecodeRun.h"
#include "TempFolder.h"
#include "bench_statistics.h"

namespace {

constexpr int kFrames = 60;
constexpr const char* kName = "1080p_cabac_high";

bench::TempFolder& Folder() {
    static bench::TempFolder folder("h264cabac");
    return folder;
}

std::string StreamFile(int frames) {
    const std::string file = Folder().Path() + "/" + kName + "_" + std::to_string(frames) + ".264";
    if (!std::ifstream(file)) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
            std::to_string(frames) +
            " -pix_fmt yuv420p -c:v libx264 -profile:v high -preset medium -x264-params "
            "cabac=1:8x8dct=1:bframes=3:b-pyramid=normal:ref=3:weightp=2:bitrate=6000 -f h264 " +
            file;
        if (std::system(command.c_str()) != 0) return "";
    }
    return file;
}

void Ours(benchmark::State& state) {
    const std::string file = StreamFile(kFrames);
    if (file.empty()) return state.SkipWithError("x264 through ffmpeg is not available");
    h264bench::DecodeWithoutWorkers(state, file, kFrames);
}

void Ffmpeg(benchmark::State& state, int frames) {
    const std::string file = StreamFile(frames);
    if (file.empty()) return state.SkipWithError("x264 through ffmpeg is not available");
    ffmpegbaseline::DecodeToNull(state, file);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ffmpegbaseline::Register(std::string("Ours_") + kName, Ours);
    ffmpegbaseline::Register(std::string("Ffmpeg_") + kName, Ffmpeg, kFrames);
    ffmpegbaseline::Register(std::string("FfmpegStartUp_") + kName, Ffmpeg, 1);
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d pictures; ffmpeg -threads 1 to null, its one-picture start-up subtracted\n", kFrames);
    ffmpegbaseline::PrintRatio(reporter, kName);
    benchmark::Shutdown();
    return 0;
}
