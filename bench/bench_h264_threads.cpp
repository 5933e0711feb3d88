// The decoder's worker path (two picture workers: the caller's thread and one more) on 1920x1080 streams of
// x264 with B pictures, against libavcodec's decoder with two frame threads in the same process on the same
// access units, the two interleaved round by round; the path without workers against libavcodec with one
// thread for reference. CAVLC with three or two non-reference B pictures between reference pictures (three
// pair up among themselves; with two, each reference picture is decoded beside a B picture), and the
// encoder's default B pyramids (a reference B picture between P pictures) in CABAC, CAVLC and MBAFF frames,
// and in CABAC with three B pictures between every two P pictures (decode order P B b b).
// With threads, CPU time is the whole process's and wall time is what the worker path is for. Behind the
// table, the worker path's speed-up over the path without workers beside the ceiling two threads reach here
// (two decoders at once), each taken within a round; then each stream's CPU time per thread: the busiest
// thread of the worker path bounds its speed-up where two processors are free, and the caller's waits for the
// other worker show what a busy machine costs; in the pipelined pairs, the waits of the pictures after the
// reference for its rows and the time a pair runs on after its reference ends show what their dependency
// costs. Beside the ceiling, the path without workers with its thread moved to the other of two processors
// before every access unit: what this machine charges for state written on one processor and used on another,
// which the worker path pays for the pictures its two threads share and the ceiling never does.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "H264DecodeRun.h"
#include "PeerRounds.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "h264/front/H264Mgr.h"
#include "h264/front/VideoDecoder.h"
#include "h264/front/tests/DecoderHarness.h"

namespace {

constexpr int kFrames = 60;
constexpr uint32_t kWorkers = kDecodeOneAccessUnit | kDecodeWorkerThreads;

bench::TempFolder& Folder() {
    static bench::TempFolder folder("h264threads");
    return folder;
}

std::string EncodedFile(const std::string& name, const std::string& source, int frames,
                        const std::string& params) {
    const std::string file = Folder().Path() + "/" + name + ".264";
    if (!std::ifstream(file)) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i " + source + " -frames:v " + std::to_string(frames) +
            " -pix_fmt yuv420p -c:v libx264 -preset medium " + "-x264-params " + params + " -f h264 " + file;
        if (std::system(command.c_str()) != 0) return "";
    }
    return file;
}

// Non-reference B pictures (no pyramid), `bFrames` of them between reference pictures.
std::string StreamFile(int frames, int bFrames) {
    return EncodedFile(
        "1080p_b" + std::to_string(bFrames) + "_" + std::to_string(frames), "testsrc2=size=1920x1080:rate=25",
        frames,
        "cabac=0:bframes=" + std::to_string(bFrames) + ":b-adapt=0:b-pyramid=none:ref=3:bitrate=6000");
}

// The encoder's B pyramids (reference B pictures whose marking commands end older references), CABAC or
// CAVLC, in frames or MBAFF frames.
std::string PyramidFile(int frames, const std::string& params) {
    std::string name = params;
    std::replace(name.begin(), name.end(), ':', '_');
    std::replace(name.begin(), name.end(), '=', '-');
    return EncodedFile("1080p_pyramid_" + name + "_" + std::to_string(frames),
                       "testsrc2=size=1920x1080:rate=25", frames,
                       params + ":bframes=3:b-pyramid=normal:ref=3:bitrate=6000");
}

// One stream that both paths of ours decode, encoded when a benchmark first needs it (a filtered run encodes
// only the streams it decodes).
class Stream {
  public:
    Stream(const char* name, std::function<std::string()> encode) : name_(name), encode_(std::move(encode)) {}
    const char* Name() const { return name_; }
    bool Made() const { return made_; }
    const std::string& File() {
        if (!made_) file_ = encode_();
        made_ = true;
        return file_;
    }

  private:
    const char* name_;
    std::function<std::string()> encode_;
    std::string file_;
    bool made_ = false;
};

