// Decoding a 1920x1080 high-profile CABAC stream (x264: the 8x8 transform, B pyramid, several references,
// weighted prediction) on the decoder's path without workers, against libavcodec's decoder with one thread
// in the same process on the same access units, the two interleaved round by round. Both run on the calling
// thread alone: their CPU time is that thread's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "H264DecodeRun.h"
#include "PeerRounds.h"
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

// Fresh pages cost a fault each: the faults of a fresh decoder show beside its CPU time.
const peerbench::Plan kPlan{.reportFaults = true};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    peerbench::Register(kName, "libavcodec_t1", kPlan, [] {
        return h264bench::Sides(StreamFile(kFrames), kFrames, kDecodeOneAccessUnit, 1);
    });
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%d pictures; ours without workers, libavcodec with one thread, per round\n", kFrames);
    peerbench::PrintResults();
    benchmark::Shutdown();
    return 0;
}
