// Decoding a 5.1 AC-3 stream and a stereo MP2 stream (60 s each, made by ffmpeg) with our decoders, against
// ffmpeg decoding the same files with one thread to a null output in the same run. ffmpeg runs as a process:
// its start-up, measured on a one-frame file of the same kind, is subtracted before the ratio ours / ffmpeg.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FfmpegBaseline.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "playback/audio/AudioDecoder.h"

namespace {

struct Stream {
    const char* name;
    int type;
    const char* pan;  // the channel layout made from noise and a tone
    const char* codec;
};
const Stream kStreams[] = {
    {"ac3_5.1_448k", AudioDecoder::kTypeAc3,
     "pan=5.1|c0=c0|c1=0.8*c0|c2=0.6*c0|c3=0.4*c0|c4=0.3*c0|c5=0.2*c0", "-c:a ac3 -b:a 448k -f ac3"},
    {"mp2_stereo_192k", AudioDecoder::kTypeMpegAudio, "pan=stereo|c0=c0|c1=0.5*c0",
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

void Ours(benchmark::State& state, const Stream& s) {
    const std::string file = StreamFile(s, 60);
    if (file.empty()) return state.SkipWithError("ffmpeg could not make the stream");
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> out(1 << 16);
    for (auto _ : state) {
        AudioDecoder record;
        AudioDecoder::Create(s.type, record);
        long long total = 0;
        // Payload-sized pieces, as the stream reader hands them over; the output is reused like a null sink.
        for (size_t pos = 0; pos < bytes.size(); pos += 2048) {
            const size_t n = std::min<size_t>(2048, bytes.size() - pos);
            total +=
                AudioDecoder::Decode(bytes.data() + pos, n, static_cast<int>(out.size()), record, out.data());
        }
        benchmark::DoNotOptimize(total);
        if (total == 0) return state.SkipWithError("nothing decoded");
    }
}

void Ffmpeg(benchmark::State& state, const Stream& s, double seconds) {
    const std::string file = StreamFile(s, seconds);
    if (file.empty()) return state.SkipWithError("ffmpeg could not make the stream");
    ffmpegbaseline::DecodeToNull(state, file);
}

void Register() {
    for (const Stream& s : kStreams) {
        ffmpegbaseline::Register(std::string("Ours_") + s.name, Ours, s);
        ffmpegbaseline::Register(std::string("Ffmpeg_") + s.name, Ffmpeg, s, 60.0);
        ffmpegbaseline::Register(std::string("FfmpegStartUp_") + s.name, Ffmpeg, s, 0.05);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n60 s per stream; ffmpeg -threads 1 to null, its start-up on a 50 ms file subtracted\n");
    for (const Stream& s : kStreams)
        ffmpegbaseline::PrintRatio(reporter, s.name);
    benchmark::Shutdown();
    return 0;
}
