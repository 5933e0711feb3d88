// Decoding CAVLC streams of 1280x720 and 1920x1080 (x264 without CABAC, B pictures) and 1920x1080 MBAFF
// streams (CAVLC and CABAC) on the decoder's path without workers, against libavcodec's decoder with one
// thread in the same process on the same access units, the two interleaved round by round. Both run on the
// calling thread alone: their CPU time is that thread's.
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

struct Stream {
    const char* name;
    const char* size;
    const char* params;  // x264's
};
constexpr const char* kCavlc = "cabac=0:bframes=3:b-pyramid=normal:ref=3:bitrate=4000";
// MBAFF at 1920x1080: frame and field pairs, with CAVLC and with CABAC (4x4 transform).
const Stream kStreams[] = {
    {"720p", "1280x720", kCavlc},
    {"1080p", "1920x1080", kCavlc},
    {"1080i_mbaff", "1920x1080", "cabac=0:interlaced=1:tff=1:bframes=3:b-pyramid=normal:ref=3:bitrate=6000"},
    {"1080i_mbaff_cabac", "1920x1080",
     "cabac=1:8x8dct=0:interlaced=1:tff=1:bframes=3:b-pyramid=normal:ref=3:bitrate=6000"},
};

bench::TempFolder& Folder() {
    static bench::TempFolder folder("h264bench");
    return folder;
}

std::string StreamFile(const Stream& s, int frames) {
    const std::string file = Folder().Path() + "/" + s.name + "_" + std::to_string(frames) + ".264";
    if (!std::ifstream(file)) {
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::string(s.size) +
                                    ":rate=25 -frames:v " + std::to_string(frames) +
                                    " -pix_fmt yuv420p -c:v libx264 -preset medium -x264-params " + s.params +
                                    " -f h264 " + file;
        if (std::system(command.c_str()) != 0) return "";
    }
    return file;
}

// Fresh pages cost a fault each: the faults of a fresh decoder show beside its CPU time.
const peerbench::Plan kPlan{.reportFaults = true};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Stream& s : kStreams)
        peerbench::Register(s.name, "libavcodec_t1", kPlan, [&s] {
            return h264bench::Sides(StreamFile(s, kFrames), kFrames, kDecodeOneAccessUnit, 1);
        });
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%d pictures per stream; ours without workers, libavcodec with one thread, per round\n",
                kFrames);
    peerbench::PrintResults();
    benchmark::Shutdown();
    return 0;
}
