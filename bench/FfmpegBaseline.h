// Decoding benchmarks measured beside ffmpeg on the same files: "Ours_<name>", "Ffmpeg_<name>" (ffmpeg
// -threads 1 decoding the whole file to null) and "FfmpegStartUp_<name>" (the same on a tiny file, ffmpeg's
// fixed cost), each one iteration per repetition; the ratios printed set ours against ffmpeg's time less its
// start-up.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_statistics.h"

namespace ffmpegbaseline {

// ffmpeg decoding the file to null with that many threads (one by default), once per iteration.
inline void DecodeToNull(benchmark::State& state, const std::string& file, int threads = 1) {
    const std::string command =
        "ffmpeg -v error -nostdin -threads " + std::to_string(threads) + " -i " + file + " -f null -";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
}

// Registers one timed benchmark in milliseconds of real time, reported as median and p90.
template <class... Args>
void Register(const std::string& name, Args&&... args) {
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Apply(benchstats::MedianAndP90);
}

// Prints ours / (ffmpeg - its start-up) for one stream; nothing when a run is missing.
inline void PrintRatio(const benchstats::SpreadReporter& reporter, const char* name) {
    const auto* ours = reporter.Find(std::string("Ours_") + name);
    const auto* theirs = reporter.Find(std::string("Ffmpeg_") + name);
    const auto* startUp = reporter.Find(std::string("FfmpegStartUp_") + name);
    if (!ours || !theirs || !startUp) return;
    const benchstats::Spread net{theirs->median - startUp->median, theirs->p90 - startUp->median};
    benchstats::PrintRatio(name, "ms", *ours, net);
}

}  // namespace ffmpegbaseline
