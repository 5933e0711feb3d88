// Ours against an in-process peer on the same input, round by round: each round runs both sides once (their
// order alternating, so neither always runs second on a warm cache) and times each side's CPU and wall
// time. Reported per side as median and p90 of the times, and as median and p90 of the per-round ratio
// ours / peer, which cancels what both rounds share (a busy machine, a slower clock).
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_statistics.h"

namespace peerbench {

// The CPU time of the calling thread (a side that works on it alone) or of the whole process (a side with
// threads of its own).
enum class CpuClock { Thread, Process };

// One side's work once: an error message, empty when the side did all its work.
using Side = std::function<std::string()>;

struct Sides {
    Side ours;
    Side peer;
    std::string error;  // set when the input could not be made
};

struct Series {
    std::vector<double> ours, peer, ratio;  // seconds, seconds, ours / peer

    void Add(double oursSeconds, double peerSeconds) {
        ours.push_back(oursSeconds);
        peer.push_back(peerSeconds);
        ratio.push_back(oursSeconds / peerSeconds);
    }
};

// Page faults (minor: pages the system maps on first touch) per round of each side.
struct FaultSeries {
    std::vector<double> ours, peer;
};

// How a comparison runs.
struct Plan {
    CpuClock clock = CpuClock::Thread;
    int rounds = benchstats::kRepetitions;
    bool warmUp = true;         // one untimed run of each side first
    bool compareWall = true;    // false when ours keeps its own pace (playing in real time)
    bool reportFaults = false;  // also print each side's page faults per round
};

struct Comparison {
    std::string label;
    std::string peerName;
    bool compareWall = true;
    Series cpu, wall;
    bool reportFaults = false;
    FaultSeries faults;
};

inline std::vector<Comparison>& Results() {
    static std::vector<Comparison> results;
    return results;
}

inline double CpuSeconds(CpuClock clock) {
    timespec now{};
    clock_gettime(clock == CpuClock::Thread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double WallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Minor page faults so far of the calling thread or of the whole process, as the CPU clock counts.
inline long MinorFaults(CpuClock clock) {
    rusage usage{};
    getrusage(clock == CpuClock::Thread ? RUSAGE_THREAD : RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Timed {
    double cpu = 0;
    double wall = 0;
    long faults = 0;
    std::string error;
};

inline Timed Time(CpuClock clock, const Side& side) {
    Timed t;
    const long faults = MinorFaults(clock);
    const double cpu = CpuSeconds(clock);
    const double wall = WallSeconds();
    t.error = side();
    t.wall = WallSeconds() - wall;
    t.cpu = CpuSeconds(clock) - cpu;
    t.faults = MinorFaults(clock) - faults;
    return t;
}

// Registers one comparison, a round per iteration. The benchmark's own time is ours in CPU time; the
// comparison goes to Results() for PrintResults().
inline void Register(const std::string& label, std::string peerName, Plan plan,
                     std::function<Sides()> prepare) {
    benchmark::RegisterBenchmark(
        label.c_str(),
        [=](benchmark::State& state) {
            const Sides sides = prepare();
            if (!sides.error.empty()) return state.SkipWithError(sides.error.c_str());
            for (const Side* side : {&sides.ours, &sides.peer})
                if (const std::string error = plan.warmUp ? (*side)() : ""; !error.empty())
                    return state.SkipWithError(error.c_str());
            Comparison c{label, peerName, plan.compareWall, {}, {}, plan.reportFaults, {}};
            bool oursFirst = true;
            for (auto _ : state) {
                Timed ours, peer;
                if (oursFirst) {
                    ours = Time(plan.clock, sides.ours);
                    peer = Time(plan.clock, sides.peer);
                } else {
                    peer = Time(plan.clock, sides.peer);
                    ours = Time(plan.clock, sides.ours);
                }
                oursFirst = !oursFirst;
                for (const Timed* t : {&ours, &peer})
                    if (!t->error.empty()) return state.SkipWithError(t->error.c_str());
                c.cpu.Add(ours.cpu, peer.cpu);
                c.wall.Add(ours.wall, peer.wall);
                c.faults.ours.push_back(double(ours.faults));
                c.faults.peer.push_back(double(peer.faults));
                state.SetIterationTime(ours.cpu);
            }
            state.counters["cpu_ratio_median"] = benchstats::Percentile(c.cpu.ratio, 0.5);
            state.counters["cpu_ratio_p90"] = benchstats::P90(c.cpu.ratio);
            if (plan.compareWall)
                state.counters["wall_ratio_median"] = benchstats::Percentile(c.wall.ratio, 0.5);
            Results().push_back(std::move(c));
        })
        ->Iterations(plan.rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

inline void PrintSeries(const char* label, const char* clock, const std::string& peerName, const Series& s) {
    const auto ms = [](const std::vector<double>& v, double p) { return 1e3 * benchstats::Percentile(v, p); };
    std::printf(
        "%-22s %-4s ours median %8.2f p90 %8.2f ms | %s median %8.2f p90 %8.2f ms | ratio median %.2f p90 "
        "%.2f\n",
        label, clock, ms(s.ours, 0.5), ms(s.ours, 0.9), peerName.c_str(), ms(s.peer, 0.5), ms(s.peer, 0.9),
        benchstats::Percentile(s.ratio, 0.5), benchstats::P90(s.ratio));
}

inline void PrintFaults(const std::string& peerName, const FaultSeries& f) {
    const auto at = [](const std::vector<double>& v, double p) { return benchstats::Percentile(v, p); };
    std::printf(
        "%-22s %-4s ours median %8.0f p90 %8.0f    | %s median %8.0f p90 %8.0f    (page faults per round)\n",
        "", "flt", at(f.ours, 0.5), at(f.ours, 0.9), peerName.c_str(), at(f.peer, 0.5), at(f.peer, 0.9));
}

// Every comparison that ran: CPU time and (where comparable) wall time, each side's median and p90 and those
// of the ratio, and the page faults of each side where the plan asks for them.
inline void PrintResults() {
    std::printf("\n");
    for (const Comparison& c : Results()) {
        PrintSeries(c.label.c_str(), "cpu", c.peerName, c.cpu);
        if (c.compareWall) PrintSeries("", "wall", c.peerName, c.wall);
        if (c.reportFaults) PrintFaults(c.peerName, c.faults);
    }
}

}  // namespace peerbench
