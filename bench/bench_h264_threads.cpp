// The decoder's worker path (two picture workers beside the caller's thread) on a 1920x1080 CAVLC stream of
// x264 with B pictures, against ffmpeg decoding the same file with two threads to a null output in the same
// run; the path without workers against ffmpeg with one thread for reference. ffmpeg runs as a process: its
// start-up, measured on a one-picture stream of the same size, is subtracted before the ratios are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FfmpegBaseline.h"
#include "H264DecodeRun.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "h264/front/VideoDecoder.h"

namespace {

constexpr int kFrames = 60;

bench::TempFolder& Folder() {
    static bench::TempFolder folder("h264threads");
    return folder;
}

// Non-reference B pictures (no pyramid) that the workers decode two at a time.
std::string StreamFile(int frames) {
    const std::string file = Folder().Path() + "/1080p_" + std::to_string(frames) + ".264";
    if (!std::ifstream(file)) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
            std::to_string(frames) +
            " -pix_fmt yuv420p -c:v libx264 -preset medium -x264-params "
            "cabac=0:bframes=3:b-adapt=0:b-pyramid=none:ref=3:bitrate=6000 -f h264 " +
            file;
        if (std::system(command.c_str()) != 0) return "";
    }
    return file;
}

void Ours(benchmark::State& state, uint32_t flags) {
    const std::string file = StreamFile(kFrames);
    if (file.empty()) return state.SkipWithError("x264 through ffmpeg is not available");
    h264bench::Decode(state, file, kFrames, flags);
}

void Ffmpeg(benchmark::State& state, int threads, int frames) {
    const std::string file = StreamFile(frames);
    if (file.empty()) return state.SkipWithError("x264 through ffmpeg is not available");
    ffmpegbaseline::DecodeToNull(state, file, threads);
}

using ffmpegbaseline::Register;

void PrintRatio(const benchstats::SpreadReporter& reporter, const char* label, const std::string& ours,
                const std::string& theirs, const std::string& startUp) {
    const auto* a = reporter.Find(ours);
    const auto* b = reporter.Find(theirs);
    const auto* s = reporter.Find(startUp);
    if (!a || !b || !s) return;
    benchstats::PrintRatio(label, "ms", *a, benchstats::Spread{b->median - s->median, b->p90 - s->median});
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register("OursWorkers_1080p", Ours, kDecodeOneAccessUnit | kDecodeWorkerThreads);
    Register("Ffmpeg2Threads_1080p", Ffmpeg, 2, kFrames);
    Register("Ffmpeg2ThreadsStartUp_1080p", Ffmpeg, 2, 1);
    Register("OursNoWorkers_1080p", Ours, kDecodeOneAccessUnit);
    Register("Ffmpeg1Thread_1080p", Ffmpeg, 1, kFrames);
    Register("Ffmpeg1ThreadStartUp_1080p", Ffmpeg, 1, 1);
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\n%d pictures of 1920x1080 (CAVLC, B pictures); ffmpeg to null, its one-picture start-up "
        "subtracted\n",
        kFrames);
    PrintRatio(reporter, "workers_vs_ffmpeg_threads2", "OursWorkers_1080p", "Ffmpeg2Threads_1080p",
               "Ffmpeg2ThreadsStartUp_1080p");
    PrintRatio(reporter, "no_workers_vs_ffmpeg_threads1", "OursNoWorkers_1080p", "Ffmpeg1Thread_1080p",
               "Ffmpeg1ThreadStartUp_1080p");
    benchmark::Shutdown();
    return 0;
}
