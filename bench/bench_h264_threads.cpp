// The decoder's worker path (two picture workers beside the caller's thread) on 1920x1080 CAVLC streams of
// x264 with B pictures, against ffmpeg decoding the same file with two threads to a null output in the same
// run; the path without workers against ffmpeg with one thread for reference. Three B pictures between
// reference pictures pair up among themselves; with two, each reference picture is decoded beside a B
// picture. ffmpeg runs as a process: its start-up, measured on a one-picture stream of the same size, is
// subtracted before the ratios are printed.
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

// Non-reference B pictures (no pyramid), `bFrames` of them between reference pictures.
std::string StreamFile(int frames, int bFrames) {
    const std::string file =
        Folder().Path() + "/1080p_b" + std::to_string(bFrames) + "_" + std::to_string(frames) + ".264";
    if (!std::ifstream(file)) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
            std::to_string(frames) +
            " -pix_fmt yuv420p -c:v libx264 -preset medium -x264-params cabac=0:bframes=" +
            std::to_string(bFrames) + ":b-adapt=0:b-pyramid=none:ref=3:bitrate=6000 -f h264 " + file;
        if (std::system(command.c_str()) != 0) return "";
    }
    return file;
}

void Ours(benchmark::State& state, uint32_t flags, int bFrames) {
    const std::string file = StreamFile(kFrames, bFrames);
    if (file.empty()) return state.SkipWithError("x264 through ffmpeg is not available");
    h264bench::Decode(state, file, kFrames, flags);
}

void Ffmpeg(benchmark::State& state, int threads, int frames, int bFrames) {
    const std::string file = StreamFile(frames, bFrames);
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

// How many times faster the worker path is than the path without workers on the same stream.
void PrintSpeedUp(const benchstats::SpreadReporter& reporter, const char* label, const std::string& with,
                  const std::string& without) {
    const auto* a = reporter.Find(with);
    const auto* b = reporter.Find(without);
    if (a && b) std::printf("%-30s median %.2f p90 %.2f\n", label, b->median / a->median, b->p90 / a->p90);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register("OursWorkers_1080p", Ours, kDecodeOneAccessUnit | kDecodeWorkerThreads, 3);
    Register("Ffmpeg2Threads_1080p", Ffmpeg, 2, kFrames, 3);
    Register("Ffmpeg2ThreadsStartUp_1080p", Ffmpeg, 2, 1, 3);
    Register("OursNoWorkers_1080p", Ours, kDecodeOneAccessUnit, 3);
    Register("Ffmpeg1Thread_1080p", Ffmpeg, 1, kFrames, 3);
    Register("Ffmpeg1ThreadStartUp_1080p", Ffmpeg, 1, 1, 3);
    Register("OursWorkers_1080p_b2", Ours, kDecodeOneAccessUnit | kDecodeWorkerThreads, 2);
    Register("Ffmpeg2Threads_1080p_b2", Ffmpeg, 2, kFrames, 2);
    Register("OursNoWorkers_1080p_b2", Ours, kDecodeOneAccessUnit, 2);
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\n%d pictures of 1920x1080 (CAVLC, 3 or 2 B pictures between references); ffmpeg to null, its "
        "one-picture start-up subtracted\n",
        kFrames);
    PrintRatio(reporter, "workers_vs_ffmpeg_threads2", "OursWorkers_1080p", "Ffmpeg2Threads_1080p",
               "Ffmpeg2ThreadsStartUp_1080p");
    PrintRatio(reporter, "no_workers_vs_ffmpeg_threads1", "OursNoWorkers_1080p", "Ffmpeg1Thread_1080p",
               "Ffmpeg1ThreadStartUp_1080p");
    PrintRatio(reporter, "b2_workers_vs_ffmpeg_threads2", "OursWorkers_1080p_b2", "Ffmpeg2Threads_1080p_b2",
               "Ffmpeg2ThreadsStartUp_1080p");
    PrintSpeedUp(reporter, "workers_speed_up", "OursWorkers_1080p", "OursNoWorkers_1080p");
    PrintSpeedUp(reporter, "b2_workers_speed_up", "OursWorkers_1080p_b2", "OursNoWorkers_1080p_b2");
    benchmark::Shutdown();
    return 0;
}
