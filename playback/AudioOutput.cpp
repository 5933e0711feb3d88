/*
 * Turns queued audio packets into 16-bit sound for the device and derives a playback time from how
 * much of that sound is still unheard. The thread's loop gathers one segment at a time: buffered
 * bytes are copied out first, and when they run short a packet is decoded and resampled into the
 * same buffer. That buffer, the clock and the drop mark are shared with other threads under
 * decodeLock, while requests that concern the device travel through atomics and are carried out by
 * the loop. Start has to succeed before anything plays, and Stop joins the thread.
 */
#include "playback/AudioOutput.h"

#include <algorithm>
#include <cstring>

#include "playback/DemuxWorker.h"
#include "playback/PacketQueue.h"
#include "playback/VideoSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {
constexpr auto kStep = std::chrono::milliseconds(10);
}  // namespace

CAudioOutput::CAudioOutput(CVideoSource* sourceIn, std::function<int()> state,
                           CSoundDevice::Output outputKind)
    : source(sourceIn), playerState(std::move(state)), deviceOutput(outputKind) {}

CAudioOutput::~CAudioOutput() {
    // The thread has to be gone before the converter is freed, because Convert uses it from Run.
    Stop();
    swr_free(&converter);
}

bool CAudioOutput::Start() {
    // A thread whose Run has already returned is still joinable, so after that a restart needs
    // Stop first.
    if (thread.joinable()) return true;
    if (!source || !source->AudioCodec() || !source->Demuxer()) return false;
    const AVCodecContext* codec = source->AudioCodec();
    sampleRate = codec->sample_rate;
    outChannels = std::min(codec->ch_layout.nb_channels, CVideoSource::kMaxPlaybackChannels);
    if (sampleRate <= 0 || outChannels <= 0) return false;
    // Rounding down to a multiple of 16 keeps whole sample frames of 2 (mono) or 4 (stereo) bytes
    // in a segment: 17650 becomes 17648.
    writeSize = CSoundDevice::SegmentSize(sampleRate, 16, 0, outChannels) / 16 * 16;
    queue = source->Demuxer()->AudioQueue();
    if (!queue) return false;
    // CDemuxWorker::Stop leaves its queues aborted, so the mark is cleared before the new thread
    // reads from this one.
    queue->ClearAbort();
    frame.reset(av_frame_alloc());
    pending.reset(av_packet_alloc());
    if (!frame || !pending) return false;
    // True means that `pending` holds nothing left to send, so the first DecodeAudio fetches a
    // packet.
    pendingSent = true;
    {
        std::lock_guard guard(decodeLock);
        clock = 0.0;
        output.clear();
        consumed = 0;
    }
    released.store(false);
    ready.store(false);
    quit.store(false);
    sound = std::make_unique<CSoundDevice>(deviceOutput);
    thread = std::thread([this] { Run(); });
    return true;
}

