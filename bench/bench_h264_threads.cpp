// The decoder's worker path (two picture workers: the caller's thread and one more) on 1920x1080 CAVLC
// streams of x264 with B pictures, against libavcodec's decoder with two frame threads in the same process on
// the same access units, the two interleaved round by round; the path without workers against libavcodec
// with one thread for reference. Three B pictures between reference pictures pair up among themselves; with
// two, each reference picture is decoded beside a B picture. With threads, CPU time is the whole process's
// and wall time is what the worker path is for.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "H264DecodeRun.h"
#include "PeerRounds.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "h264/front/VideoDecoder.h"

namespace {

constexpr int kFrames = 60;
constexpr uint32_t kWorkers = kDecodeOneAccessUnit | kDecodeWorkerThreads;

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

void Register(const char* label, uint32_t flags, int bFrames, int peerThreads) {
    const auto clock = peerThreads > 1 ? peerbench::CpuClock::Process : peerbench::CpuClock::Thread;
    const std::string peer = "libavcodec_t" + std::to_string(peerThreads);
    peerbench::Register(label, peer, {clock}, [=] {
        return h264bench::Sides(StreamFile(kFrames, bFrames), kFrames, flags, peerThreads);
    });
}

// How many times faster in wall time our worker path is than our path without workers on the same stream.
void PrintSpeedUp(const char* label, const std::string& with, const std::string& without) {
    const peerbench::Comparison* a = nullptr;
    const peerbench::Comparison* b = nullptr;
    for (const auto& c : peerbench::Results()) {
        if (c.label == with) a = &c;
        if (c.label == without) b = &c;
    }
    if (!a || !b) return;
    const auto at = [](const std::vector<double>& v, double p) { return benchstats::Percentile(v, p); };
    std::printf("%-30s wall median %.2f p90 %.2f\n", label, at(b->wall.ours, 0.5) / at(a->wall.ours, 0.5),
                at(b->wall.ours, 0.9) / at(a->wall.ours, 0.9));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register("workers_1080p", kWorkers, 3, 2);
    Register("no_workers_1080p", kDecodeOneAccessUnit, 3, 1);
    Register("workers_1080p_b2", kWorkers, 2, 2);
    Register("no_workers_1080p_b2", kDecodeOneAccessUnit, 2, 1);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "\n%d pictures of 1920x1080 (CAVLC, 3 or 2 B pictures between references); workers against "
        "libavcodec with two frame threads (process CPU), no workers against one thread (thread CPU)\n",
        kFrames);
    peerbench::PrintResults();
    PrintSpeedUp("workers_speed_up", "workers_1080p", "no_workers_1080p");
    PrintSpeedUp("b2_workers_speed_up", "workers_1080p_b2", "no_workers_1080p_b2");
    benchmark::Shutdown();
    return 0;
}
