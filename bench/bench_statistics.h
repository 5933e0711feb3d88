// Median and 90th percentile over the repetitions of a benchmark, and a console reporter that keeps them, so
// a program can print ours and the reference of the same run side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchstats {

inline constexpr int kRepetitions = 15;

// Nearest-rank percentile: the smallest value with at least p of the values at or below it.
inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(p * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}
inline double P90(const std::vector<double>& values) {
    return Percentile(values, 0.9);
}

// Repetitions with their median and p90; the console shows only the aggregates.
inline void MedianAndP90(benchmark::internal::Benchmark* b) {
    b->Repetitions(kRepetitions)->ComputeStatistics("p90", P90)->DisplayAggregatesOnly(true);
}

struct Spread {
    double median = 0;
    double p90 = 0;
};

class SpreadReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred) continue;
            Spread& s = m_spreads[run.run_name.function_name];
            if (run.aggregate_name == "median") s.median = run.GetAdjustedRealTime();
            if (run.aggregate_name == "p90") s.p90 = run.GetAdjustedRealTime();
        }
    }
    // The spread of a benchmark that ran, else null.
    const Spread* Find(const std::string& name) const {
        const auto it = m_spreads.find(name);
        return it == m_spreads.end() || it->second.median <= 0 ? nullptr : &it->second;
    }

  private:
    std::map<std::string, Spread> m_spreads;
};

// A spread of several items per iteration, per item.
inline Spread PerItem(Spread s, double items) {
    return {s.median / items, s.p90 / items};
}

// One line: both medians and p90s and the ratios ours / reference of each.
inline void PrintRatio(const char* label, const char* unit, const Spread& ours, const Spread& reference) {
    std::printf(
        "%-30s ours median %8.3f p90 %8.3f %s | reference median %8.3f p90 %8.3f %s | ratio median "
        "%.2f p90 %.2f\n",
        label, ours.median, ours.p90, unit, reference.median, reference.p90, unit,
        ours.median / reference.median, ours.p90 / reference.p90);
}

}  // namespace benchstats
