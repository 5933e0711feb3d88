// Decoding a 5.1 AC-3 stream and a stereo MP2 stream (60 s each, made by ffmpeg) with our decoders, against
// libavcodec's decoders with one thread in the same process, the two interleaved round by round. Both read
// the same stream from memory and find its frames themselves (libavcodec through its parser); both give
// stereo into memory (ours 16-bit pairs into one reused buffer; libavcodec's AC-3 decoder downmixes to
// stereo itself, as ours does, and leaves its native sample format). Both run on the calling thread alone:
// their CPU time is that thread's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LibavcodecDecoder.h"
#include "PeerRounds.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "playback/audio/AudioDecoder.h"

namespace {

constexpr double kSeconds = 60;

struct Stream {
    const char* name;
    int type;
    AVCodecID peerCodec;
    const char* pan;  // the channel layout made from noise and a tone
    const char* codec;
};
const Stream kStreams[] = {
    {"ac3_5.1_448k", AudioDecoder::kTypeAc3, AV_CODEC_ID_AC3,
     "pan=5.1|c0=c0|c1=0.8*c0|c2=0.6*c0|c3=0.4*c0|c4=0.3*c0|c5=0.2*c0", "-c:a ac3 -b:a 448k -f ac3"},
    {"mp2_stereo_192k", AudioDecoder::kTypeMpegAudio, AV_CODEC_ID_MP2, "pan=stereo|c0=c0|c1=0.5*c0",
     "-c:a mp2 -b:a 192k -f mp2"},
};

bench::TempFolder& Folder() {
    static bench::TempFolder folder("audiobench");
    return folder;
}

std::string StreamFile(const Stream& s, double seconds) {
    const std::string file = Folder().Path() + "/" + s.name + "_" + std::to_string(seconds) + ".bin";
    if (!std::ifstream(file)) {
        const std::string d = std::to_string(seconds);
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i 'anoisesrc=d=" + d +
                                    ":a=0.1:r=48000' -f lavfi -i 'sine=f=440:sample_rate=48000:d=" + d +
                                    "' -filter_complex '[0][1]amix=inputs=2," + s.pan + "' " + s.codec + " " +
                                    file;
        if (std::system(command.c_str()) != 0) return "";
    }
    return file;
}

// Stereo samples (per channel) ours gives for the whole stream.
long long Ours(const Stream& s, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    AudioDecoder record;
    AudioDecoder::Create(s.type, record);
    long long total = 0;
    // Payload-sized pieces, as the stream reader hands them over; the output is reused like a null sink.
    for (size_t pos = 0; pos < bytes.size(); pos += 2048) {
        const size_t n = std::min<size_t>(2048, bytes.size() - pos);
        total +=
            AudioDecoder::Decode(bytes.data() + pos, n, static_cast<int>(out.size()), record, out.data());
    }
    return total / 4;
}

peerbench::Sides Sides(const Stream& s) {
    const std::string file = StreamFile(s, kSeconds);
    if (file.empty()) return {{}, {}, "ffmpeg could not make the stream"};
    std::ifstream in(file, std::ios::binary);
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                    std::istreambuf_iterator<char>());
    const auto out = std::make_shared<std::vector<uint8_t>>(1 << 16);
    const libavpeer::Options options =
        s.peerCodec == AV_CODEC_ID_AC3 ? libavpeer::Options{{"downmix", "stereo"}} : libavpeer::Options{};
    // Both must give (nearly) the whole minute at 48 kHz: a frame's worth of difference at the ends.
    const auto whole = [](long long samples) { return samples > (kSeconds - 0.1) * 48000; };
    return {
        [=]() -> std::string { return whole(Ours(s, *bytes, *out)) ? "" : "ours did not decode the stream"; },
        [=]() -> std::string {
            return whole(libavpeer::DecodeStream(s.peerCodec, 1, *bytes, options))
                       ? ""
                       : "libavcodec did not decode the stream";
        },
        ""};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Stream& s : kStreams)
        peerbench::Register(s.name, "libavcodec_t1", {}, [&s] { return Sides(s); });
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%.0f s per stream, decoded to stereo; libavcodec with one thread, per round\n", kSeconds);
    peerbench::PrintResults();
    benchmark::Shutdown();
    return 0;
}