std::deque<Stream>& Streams() {
    static std::deque<Stream> streams;  // stable addresses: the benchmarks keep pointers
    return streams;
}

void Register(const std::string& label, uint32_t flags, Stream& stream, int peerThreads) {
    const auto clock = peerThreads > 1 ? peerbench::CpuClock::Process : peerbench::CpuClock::Thread;
    const std::string peer = "libavcodec_t" + std::to_string(peerThreads);
    Stream* source = &stream;
    peerbench::Register(label, peer, {clock},
                        [=] { return h264bench::Sides(source->File(), kFrames, flags, peerThreads); });
}

void RegisterBoth(const char* name, std::function<std::string()> encode) {
    Stream& stream = Streams().emplace_back(name, std::move(encode));
    Register(std::string("workers_") + name, kWorkers, stream, 2);
    Register(std::string("no_workers_") + name, kDecodeOneAccessUnit, stream, 1);
}

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct ThreadTimes {
    double caller = 0, others = 0;  // CPU seconds of the caller's thread and of the other threads
    PictureWorkers::Counters counters;
    int32_t pairs = 0;
    H264Decoder::PairTimes pairTimes;
};

ThreadTimes DecodeOnce(const std::vector<std::vector<uint8_t>>& units, uint32_t flags) {
    const double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    CH264Mgr mgr;
    VideoDecConfig config;
    config.flags = flags;
    mgr.Configure(&config);
    for (const auto& unit : units) {
        VideoDecInput input;
        input.data = unit.data();
        input.size = static_cast<int32_t>(unit.size());
        VideoDecOutput output;
        mgr.Decode(&input, &output);
    }
    ThreadTimes times;
    if (const H264Decoder* inner = mgr.InnerDecoder()) {
        times.counters = inner->WorkerCounters();
        times.pairs = inner->PipelinedPairs();
        times.pairTimes = inner->PipelinedPairTimes();
    }
    times.caller = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    times.others = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - times.caller;
    return times;
}

// CPU time per thread, median of a few runs of each path, interleaved: the path without workers against the
// busiest thread of the worker path, and how long the caller waited for the other worker; then what the
// pipelined pairs' dependency cost: the waits of the pictures after the reference for its rows, and the time
// each pair dispatched alone ran on after the reference ended, while its worker had at most the later
// picture's filtering.
void PrintThreadTimes() {
    constexpr int kRuns = 5;
    std::printf("\nCPU time per thread (median of %d), worker path against the path without workers\n",
                kRuns);
    for (Stream& stream : Streams()) {
        if (!stream.Made() || stream.File().empty()) continue;
        std::ifstream in(stream.File(), std::ios::binary);
        const auto units = h264_test::SplitAccessUnits({std::istreambuf_iterator<char>(in), {}});
        std::vector<double> plain, caller, others, wait, bound, rowWaits, afterReference;
        PictureWorkers::Counters counters;
        int32_t pairs = 0;
        for (int run = 0; run < kRuns; ++run) {
            const ThreadTimes without = DecodeOnce(units, kDecodeOneAccessUnit);
            const ThreadTimes with = DecodeOnce(units, kWorkers);
            plain.push_back(without.caller);
            caller.push_back(with.caller);
            others.push_back(with.others);
            wait.push_back(std::chrono::duration<double>(with.counters.callerWait).count());
            bound.push_back(without.caller / std::max(with.caller, with.others));
            rowWaits.push_back(std::chrono::duration<double>(with.pairTimes.rowWaits).count());
            afterReference.push_back(std::chrono::duration<double>(with.pairTimes.afterReference).count());
            counters = with.counters;
            pairs = with.pairs;
        }
        const auto median = [](std::vector<double> v) { return benchstats::Percentile(v, 0.5); };
        std::printf(
            "%-22s without %.0f ms | caller %.0f ms, worker %.0f ms: bound x%.2f | caller waited %.0f ms in "
            "%lld "
            "of %lld dispatches\n",
            stream.Name(), 1e3 * median(plain), 1e3 * median(caller), 1e3 * median(others), median(bound),
            1e3 * median(wait), static_cast<long long>(counters.waits),
            static_cast<long long>(counters.dispatches));
        std::printf(
            "%-22s %d pipelined pairs: the pictures after the reference held up %.0f ms by its rows, the "
            "pairs dispatched alone ran on %.0f ms after their references ended\n",
            "", pairs, 1e3 * median(rowWaits), 1e3 * median(afterReference));
    }
}

