// Plays a 1920x1080 H.264 clip with AAC sound through the FFmpeg player to the silent sound device, as the
// play pane does, from the item's creation and Open() to Close(); beside it, in the same process and
// interleaved round by round, libavformat and libavcodec open the same clip and decode every picture (one
// thread) and all the sound into memory, as `ffmpeg -threads 1 -f null` would. Compared in the whole
// process's CPU time; the player also reports its late pictures and the A/V drift. Wall time is not
// compared: the player plays in real time. VISTRELLE_BENCH_CLIP_SECONDS sets the clip length (60),
// VISTRELLE_BENCH_REPETITIONS the rounds (3).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/LibavcodecDecoder.h"
#include "bench/PeerRounds.h"
#include "bench/TempFolder.h"
#include "playback/VideoItem.h"
#include "playback/VideoPlayer.h"
#include "playback/VideoSource.h"

namespace {

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

const std::string& ClipPath() {
    static bench::TempFolder folder("playback");
    static const std::string path = [] {
        const std::string clip = folder.Path() + "/hd.mp4";
        const std::string seconds = std::to_string(EnvInt("VISTRELLE_BENCH_CLIP_SECONDS", 60));
        const std::string command =
            "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=" + seconds +
            " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + seconds +
            " -ac 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac '" + clip + "'";
        if (std::system(command.c_str()) != 0) return std::string();
        return clip;
    }();
    return path;
}

// The player's whole life on the clip; its playback figures of the last run.
struct PlayerRun {
    PlaybackStats stats;

    std::string operator()(const std::string& clip) {
        CVideoItem item(clip.c_str());
        CVideoPlayer player(nullptr, nullptr, &item);
        player.UseSilentSound(true);
        player.Open(0);
        if (!player.Start(true)) return "the player did not start";
        while (!item.Source()->EndReached())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stats = player.Stats();
        player.Close(false);
        return "";
    }
};

struct FormatClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};

// libavformat opening the clip and libavcodec decoding every packet of its video (one thread) and sound.
std::string LibavDecodeClip(const std::string& clip) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, clip.c_str(), nullptr, nullptr) < 0) return "libavformat did not open";
    const std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return "libavformat found no streams";
    std::vector<libavpeer::Context> decoders(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        decoders[i] = libavpeer::OpenDecoder(parameters->codec_id, 1, {}, parameters);
        if (!decoders[i]) return "libavcodec did not open a decoder";
    }
    const libavpeer::Packet packet(av_packet_alloc());
    const libavpeer::Frame frame(av_frame_alloc());
    if (!packet || !frame) return "out of memory";
    long long received = 0;
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        AVCodecContext* decoder = decoders[static_cast<size_t>(packet->stream_index)].get();
        const bool decoded =
            !decoder || libavpeer::SendAndReceive(decoder, packet.get(), frame.get(), received);
        av_packet_unref(packet.get());
        if (!decoded) return "libavcodec failed on the clip";
    }
    for (const auto& decoder : decoders)
        if (decoder && !libavpeer::SendAndReceive(decoder.get(), nullptr, frame.get(), received))
            return "libavcodec failed on the clip";
    return received > 0 ? "" : "libavcodec decoded nothing";
}

peerbench::Sides Sides(const std::shared_ptr<PlayerRun>& player) {
    const std::string& clip = ClipPath();
    if (clip.empty()) return {{}, {}, "ffmpeg could not make the clip"};
    return {[player, clip] { return (*player)(clip); }, [clip] { return LibavDecodeClip(clip); }, ""};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto player = std::make_shared<PlayerRun>();
    const peerbench::Plan plan{peerbench::CpuClock::Process, EnvInt("VISTRELLE_BENCH_REPETITIONS", 3), false,
                               false};
    peerbench::Register("playback_1080p_silent_device", "libavcodec_t1", plan,
                        [player] { return Sides(player); });
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nthe whole process's CPU time per round, the player from Open() to Close()\n");
    peerbench::PrintResults();
    const PlaybackStats& stats = player->stats;
    std::printf("last round: %d pictures shown, %d late, drift max %.1f ms mean %.1f ms\n",
                static_cast<int>(stats.framesShown), static_cast<int>(stats.framesLate),
                stats.maxDrift * 1000, stats.meanAbsDrift * 1000);
    benchmark::Shutdown();
    return 0;
}
