// Decoding a 720x576 MPEG-2 stream (progressive and interlaced, B pictures) with our MPEG-1/2 video decoder,
// against libavcodec's decoder with one thread in the same process, the two interleaved round by round.
// Both read the same elementary stream from memory and find its pictures themselves (libavcodec through
// its parser); both leave the pictures in their own stores, unconverted. Both run on the calling thread
// alone: their CPU time is that thread's. Our decoder runs at the SIMD level the machine detects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LibavcodecDecoder.h"
#include "PeerRounds.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "core/services/CpuLevel.h"
#include "playback/mpeg/MpegVideoDecoder.h"

namespace {

constexpr int kFrames = 250;

struct Stream {
    const char* name;
    const char* flags;
};
const Stream kStreams[] = {{"576p", ""}, {"576i", "-flags +ilme+ildct -top 1"}};

bench::TempFolder& Folder() {
    static bench::TempFolder folder("mpegvideobench");
    return folder;
}

std::string StreamFile(const Stream& s, int frames) {
    const std::string file = Folder().Path() + "/" + s.name + "_" + std::to_string(frames) + ".m2v";
    if (!std::ifstream(file)) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v " +
            std::to_string(frames) + " -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k " + "-bf 2 -g 12 " +
            s.flags + " -f mpeg2video " + file;
        if (std::system(command.c_str()) != 0) return "";
    }
    return file;
}

std::string Ours(const std::vector<std::uint8_t>& bytes) {
    mpeg::MemoryVideoInput input(bytes);
    mpeg::MpegVideoDecoder decoder;
    if (!decoder.Open(input)) return "the stream did not open";
    decoder.SetOutput(0, mpeg::MpegVideoDecoder::kOutputPlanar, 0);
    int pictures = 0;
    while (decoder.NextPicture(mpeg::MpegVideoDecoder::kAnyPicture, false)) {
        decoder.DecodePicture();
        ++pictures;
    }
    decoder.Close();
    return pictures == kFrames ? "" : "not every picture was decoded by ours";
}

peerbench::Sides Sides(const Stream& s) {
    const std::string file = StreamFile(s, kFrames);
    if (file.empty()) return {{}, {}, "ffmpeg could not make the stream"};
    std::ifstream in(file, std::ios::binary);
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                         std::istreambuf_iterator<char>());
    return {[=] { return Ours(*bytes); },
            [=]() -> std::string {
                return libavpeer::DecodeStream(AV_CODEC_ID_MPEG2VIDEO, 1, *bytes) == kFrames
                           ? ""
                           : "not every picture was decoded by libavcodec";
            },
            ""};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Stream& s : kStreams)
        peerbench::Register(s.name, "libavcodec_t1", {}, [&s] { return Sides(s); });
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%d pictures per stream at SIMD level %d; libavcodec with one thread, per round\n", kFrames,
                CachedCpuSimdLevel());
    peerbench::PrintResults();
    benchmark::Shutdown();
    return 0;
}
