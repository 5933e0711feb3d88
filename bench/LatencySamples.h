// Per-iteration timings of a benchmark, reported as median, p90 and p99: a mean hides the tail a user feels.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace bench {

class LatencySamples {
  public:
    using Clock = std::chrono::steady_clock;

    // `perSample` operations were timed together (a batch): the sample is their time divided by it.
    void Add(Clock::duration d, int perSample = 1) {
        samples_.push_back(std::chrono::duration<double>(d).count() / perSample);
        sorted_ = false;
    }

    // Nearest-rank percentile in seconds (p in 0..1); 0 without samples.
    double Percentile(double p) {
        if (samples_.empty()) return 0;
        if (!sorted_) std::sort(samples_.begin(), samples_.end());
        sorted_ = true;
        const auto rank =
            static_cast<std::size_t>(std::max(1.0, std::ceil(p * static_cast<double>(samples_.size()))));
        return samples_[std::min(rank, samples_.size()) - 1];
    }

    // Counters median_<unit>, p90_<unit>, p99_<unit> (unit "ms", "us" or "ns").
    void Report(benchmark::State& state, const std::string& unit) {
        if (samples_.empty()) return;
        const double scale = unit == "ms" ? 1e3 : unit == "us" ? 1e6 : 1e9;
        state.counters["median_" + unit] = scale * Percentile(0.5);
        state.counters["p90_" + unit] = scale * Percentile(0.9);
        state.counters["p99_" + unit] = scale * Percentile(0.99);
    }

  private:
    std::vector<double> samples_;
    bool sorted_ = false;
};

// Runs `step` once per iteration, timing each; reports the counters in milliseconds.
template <class Step>
void TimeEach(benchmark::State& state, Step step) {
    LatencySamples samples;
    for (auto _ : state) {
        const auto start = LatencySamples::Clock::now();
        step();
        samples.Add(LatencySamples::Clock::now() - start);
    }
    samples.Report(state, "ms");
}

}  // namespace bench