// Moves the calling thread between the first two processors it may run on, and back to all of them when done.
class ProcessorSwitch {
  public:
    ProcessorSwitch() {
        CPU_ZERO(&allowed_);
        if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE && count_ < 2; ++cpu)
            if (CPU_ISSET(cpu, &allowed_)) processors_[count_++] = cpu;
    }
    ~ProcessorSwitch() { sched_setaffinity(0, sizeof allowed_, &allowed_); }
    ProcessorSwitch(const ProcessorSwitch&) = delete;
    ProcessorSwitch& operator=(const ProcessorSwitch&) = delete;

    bool Usable() const { return count_ == 2; }
    void MoveTo(size_t which) const {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processors_[which % 2], &one);
        sched_setaffinity(0, sizeof one, &one);
    }

  private:
    cpu_set_t allowed_;
    std::array<int, 2> processors_{};
    int count_ = 0;
};

// The wall time of a piece of work and the processor time of all the process's threads during it.
struct Spent {
    double wall = 0, processor = 0;
};

Spent Measure(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processorStart};
}

// How many times faster in wall time the worker path is than the path without workers, beside the most two
// threads give on this machine: two decoders without workers at once, each on its own thread and its own
// copy of the stream (no waits, no shared pictures), against one. The three run in every round, in an order
// that turns round by round, and each ratio is taken within its round: the machine's speed drifts between
// rounds by more than the workers gain or lose. Then the time the path without workers takes when its thread
// changes processor before every access unit, over its time in place; and the processor time the worker path
// takes over the path without workers, as both run and with each confined to the same one processor: the
// first bounds its speed-up (two threads at most halve the time), the second is the worker path's own extra
// work (the processors of a virtual machine may differ in speed, so only one processor compares alike).
void PrintScaling() {
    constexpr int kRounds = 15;
    std::printf(
        "\nWall speed-up per round (median, p90 of %d rounds): two workers over none, and two decoders "
        "without workers at once over one (the ceiling); the time of the path without workers moved to the "
        "other of two processors before every access unit, over its time in place\n",
        kRounds);
    std::printf(
        "then the processor time of the worker path over that of the path without workers, as both run and "
        "with each confined to the same one processor\n");
    const bool canMove = ProcessorSwitch().Usable();
    for (Stream& stream : Streams()) {
        if (!stream.Made() || stream.File().empty()) continue;
        std::ifstream in(stream.File(), std::ios::binary);
        const auto units = h264_test::SplitAccessUnits({std::istreambuf_iterator<char>(in), {}});
        const auto plain = [&] { h264bench::Decode(units, kFrames, kDecodeOneAccessUnit); };
        const auto workers = [&] { h264bench::Decode(units, kFrames, kWorkers); };
        const auto twoAtOnce = [&] {
            std::thread other(plain);
            plain();
            other.join();
        };
        // A decode on a thread of its own (so that the benchmark's thread keeps its processors), on the first
        // of two processors, and moved to the other before every access unit when asked. The decoder's thread
        // takes the processors of the thread that starts it.
        const auto onProcessor = [&units](uint32_t flags, bool moveEveryUnit) {
            return [&units, flags, moveEveryUnit] {
                std::thread decoding([&units, flags, moveEveryUnit] {
                    const ProcessorSwitch processors;
                    processors.MoveTo(0);
                    std::function<void(size_t)> beforeUnit;
                    if (moveEveryUnit) beforeUnit = [&processors](size_t unit) { processors.MoveTo(unit); };
                    h264bench::Decode(units, kFrames, flags, beforeUnit);
                });
                decoding.join();
            };
        };
        const auto moved = onProcessor(kDecodeOneAccessUnit, true);
        std::vector<double> speedUp, ceiling, share, moving, processorTime, processorTimeConfined;
        for (int round = 0; round <= kRounds; ++round) {
            Spent one, two, withWorkers, switching, oneConfined, workersConfined;
            if (round % 2 == 0) {
                one = Measure(plain);
                withWorkers = Measure(workers);
                two = Measure(twoAtOnce);
                if (canMove) {
                    switching = Measure(moved);
                    oneConfined = Measure(onProcessor(kDecodeOneAccessUnit, false));
                    workersConfined = Measure(onProcessor(kWorkers, false));
                }
            } else {
                if (canMove) {
                    workersConfined = Measure(onProcessor(kWorkers, false));
                    oneConfined = Measure(onProcessor(kDecodeOneAccessUnit, false));
                    switching = Measure(moved);
                }
                two = Measure(twoAtOnce);
                withWorkers = Measure(workers);
                one = Measure(plain);
            }
            if (round == 0) continue;  // warms the caches and the allocator
            speedUp.push_back(one.wall / withWorkers.wall);
            ceiling.push_back(2 * one.wall / two.wall);
            share.push_back(speedUp.back() / ceiling.back());
            processorTime.push_back(withWorkers.processor / one.processor);
            if (canMove) {
                moving.push_back(switching.wall / one.wall);
                processorTimeConfined.push_back(workersConfined.processor / oneConfined.processor);
            }
        }
        // The p90 of a speed-up is its slower end: the 10th percentile of the ratios.
        const auto at = [](const std::vector<double>& v, double p) { return benchstats::Percentile(v, p); };
        std::printf(
            "%-22s workers x%.2f (p90 x%.2f) | ceiling x%.2f (p90 x%.2f) | workers / ceiling %.2f (p90 "
            "%.2f)",
            stream.Name(), at(speedUp, 0.5), at(speedUp, 0.1), at(ceiling, 0.5), at(ceiling, 0.1),
            at(share, 0.5), at(share, 0.1));
        if (canMove) {
            std::printf(" | no workers moved every picture x%.2f the time (p90 x%.2f)", at(moving, 0.5),
                        at(moving, 0.9));
        } else {
            std::printf(" | no workers moved: fewer than two processors to move between");
        }
        std::printf("\n%-22s workers' processor time x%.2f (p90 x%.2f)", "", at(processorTime, 0.5),
                    at(processorTime, 0.9));
        if (canMove) {
            std::printf(", both confined to one processor x%.2f (p90 x%.2f)", at(processorTimeConfined, 0.5),
                        at(processorTimeConfined, 0.9));
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterBoth("1080p", [] { return StreamFile(kFrames, 3); });
    RegisterBoth("1080p_b2", [] { return StreamFile(kFrames, 2); });
    RegisterBoth("1080p_pyramid_cabac", [] { return PyramidFile(kFrames, "cabac=1"); });
    RegisterBoth("1080p_pyramid_cavlc", [] { return PyramidFile(kFrames, "cabac=0"); });
    RegisterBoth("1080p_pyramid_b3", [] { return PyramidFile(kFrames, "cabac=1:b-adapt=0"); });
    RegisterBoth("1080p_pyramid_mbaff", [] { return PyramidFile(kFrames, "cabac=1:interlaced=1:tff=1"); });
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "\n%d pictures of 1920x1080 (CAVLC with 3 or 2 B pictures between references; B pyramids in CABAC, "
        "CAVLC and MBAFF); workers against libavcodec with two frame threads (process CPU), no workers "
        "against one thread (thread CPU)\n",
        kFrames);
    peerbench::PrintResults();
    PrintScaling();
    PrintThreadTimes();
    benchmark::Shutdown();
    return 0;
}
