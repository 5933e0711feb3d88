// Plays a 1920x1080 H.264 clip with AAC sound through the FFmpeg player to the silent sound device, as the
// play pane does, and decodes the same clip with `ffmpeg -threads 1 -f null` in the same run. The reported
// time of each is CPU seconds (manual time); the player also reports its late pictures and the A/V drift.
// VISTRELLE_BENCH_CLIP_SECONDS sets the clip length (60), VISTRELLE_BENCH_REPETITIONS the repetitions (3):
// every repetition plays the clip in real time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/TempFolder.h"
#include "bench/bench_statistics.h"
#include "playback/VideoItem.h"
#include "playback/VideoPlayer.h"
#include "playback/VideoSource.h"

namespace {

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

double CpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const std::string& ClipPath() {
    static bench::TempFolder folder("playback");
    static const std::string path = [] {
        const std::string clip = folder.Path() + "/hd.mp4";
        const std::string seconds = std::to_string(EnvInt("VISTRELLE_BENCH_CLIP_SECONDS", 60));
        const std::string command =
            "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=" + seconds +
            " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + seconds +
            " -ac 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac '" + clip + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return clip;
    }();
    return path;
}

void Ours(benchmark::State& state) {
    const std::string& clip = ClipPath();
    for (auto _ : state) {
        CVideoItem item(clip.c_str());
        CVideoPlayer player(nullptr, nullptr, &item);
        player.UseSilentSound(true);
        player.Open(0);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        if (!player.Start(true)) {
            state.SkipWithError("the player did not start");
            break;
        }
        while (!item.Source()->EndReached())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        getrusage(RUSAGE_SELF, &after);
        const PlaybackStats stats = player.Stats();
        player.Close(false);
        state.SetIterationTime(CpuSeconds(after) - CpuSeconds(before));
        state.counters["frames"] = stats.framesShown;
        state.counters["late_frames"] = stats.framesLate;
        state.counters["max_drift_ms"] = stats.maxDrift * 1000;
        state.counters["mean_drift_ms"] = stats.meanAbsDrift * 1000;
    }
}

void FfmpegFloor(benchmark::State& state) {
    const std::string& clip = ClipPath();
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            execlp("ffmpeg", "ffmpeg", "-v", "error", "-nostdin", "-threads", "1", "-i", clip.c_str(), "-f",
                   "null", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("ffmpeg failed");
        state.SetIterationTime(CpuSeconds(usage));
    }
}

void Configure(benchmark::internal::Benchmark* b) {
    b->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(EnvInt("VISTRELLE_BENCH_REPETITIONS", 3))
        ->ComputeStatistics("p90", benchstats::P90)
        ->DisplayAggregatesOnly(true);
}

BENCHMARK(Ours)->Name("Playback/Ours_CpuTime_1080p_SilentDevice")->Apply(Configure);
BENCHMARK(FfmpegFloor)->Name("Playback/Floor_FfmpegThreads1_CpuTime")->Apply(Configure);

}  // namespace

BENCHMARK_MAIN();