bool CAudioOutput::WaitReady(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The flag is tested before the time, so even a zero limit succeeds when the device is already
    // there.
    while (!ready.load()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void CAudioOutput::Run() {
    if (!sound->Create(sampleRate, 16, 0, outChannels)) {
        ready.store(true);  // the player need not wait: it plays without sound
        return;
    }
    sound->SetVolume(volume.load());
    ready.store(true);
    std::vector<uint8_t> segment(static_cast<size_t>(writeSize));
    while (!quit.load() && playerState() != 2) {
        // The exchange takes each request once. Reset only raises the flag, so stopping and
        // clearing the device for a seek stays on this thread, and the zeroed count keeps GetClock
        // from counting discarded segments as unheard.
        if (resetWanted.exchange(false)) {
            sound->Stop();
            sound->Clear();
            segmentsWritten.store(0);
        }
        if (playerState() == 1) {
            // The device stops before `active` falls, because Pause(true) waits for that flag and
            // may return as soon as it is false.
            if (sound->IsPlaying()) sound->Stop();
            segmentsWritten.store(0);
            active.store(false);
            std::this_thread::sleep_for(kStep);
            continue;
        }
        active.store(true);
        if (source->EndReached()) {
            if (sound->IsPlaying()) sound->Stop();
            segmentsWritten.store(0);
            std::this_thread::sleep_for(kStep);
            continue;
        }
        if (!FillSegment(segment.data())) {
            // A queue that is only empty for the moment leaves the device playing what it already
            // has; it is stopped here only when no more packets can come.
            if (HasEnded() && sound->IsPlaying()) {
                sound->Stop();
                sound->Clear();
                segmentsWritten.store(0);
            }
            std::this_thread::sleep_for(kStep);
            continue;
        }
        // The first segment is decoded ahead and held here until Release, so sound can start
        // without a decoding delay. A pause or quit ends the wait.
        while (!released.load() && Running() && !quit.load())
            std::this_thread::sleep_for(kStep);
        // Room: at most five segments ahead of the one playing.
        while (sound->IsPlaying() &&
               segmentsWritten.load() - sound->SegmentsPlayed() >= CSoundDevice::kSegments - 1 && Running() &&
               !quit.load())
            sound->WaitNotification(std::chrono::milliseconds(50));
        // The gathered segment is given up here. After a reset it would hold sound from before the
        // seek.
        if (!Running() || quit.load() || resetWanted.load()) continue;
        // A writer that fell behind continues after the segment playing now.
        const int64_t played = sound->SegmentsPlayed();
        // With 7 written and 9 played, the count jumps to 10 and the data goes to slot 10 %
        // kSegments, not to one already passed.
        if (sound->IsPlaying() && segmentsWritten.load() <= played) segmentsWritten.store(played + 1);
        sound->WriteSegment(segment.data(),
                            static_cast<int>(segmentsWritten.load() % CSoundDevice::kSegments));
        segmentsWritten.fetch_add(1);
        // Starting only after a write means the device has a fresh segment to play, both at first
        // and after a pause stopped it.
        if (!sound->IsPlaying()) sound->Play();
    }
    sound->Stop();
    active.store(false);
}

bool CAudioOutput::FillSegment(uint8_t* segment) {
    int filled = 0;
    while (filled < writeSize) {
        if (!Running()) return false;
        int available = 0;
        {
            // The lock must end with this block, since DecodeAudio takes the same non-recursive
            // mutex.
            std::lock_guard guard(decodeLock);
            available = Available();
            if (available > 0) {
                const int take = std::min(available, writeSize - filled);
                std::memcpy(segment + filled, OutputData(), static_cast<size_t>(take));
                Consume(take);
                filled += take;
                continue;
            }
        }
        const int got = DecodeAudio();
        if (got == -2) {
            if (filled == 0) return false;  // nothing yet: try again shortly
            // Zero is silence in signed 16-bit sound. With 10000 of 17648 bytes filled, the last
            // 7648 are zeroed and the segment still goes out.
            std::memset(segment + filled, 0, static_cast<size_t>(writeSize - filled));
            return true;
        }
        if (got < 0) {
            // The tail of the stream is padded in the same way; the next call finds nothing filled
            // and returns false, which lets Run notice the end.
            if (filled == 0) return false;
            std::memset(segment + filled, 0, static_cast<size_t>(writeSize - filled));
            return true;
        }
    }
    return true;
}

// Alternates between offering the pending packet to the decoder and asking it for a frame, and
// fetches a new packet only when the decoder wants input and nothing is pending. It locks
// decodeLock itself, so the caller must not hold it.
int CAudioOutput::DecodeAudio() {
    std::lock_guard guard(decodeLock);
    AVCodecContext* codec = source->AudioCodec();
    if (!codec || !queue) return -1;
    const AVRational timeBase = source->AudioStream()->time_base;
    for (;;) {
        if (!pendingSent) {
            const int sent = avcodec_send_packet(codec, pending.get());
            // EAGAIN means the decoder must first give up frames, so the packet stays pending for
            // the next round. After any other result, errors included, the packet is released.
            if (sent != AVERROR(EAGAIN)) {
                pendingSent = true;
                av_packet_unref(pending.get());
            }
        }
        const int received = avcodec_receive_frame(codec, frame.get());
        if (received == 0) {
            const double duration = static_cast<double>(frame->nb_samples) / frame->sample_rate;
            // A frame without a time stamp continues from the end of the previous one; 1024
            // samples at 48000 Hz move the clock by about 0.0213 s. After this step the clock
            // marks the end of the decoded sound.
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                clock = frame->best_effort_timestamp * av_q2d(timeBase);
            const double start = clock;
            clock = start + duration;
            const int bytes = Convert(frame.get());
            av_frame_unref(frame.get());
            if (bytes <= 0) continue;
            consumed = 0;
            if (dropUntil >= 0) {
                if (clock <= dropUntil) continue;
                // The frame that straddles the mark loses its front. From 1.00 s to a mark at 1.01
                // s, 48000 Hz stereo gives 480 frames of 4 bytes, so 1920 bytes count as consumed.
                // Multiplying after the cast keeps the channels aligned.
                if (start < dropUntil) {
                    const int frameBytes = outChannels * 2;
                    consumed =
                        std::min(bytes, static_cast<int>((dropUntil - start) * sampleRate) * frameBytes);
                }
                dropUntil = -1.0;
            }
            return Available();
        }
        if (received != AVERROR(EAGAIN)) {
            if (received == AVERROR_EOF) return -1;
            continue;  // a decoding error drops this frame
        }
        if (!pendingSent) continue;
        if (playerState() == 2) return -1;
        // Tested before the fetch, so that the end of the input gives -1 and not the "try again"
        // value -2.
        if (queue->Count() == 0 && source->AtInputEnd()) return -1;
        const int got = queue->Get(false, pending.get());
        if (got < 0) return -1;
        if (got == 0) return -2;
        // CDemuxWorker::FlushQueues puts this packet in front of the data from a new position. It
        // makes the decoder forget the old position and is not itself sent for decoding.
        if (IsFlushPacket(pending.get())) {
            avcodec_flush_buffers(codec);
            *pending = AVPacket{};
            continue;
        }
        pendingSent = false;
    }
}

int CAudioOutput::Convert(const AVFrame* decoded) {
    // The converter is built from the layout, sample format and rate of the first frame that
    // arrives.
    if (!converter) {
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, outChannels);
        // A stream that names no layout gets the usual one of its channel count.
        AVChannelLayout inLayout{};
        if (decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, decoded->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &decoded->ch_layout);
        const int made = swr_alloc_set_opts2(&converter, &outLayout, AV_SAMPLE_FMT_S16, sampleRate, &inLayout,
                                             static_cast<AVSampleFormat>(decoded->format),
                                             decoded->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (made < 0 || swr_init(converter) < 0) {
            // swr_free also sets the pointer to null, so the next frame tries to build the
            // converter again.
            swr_free(&converter);
            return -1;
        }
    }
    // This is an upper bound that includes samples held back in the converter, so the buffer is
    // sized for it first and cut to the real count afterwards: room for 1040 stereo frames is 4160
    // bytes, and 1024 delivered leave 4096.
    const int room = swr_get_out_samples(converter, decoded->nb_samples);
    if (room <= 0) return -1;
    output.resize(static_cast<size_t>(room) * outChannels * 2);
    uint8_t* planes[1] = {output.data()};
    const int samples = swr_convert(converter, planes, room,
                                    const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
    if (samples < 0) return -1;
    output.resize(static_cast<size_t>(samples) * outChannels * 2);
    return static_cast<int>(output.size());
}

// Takes the unheard sound off the end time of the decoded sound. At 48000 Hz stereo (192000 bytes
// a second) with clock 10.0, 19200 bytes available, segments of 19200 bytes, 5 written and 2
// played, 2.5 segments are ahead: 10.0 - 0.1 - 0.25 = 9.65 s.
double CAudioOutput::GetClock() const {
    std::lock_guard guard(decodeLock);
    const double bytesPerSecond = static_cast<double>(outChannels) * 2 * sampleRate;
    if (bytesPerSecond <= 0) return 0;
    double pendingBytes = Available();
    // The segments written to the device and not yet heard are ahead of the clock too (all of them before
    // the device starts; about half of the one playing is heard).
    if (sound) {
        const bool playing = sound->IsPlaying();
        const double ahead =
            static_cast<double>(segmentsWritten.load()) - (playing ? sound->SegmentsPlayed() + 0.5 : 0.0);
        if (ahead > 0) pendingBytes += ahead * writeSize;
    }
    return std::max(0.0, clock - pendingBytes / bytesPerSecond);
}

void CAudioOutput::SetClock(double seconds) {
    std::lock_guard guard(decodeLock);
    clock = seconds;
}

bool CAudioOutput::HasEnded() const {
    return !queue || (queue->Count() == 0 && source->AtInputEnd());
}

// Consuming without playing still moves GetClock forward, since fewer bytes remain unheard.
bool CAudioOutput::SkipSegment() {
    int skipped = 0;
    // The minimum of 1 makes a zero segment size still ask for data instead of reporting success
    // for nothing.
    while (skipped < std::max(writeSize, 1)) {
        {
            std::lock_guard guard(decodeLock);
            const int take = std::min(Available(), std::max(writeSize, 1) - skipped);
            if (take > 0) {
                Consume(take);
                skipped += take;
                continue;
            }
        }
        // A queue that is empty for the moment (-2) also ends the skip with false, and what was
        // consumed so far stays consumed.
        if (DecodeAudio() < 0) return false;
    }
    return true;
}

void CAudioOutput::DropUntil(double seconds) {
    std::lock_guard guard(decodeLock);
    dropUntil = seconds;
}

// Clears the decoded side at once and leaves the device to Run. The decoder is not flushed here;
// that happens when DecodeAudio meets the flush packet. A drop mark must be set after this call,
// since it is cleared here.
void CAudioOutput::Reset() {
    std::lock_guard guard(decodeLock);
    if (pending) av_packet_unref(pending.get());
    pendingSent = true;
    output.clear();
    consumed = 0;
    dropUntil = -1.0;
    released.store(false);
    resetWanted.store(true);
}

void CAudioOutput::SetVolume(int value) {
    // The value is kept even without a device, and Run applies it once the device exists.
    volume.store(std::clamp(value, 0, 100));
    if (sound && ready.load()) sound->SetVolume(volume.load());
}

// Only waits for the thread to follow; the state behind playerState must have changed before the
// call. Each wait gives up after 2000 sleeps of 1 ms, about two seconds or somewhat more.
void CAudioOutput::Pause(bool pause) {
    if (!thread.joinable()) return;
    if (pause) {
        if (queue) queue->WakeIfEmpty();
        for (int i = 0; i < 2000 && active.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
        for (int i = 0; i < 2000 && !active.load() && playerState() == 0 && ready.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CAudioOutput::Stop() {
    if (!thread.joinable()) return;
    // The flag must be raised before the join, or Run would go on for as long as the player does.
    // The queue is emptied only after the join, when this thread no longer reads from it.
    quit.store(true);
    if (queue) queue->Abort();
    thread.join();
    if (queue) {
        queue->Flush();
        queue->ClearAbort();
    }
}
