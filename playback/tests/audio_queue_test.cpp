// The packet queue's rules and the audio output's decoded sound against ffmpeg's own decode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "playback/AudioOutput.h"
#include "playback/DemuxWorker.h"
#include "playback/PacketQueue.h"
#include "playback/VideoSource.h"
#include "playback/tests/clips.h"

extern "C" {
#include <libavcodec/packet.h>
}

using playback_test::Clip;

namespace {

// Feeds hand-made libavcodec packets to a packet queue and checks its return codes, counts and
// order, then checks a whole decoding chain against ffmpeg. In the queue tests the caller still
// owns its packet after Put and frees it itself. The decoding test opens a source, starts playback
// and then the audio output, and pulls PCM on the test's own thread until the end is reported.
// That PCM is compared sample by sample with what ffmpeg prints.
AVPacket* MakePacket(int stream, int64_t pts, int size) {
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, size);
    packet->stream_index = stream;
    packet->pts = packet->dts = pts;
    return packet;
}

TEST(AudioQueue, DedupeDropsPacketsThatDoNotAdvance) {
    CPacketQueue queue;
    // The rows share one queue, so order matters: stream 0 at 900 must be kept although stream 1
    // has already reached 1000.
    for (auto [stream, pts, kept] :
         {std::tuple{1, 1000, true}, std::tuple{1, 900, false}, std::tuple{1, 1000, false},
          std::tuple{0, 900, true}, std::tuple{1, 1100, true}}) {
        AVPacket* packet = MakePacket(stream, pts, 10);
        const int before = queue.Count();
        // A dropped packet also returns 0, so only the change in Count tells it from a kept one.
        EXPECT_EQ(queue.Put(packet, true), 0);
        EXPECT_EQ(queue.Count() - before, kept ? 1 : 0) << "stream " << stream << " pts " << pts;
        av_packet_free(&packet);
    }
    // Three kept packets of 10 bytes; the two dropped ones must add nothing.
    EXPECT_EQ(queue.Bytes(), 30);
    EXPECT_EQ(queue.Put(nullptr, false), -1);
}

TEST(AudioQueue, AbortedQueueGivesNothingAndFlushMarkerTravels) {
    CPacketQueue queue;
    AVPacket* packet = MakePacket(0, 5, 8);
    queue.Put(packet, false);
    queue.Put(FlushPacket(), false);
    AVPacket* out = av_packet_alloc();
    queue.Abort();
    EXPECT_EQ(queue.Get(true, out), -1) << "aborted even with packets queued";
    queue.ClearAbort();
    // Both entries still come out in order, so Abort blocks reading but discards nothing.
    ASSERT_EQ(queue.Get(false, out), 1);
    EXPECT_EQ(out->pts, 5);
    EXPECT_EQ(out->size, 8);
    av_packet_unref(out);
    ASSERT_EQ(queue.Get(false, out), 1);
    EXPECT_TRUE(IsFlushPacket(out));
    EXPECT_EQ(queue.Get(false, out), 0);
    EXPECT_EQ(queue.Get(false, nullptr), -1);
    EXPECT_EQ(queue.Bytes(), 0);
    av_packet_free(&packet);
    av_packet_free(&out);
}

TEST(AudioQueueThreads, WaitingConsumerIsWokenByAPacket) {
    CPacketQueue queue;
    AVPacket* out = av_packet_alloc();
    int got = 0;
    std::thread consumer([&] {
        // A blocking Get may return without a packet, so it is retried, at most 200 times.
        for (int i = 0; i < 200 && got != 1; ++i)
            got = queue.Get(true, out);
    });
    AVPacket* packet = MakePacket(0, 7, 4);
    queue.Put(packet, false);
    // The join must come before got and out are read here, since the consumer writes both.
    consumer.join();
    EXPECT_EQ(got, 1);
    EXPECT_EQ(out->pts, 7);
    av_packet_free(&packet);
    av_packet_free(&out);
}

// All the sound of a clip as the audio output decodes it (16-bit, at most two channels).
std::string DecodeAll(const std::string& path, int* writeSize) {
    // Declared before the audio output, which holds its address, so it is destroyed after it.
    CVideoSource source;
    EXPECT_TRUE(source.Open(path, false));
    EXPECT_TRUE(source.StartPlayback());
    CAudioOutput audio(
        &source, [] { return 1; }, CSoundDevice::Output::Silent);  // the thread idles
    EXPECT_TRUE(audio.Start());
    *writeSize = audio.WriteSize();
    std::string pcm;
    // Waits are counted over the whole clip, not per gap: 2000 sleeps of 2 ms allow about 4
    // seconds, after which the sound gathered so far is returned.
    for (int idle = 0; idle < 2000;) {
        const int got = audio.DecodeAudio();
        if (got == -1) break;
        if (got == -2) {
            ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pcm.append(reinterpret_cast<const char*>(audio.OutputData()), static_cast<size_t>(audio.Available()));
        audio.Consume(audio.Available());
    }
    audio.Stop();
    return pcm;
}

struct PcmCase {
    const char* clip;
    // Expected WriteSize; 2048 also makes the test ask ffmpeg for one channel instead of two.
    int writeSize;
};

class AudioDecodeThreads : public testing::TestWithParam<PcmCase> {};

// Same samples as ffmpeg decoding to signed 16-bit (stereo downmix of 5.1 included).
TEST_P(AudioDecodeThreads, MatchesFfmpegS16) {
    const std::string path = Clip(GetParam().clip);
    int writeSize = 0;
    const std::string ours = DecodeAll(path, &writeSize);
    EXPECT_EQ(writeSize, GetParam().writeSize);
    const auto theirs =
        test_support::RunCommand("ffmpeg -v error -nostdin -i " + test_support::Quote(path) + " -vn -ac " +
                                 (GetParam().writeSize == 2048 ? "1" : "2") + " -f s16le -");
    ASSERT_TRUE(theirs.Ok()) << theirs.errors;
    // Must stop the test on a mismatch, because the loop below indexes both buffers by our size.
    ASSERT_EQ(ours.size(), theirs.output.size());
    int worst = 0;
    for (size_t i = 0; i + 1 < ours.size(); i += 2) {
        int16_t a = 0, b = 0;
        std::memcpy(&a, ours.data() + i, 2);
        std::memcpy(&b, theirs.output.data() + i, 2);
        // The difference is taken as int, so even 32767 - (-32768) = 65535 does not overflow.
        worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Clips, AudioDecodeThreads,
                         testing::Values(PcmCase{"h264_aac.mp4", 4096}, PcmCase{"mpeg2_ac3.ts", 4096},
                                         PcmCase{"vp8_pcm.mkv", 4096}, PcmCase{"mpeg4_mp3.avi", 2048}),
                         [](const auto& info) { return playback_test::ClipTestName(info.param.clip); });

}  // namespace
