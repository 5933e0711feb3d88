/*
 * Decodes the packets a demultiplexer queues, scales each picture into a 32-bit surface and paints
 * it when the timing code says it is due. Start opens the item, prepares surfaces, sound and
 * clocks, and launches the decode thread last, because DecodeLoop uses them. That loop alternates
 * DecodeNextFrame, which draws on the own H.264 decoder or FFmpeg's, with Present, which waits and
 * paints. The control methods reach the same engine state from the caller's side, so decoding is
 * guarded by one lock and the timing values by another. A packet queue and its source belong to
 * the item, and Close(false) stops the thread before giving them up.
 */
#include "playback/VideoPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/AudioOutput.h"
#include "playback/Deinterlace.h"
#include "playback/DemuxWorker.h"
#include "playback/FfmpegPtr.h"
#include "playback/PresentTiming.h"
#include "playback/VideoItem.h"
#include "playback/VideoSource.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {
// Uses the steady clock, so a change of the system time cannot disturb the waits. Its zero point
// is arbitrary, so the values serve for differences.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The FFmpeg side of the player: decoder state, clocks and the audio output; the demultiplexer moves its
// clocks on seeks through IPlaybackClock.
class CVideoPlayerEngine : public IPlaybackClock {
  public:
    explicit CVideoPlayerEngine(CVideoPlayer& owner) : player(owner) {}
    ~CVideoPlayerEngine() override { sws_freeContext(scaler); }

    double VideoClock() const override { return videoClock.load(); }
    void SetVideoClock(double seconds) override { videoClock.store(seconds); }
    // Restarts timing from stream time 0. Start calls this after it has set frameDelay, because
    // lastDelay is seeded from it.
    void ResetClocks() override {
        std::lock_guard guard(clockLock);
        pausedClock = 0;
        timing.lastPts = 0;
        timing.frameTimer = WallSeconds();
        timing.lastDelay = frameDelay;
        lastPresent = timing.frameTimer;
        if (source) source->SetEndReached(false);
    }
    // Takes the time base from the first packet now waiting in the queue: a dts of 90000 at
    // 1/90000 gives a lastPts of 1.0 s. With an empty queue or no timestamp it falls back to the
    // clock of the last decoded picture. Resetting frameTimer keeps the time spent on the seek
    // from counting as lateness.
    void ResetClocksAfterSeek() override {
        std::lock_guard guard(clockLock);
        int64_t dts = 0;
        if (videoQueue && videoQueue->FirstDts(&dts) && dts != AV_NOPTS_VALUE && source->VideoStream())
            timing.lastPts = dts * av_q2d(source->VideoStream()->time_base);
        else
            timing.lastPts = pausedClock;
        timing.frameTimer = WallSeconds();
        lastPresent = timing.frameTimer;
        if (source) source->SetEndReached(false);
    }
    CAudioOutput* Audio() const override { return audio.get(); }
    HWND NotifyTarget() const override { return player.NotifyWindow(); }

    CVideoPlayer& player;
    // Borrowed from the CVideoItem, which owns it. Start sets this and videoQueue together, and
    // Close(false) clears both once the item's source is closed.
    CVideoSource* source = nullptr;
    CPacketQueue* videoQueue = nullptr;
    std::unique_ptr<CAudioOutput> audio;
    // The state the audio thread follows (the player's own word, kept before the decode thread exists).
    std::atomic<int> audioState{CWorkerThread::kStateStop};
    FramePtr frame;
    PacketPtr packet;
    SwsContext* scaler = nullptr;
    // True once the empty packet that starts draining has been sent to FFmpeg's decoder, so that
    // it is sent once per end of input. A flush or a seek clears it.
    bool draining = false;
    int32_t ownWaiting = 0;  // pictures the own H.264 decoder still holds
    // The own decoder rewrites its input: it decodes a copy, so that the packet stays whole for FFmpeg's
    // decoder should it refuse the stream.
    std::vector<uint8_t> ownInput;
    // Serialises decoding between the decode thread and StepForward, and keeps GrabFrame from
    // copying a surface that is being written. Where both locks are needed this one is taken first
    // and clockLock inside it; the opposite order could deadlock.
    std::mutex decodeLock;
    // Guards timing, pausedClock, lastPresent, stats and driftSum. It is released before Present
    // sleeps.
    std::mutex clockLock;
    PresentTiming timing;
    // Stream time in seconds of the last decoded picture, or the sound's time after resuming with
    // audio. Without audio, Present builds its reference clock on it.
    double pausedClock = 0;
    double lastPresent = 0;
    // Seconds per picture; 0.04 (25 pictures a second) stays in force when the stream gives no
    // usable rate.
    double frameDelay = 0.04;
    // Stream time at which the video begins. A picture at 3.4 s in a stream that starts at 1.4 s
    // is reported at position 2000 ms.
    double streamStart = 0;
    std::atomic<double> videoClock{0};
    std::atomic<bool> streaming{false};
    bool silent = false;
    // Set by Close(true) so that a repeated rewind does nothing; any call of Pause with a live
    // thread clears it.
    bool showCopy = false;
    // Becomes true with the first successful conversion; until then GrabFrame returns null rather
    // than an unfilled surface.
    bool hasPicture = false;
    VideoReadHook readHook;
    PlaybackStats stats;
    double driftSum = 0;
};

CVideoPlayer::CVideoPlayer(HWND videoWindowIn, HWND notifyWindowIn, IFrameSource* source)
    : CFramePlayer(videoWindowIn, notifyWindowIn, source),
      engine(std::make_unique<CVideoPlayerEngine>(*this)) {}

// The decode thread runs on this object and its engine, so it has to be ended here, before the
// members are destroyed.
CVideoPlayer::~CVideoPlayer() {
    Close(false);
    StopBeforeDestruction();
}

// Marks the player as opened and resets the position; the file itself is opened by Start, which
// refuses to run without this call.
int CVideoPlayer::Open(int) {
    if (opened) return 1;
    position.store(0);
    useYuy2 = false;
    opened = true;
    return 1;
}

// Returns 1 at once when a thread already exists, and 0 when the player is not opened or a step of
// the setup fails.
int CVideoPlayer::Start(bool run) {
    if (HasThread()) return 1;
    if (!opened) return 0;
    auto* item = dynamic_cast<CVideoItem*>(frameSource);
    if (!item || !item->StartPlayback(engine->readHook)) return 0;
    CVideoSource* source = item->Source();
    CDemuxWorker* demuxer = source->Demuxer();
    if (!demuxer || !demuxer->VideoQueue()) return 0;
    engine->source = source;
    engine->videoQueue = demuxer->VideoQueue();
    engine->videoQueue->ClearAbort();
    engine->frame.reset(av_frame_alloc());
    engine->packet.reset(av_packet_alloc());
    engine->draining = false;
    engine->ownWaiting = 0;
    engine->hasPicture = false;
    source->GetFrameSize(&frameWidth, &frameHeight);
    if (!PrepareSurfaces()) return 0;

    // Set before the audio output starts, because the callback handed to it reads this value.
    engine->audioState.store(run ? kStateRun : kStatePause);
    if (source->AudioCodec()) {
        engine->audio = std::make_unique<CAudioOutput>(
            source, [this] { return engine->audioState.load(); },
            engine->silent ? CSoundDevice::Output::Silent : CSoundDevice::Output::Any);
        if (!engine->audio->Start()) {
            engine->audio.reset();
            return 0;
        }
        engine->audio->SetVolume(volume.load());
        engine->audio->WaitReady(std::chrono::seconds(10));
    }
    const AVStream* video = source->VideoStream();
    // The average rate is preferred and the stream's r_frame_rate stands in when it is unset. The
    // delay is the inverse: 30000/1001 gives 1001/30000, about 0.0334 s. Testing both parts avoids
    // a division by zero.
    AVRational rate = video->avg_frame_rate.num ? video->avg_frame_rate : video->r_frame_rate;
    engine->frameDelay = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    engine->streamStart =
        video->start_time == AV_NOPTS_VALUE ? 0 : video->start_time * av_q2d(video->time_base);
    engine->videoClock.store(engine->streamStart);
    source->SetPlayer(this);
    demuxer->SetPlaybackClock(engine.get());
    // Comes after frameDelay and the source pointer are set, since the reset uses both.
    engine->ResetClocks();
    {
        std::lock_guard guard(engine->clockLock);
        engine->stats = {};
        engine->driftSum = 0;
    }
    if (!LaunchPlayback(run, [this] { DecodeLoop(); })) return 0;
    // A paused start still shows the first picture. StepForward needs the thread to exist, so this
    // follows the launch.
    if (!run) StepForward();
    return 1;
}

// The thread stays alive after the end of the file and polls, so a seek that clears the end flag
// resumes decoding without a new Start. While held at the start it polls every 1 ms instead of 10,
// to begin promptly.
void CVideoPlayer::DecodeLoop() {
    while (GetState() != kStateStop) {
        if (HeldAtStart() || GetState() == kStatePause) {
            SetActive(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(HeldAtStart() ? 1 : 10));
            continue;
        }
        SetActive(true);
        if (engine->source->EndReached()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (DecodeNextFrame()) {
            Present();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (engine->audio) {
        // The state changes first, so that the audio side already reads "stop" through its
        // callback when Stop is called.
        engine->audioState.store(kStateStop);
        engine->audio->Stop();
    }
}

// Asks the decoder for a picture first and feeds it a packet when it answers EAGAIN, because one
// packet may yield no picture or several. Returns false at the end, on a decoder error, or when
// the queue gives no packet.
bool CVideoPlayer::TakeFfmpegPicture() {
    CVideoSource* source = engine->source;
    AVCodecContext* codec = source->VideoCodec();
    AVFrame* frame = engine->frame.get();
    for (;;) {
        if (source->EndReached()) return false;
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) return true;
        if (received == AVERROR_EOF) {
            // Every picture is out: the end of the file.
            PostPosition(kPlayerPositionEnd, kPlayerDefaultFrameMs);
            // The flag makes later calls return at once. A drained FFmpeg decoder accepts no more
            // packets until it is flushed, so the flush below is what allows playback after a seek
            // back.
            source->SetEndReached(true);
            avcodec_flush_buffers(codec);
            engine->draining = false;
            return false;
        }
        if (received != AVERROR(EAGAIN)) return false;
        // An empty queue alone may just mean that the demultiplexer is behind; together with the
        // end of input it means no more packets. The null packet then makes the decoder hand out
        // the pictures it was holding back for reordering, followed by AVERROR_EOF.
        if (engine->videoQueue->Count() == 0 && source->AtInputEnd()) {
            if (!engine->draining) {
                engine->draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            return false;
        }
        const int got = engine->videoQueue->Get(true, engine->packet.get());
        if (got <= 0) return false;
        // The marker carries no picture data. It makes the decoder drop its reference and delayed
        // pictures, so that those from before the marker do not mix with what follows.
        if (IsFlushPacket(engine->packet.get())) {
            avcodec_flush_buffers(codec);
            engine->draining = false;
            *engine->packet = AVPacket{};
            continue;
        }
        // The decoder has just asked for input, so it has room for this packet. The result is not
        // checked: a packet it rejects is dropped and the loop goes on.
        avcodec_send_packet(codec, engine->packet.get());
        av_packet_unref(engine->packet.get());
    }
}

// One packet is one access unit; at the end of the input, empty inputs drain the pictures the decoder still
// holds (queued or waiting for their turn in output order).
bool CVideoPlayer::TakeOwnDecoderPicture(VideoDecOutput& own) {
    CVideoSource* source = engine->source;
    IVideoDecoder* decoder = source->OwnH264Decoder();
    for (;;) {
        if (source->EndReached()) return false;
        VideoDecInput input;
        input.secondTime = -1;
        input.duration = -1;
        own = VideoDecOutput{};
        if (engine->videoQueue->Count() == 0 && source->AtInputEnd()) {
            // Each empty input takes out one waiting picture and refreshes the count. When the
            // count is 0, or the decoder returns no picture, the end is posted.
            if (engine->ownWaiting > 0) {
                decoder->Decode(&input, &own);
                engine->ownWaiting = own.status != 0 ? own.picturesWaiting : 0;
                if (own.status != 0) return true;
            }
            PostPosition(kPlayerPositionEnd, kPlayerDefaultFrameMs);
            source->SetEndReached(true);
            return false;
        }
        const int got = engine->videoQueue->Get(true, engine->packet.get());
        if (got <= 0) return false;
        if (IsFlushPacket(engine->packet.get())) {
            decoder->Flush();
            engine->ownWaiting = 0;
            *engine->packet = AVPacket{};
            continue;
        }
        const AVPacket& packet = *engine->packet;
        engine->ownInput.assign(packet.data, packet.data + packet.size);
        // Zeroed padding follows the data, while input.size below stays the packet's real length,
        // so the padding is not taken for stream data.
        engine->ownInput.resize(static_cast<size_t>(packet.size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        input.data = engine->ownInput.data();
        input.size = packet.size;
        // -1 stands for "no timestamp" here; DecodeNextFrame turns a negative stamp back into
        // AV_NOPTS_VALUE.
        input.timeStamp = packet.pts == AV_NOPTS_VALUE ? -1 : packet.pts;
        if (decoder->Decode(&input, &own) == kDecodeUnsupportedStream) {
            // A stream the own decoder does not decode (another profile, data partitions) plays through
            // FFmpeg's, from the packet it refused on.
            if (source->FallBackToFfmpegVideoDecoder()) {
                // The refused packet is passed on before returning, so its access unit is not
                // lost. Returning false with the own decoder gone is the signal on which
                // DecodeNextFrame goes on with TakeFfmpegPicture.
                avcodec_send_packet(source->VideoCodec(), engine->packet.get());
                av_packet_unref(engine->packet.get());
                engine->ownWaiting = 0;
                std::lock_guard clock(engine->clockLock);
                engine->stats.fellBackToFfmpeg = true;
                return false;
            }
        }
        av_packet_unref(engine->packet.get());
        engine->ownWaiting = own.picturesWaiting;
        if (own.status != 0) return true;
    }
}

void CVideoPlayer::ConvertToSurface(const uint8_t* const planes[3], const int strides[3], int width,
                                    int height, int pixelFormat, bool interlaced) {
    CImgBlock* surface = CurrentSurface();
    if (!surface) return;
    // Reuses the scaler while sizes and format stay the same and replaces it when one changes, as
    // it can in mid-stream. The returned pointer must be stored, because the old context may have
    // been freed.
    engine->scaler = sws_getCachedContext(
        engine->scaler, width, height, static_cast<AVPixelFormat>(pixelFormat), surface->width,
        surface->height, AV_PIX_FMT_BGR0, SWS_BICUBIC, nullptr, nullptr, nullptr);
    uint8_t* pixels = nullptr;
    if (engine->scaler && surface->Lock(&pixels) == 0 && pixels) {
        uint8_t* out[4] = {pixels, nullptr, nullptr, nullptr};
        int outStrides[4] = {surface->stride, 0, 0, 0};
        sws_scale(engine->scaler, planes, strides, 0, height, out, outStrides);
        // Works on the scaled output, at 4 bytes per pixel: a surface 720 wide has rows of 2880
        // bytes of picture, which may be less than the stride.
        if (interlaced) BlendInterlacedRows(pixels, surface->stride, surface->width * 4, surface->height);
        surface->Unlock();
        engine->hasPicture = true;
    }
}

// Takes one picture, sets the video clock from it, writes it to the surface and posts the
// position, without painting. The decode thread and StepForward both call it, hence the lock over
// the whole body.
bool CVideoPlayer::DecodeNextFrame() {
    std::lock_guard guard(engine->decodeLock);
    CVideoSource* source = engine->source;
    bool own = source->OwnH264Decoder() != nullptr;
    VideoDecOutput ownPicture;
    bool took = own ? TakeOwnDecoderPicture(ownPicture) : TakeFfmpegPicture();
    if (!took && own && !source->OwnH264Decoder()) {
        own = false;  // refused by the own decoder: FFmpeg's goes on
        took = TakeFfmpegPicture();
    }
    if (!took) return false;
    // The audio output is released when the first picture has been decoded, so the sound does not
    // run ahead while the video decoder is still filling up.
    if (engine->audio && !engine->audio->IsReleased()) engine->audio->Release();
    const AVRational timeBase = source->VideoStream()->time_base;
    AVFrame* frame = engine->frame.get();
    // Matters for a picture without a timestamp, whose clock is advanced from the previous one.
    // With a delay of 0.04 and repeat_pict 1, the extra is 0.02 and the clock moves on by 0.06 s.
    const double repeat = own ? 0 : frame->repeat_pict * engine->frameDelay / 2;
    const int64_t stamp = own ? (ownPicture.timeStamp >= 0 ? ownPicture.timeStamp : AV_NOPTS_VALUE)
                              : frame->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE)
        engine->videoClock.store(stamp * av_q2d(timeBase));
    else
        engine->videoClock.store(engine->videoClock.load() + engine->frameDelay + repeat);
    {
        std::lock_guard clock(engine->clockLock);
        engine->pausedClock = engine->videoClock.load();
        if (own) ++engine->stats.ownDecoderPictures;
    }
    if (own) {
        // The chroma planes of YUV 4:2:0 are half as wide as luma, so a luma stride of 1920 gives
        // 960 for each.
        const int strides[3] = {ownPicture.stride, ownPicture.stride / 2, ownPicture.stride / 2};
        // Frames only give structure 3; field pairs and MBAFF frames are blended like interlaced frames.
        ConvertToSurface(ownPicture.planes, strides, ownPicture.width, ownPicture.height, AV_PIX_FMT_YUV420P,
                         ownPicture.structure != 3);
    } else {
        ConvertToSurface(frame->data, frame->linesize, frame->width, frame->height, frame->format,
                         frame->interlaced_frame);
        // Has to follow the conversion, which reads directly from the frame's buffers.
        av_frame_unref(frame);
    }
    const double clock = engine->videoClock.load();
    const double positionSeconds = clock > engine->streamStart ? clock - engine->streamStart : clock;
    position.store(static_cast<int>(positionSeconds * 1000));
    PostPosition(static_cast<WPARAM>(position.load()), kPlayerDefaultFrameMs);
    return true;
}

// Compares the picture's time with the sound clock, or without sound with the last picture's time
// plus the wall time since the previous presentation. The sleep is outside the lock, so Stats and
// the clock resets are not held up by it.
void CVideoPlayer::Present() {
    double wait = 0;
    const double now = WallSeconds();
    const double videoClock = engine->videoClock.load();
    double reference = 0;
    {
        std::lock_guard guard(engine->clockLock);
        if (engine->audio)
            reference = engine->audio->GetClock();
        else
            reference = engine->pausedClock + (now - engine->lastPresent);
        engine->lastPresent = now;
        wait = NextPresentWait(engine->timing, videoClock, reference, now);
    }
    // A wait of 1 ms or less, or a negative one for a late picture, is skipped and the picture is
    // painted at once.
    if (wait > 0.001)
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(wait * 1e6)));
    RecordPresentation(videoClock, wait);
    Paint(nullptr, forceRepaint.load());
}

// What the viewer sees: the picture's time against the sound's at the moment it is shown.
void CVideoPlayer::RecordPresentation(double videoClock, double wait) {
    std::lock_guard guard(engine->clockLock);
    PlaybackStats& stats = engine->stats;
    ++stats.framesShown;
    // A negative wait is lateness. At 0.04 s per picture, -0.05 counts as late and -0.03 does not.
    if (wait < -engine->frameDelay) ++stats.framesLate;
    if (engine->audio && engine->audio->IsReleased()) {
        const double drift = videoClock - engine->audio->GetClock();
        engine->driftSum += std::fabs(drift);
        // Magnitudes are compared but the sign is kept: -0.08 replaces 0.05 and shows that the
        // picture was behind the sound.
        if (std::fabs(drift) > std::fabs(stats.maxDrift)) stats.maxDrift = drift;
        stats.meanAbsDrift = engine->driftSum / stats.framesShown;
    }
}

// Returns 0 without a thread. Pausing twice is harmless, since the second call finds the state
// already set.
int CVideoPlayer::Pause(bool pause) {
    if (!HasThread()) return 0;
    engine->showCopy = false;
    if (pause) {
        if (GetState() != kStatePause) {
            // The decode thread may be waiting for a packet on an empty queue; waking it lets it
            // return to its loop and see the pause.
            engine->videoQueue->WakeIfEmpty();
            CWorkerThread::Pause(true);
            engine->audioState.store(kStatePause);
            if (engine->audio) engine->audio->Pause(true);
        }
        return 1;
    }
    // Picks up the timing from where the sound stands, read before the sound runs again.
    if (engine->audio) {
        const double clock = engine->audio->GetClock();
        std::lock_guard guard(engine->clockLock);
        engine->pausedClock = clock;
        engine->timing.lastPts = clock;
    }
    engine->audioState.store(kStateRun);
    if (engine->audio) engine->audio->Pause(false);
    CWorkerThread::Pause(false);
    std::lock_guard guard(engine->clockLock);
    // Without this the length of the pause would count as lateness: after a 10 s pause the timer
    // would lie 10 s in the past.
    engine->timing.frameTimer = WallSeconds();
    engine->lastPresent = engine->timing.frameTimer;
    return 1;
}

void CVideoPlayer::SeekToStart() {
    Seek(0, true);
}

void CVideoPlayer::SeekToEnd() {
    Seek(-1, true);
}

// Playback is paused around the move and resumed whether or not the move succeeds. If the player
// was already paused, `show` decides whether the new picture is decoded and painted.
int CVideoPlayer::Seek(int positionMs, bool show) {
    CVideoSource* source = engine->source;
    if (!source || !source->Demuxer()) return 0;
    if (!IsSeekable() && positionMs != 0 && positionMs != -1) return 0;
    const bool wasRunning = GetState() == kStateRun;
    if (wasRunning) Pause(true);
    // The demultiplexer takes microseconds: 2500 ms becomes 2500000. The cast comes before the
    // multiplication, since an int would overflow beyond about 2147 s, or 36 minutes.
    const bool moved = source->Demuxer()->Seek(positionMs == -1 ? CDemuxWorker::kSeekEnd
                                                                : static_cast<int64_t>(positionMs) * 1000);
    if (moved) {
        // The lock waits for a decode in progress, which could otherwise set the end flag again.
        // Both flags must be cleared: the end flag blocks decoding, and draining would keep the
        // next end of input from being signalled to the decoder.
        std::lock_guard guard(engine->decodeLock);
        source->SetEndReached(false);
        engine->draining = false;
    }
    if (!moved) {
        if (wasRunning) Pause(false);
        return 0;
    }
    position.store(positionMs);
    PostPosition(static_cast<WPARAM>(positionMs), kPlayerDefaultFrameMs);
    if (wasRunning)
        Pause(false);
    else if (show)
        StepForward();
    return 1;
}

// With `rewind` the source and thread are kept and the player rests, paused, at the start; without
// it everything is torn down. Returns 1 in either case.
int CVideoPlayer::Close(bool rewind) {
    if (!HasThread()) return 1;
    if (!rewind) {
        // Aborting the queue first frees a decode thread that is waiting for a packet, so that
        // Stop can finish. The audio and the clock links go next, and the source is closed when
        // nothing here uses it any more.
        if (engine->videoQueue) engine->videoQueue->Abort();
        engine->audioState.store(kStateStop);
        CWorkerThread::Stop();
        engine->audio.reset();
        if (engine->source) {
            engine->source->SetPlayer(nullptr);
            if (engine->source->Demuxer()) engine->source->Demuxer()->SetPlaybackClock(nullptr);
        }
        if (auto* item = dynamic_cast<CVideoItem*>(frameSource)) item->CloseSource();
        engine->source = nullptr;
        engine->videoQueue = nullptr;
        opened = false;
        return 1;
    }
    if (!engine->showCopy) {
        Pause(true);
        if (engine->source && engine->source->Demuxer()) engine->source->Demuxer()->Seek(0);
        // Set after Pause, which clears the flag.
        engine->showCopy = true;
        Paint(nullptr, true);
        position.store(0);
        PostPosition(0, kPlayerDefaultFrameMs);
    }
    return 1;
}

// Leaves the player paused on the next picture. It gives up after 100 tries with 5 ms between
// them, about half a second, or at the end of the file.
void CVideoPlayer::StepForward() {
    CVideoSource* source = engine->source;
    if (!HasThread() || !source || source->EndReached()) return;
    if (GetState() == kStateRun) Pause(true);
    // The demultiplexer may still be filling the queue: give it a moment for the next picture.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (DecodeNextFrame()) break;
        if (source->EndReached()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (engine->audio) {
        // Skips sound segments until the audio clock reaches the new picture or there is nothing
        // left to skip, so that resuming starts in step.
        while (engine->audio->GetClock() < engine->videoClock.load() && engine->audio->SkipSegment()) {
        }
    }
    Paint(nullptr, true);
    engine->ResetClocksAfterSeek();
}

void CVideoPlayer::SetVolume(int value) {
    CFramePlayer::SetVolume(value);
    // Passes on the value the base class stored, not the raw argument.
    if (engine->audio) engine->audio->SetVolume(volume.load());
}

// Returns a copy that the caller owns, or null before the first picture or when a surface cannot
// be locked. Rows are copied one by one because the two strides may differ.
std::unique_ptr<CImgBlock> CVideoPlayer::GrabFrame() {
    std::lock_guard guard(engine->decodeLock);
    CImgBlock* surface = CurrentSurface();
    if (!surface || !engine->hasPicture) return nullptr;
    auto grab = std::make_unique<CDIB>(32, surface->width, surface->height, false);
    uint8_t* from = nullptr;
    if (!grab->pixels || surface->Lock(&from) != 0 || !from) return nullptr;
    for (int y = 0; y < surface->height; ++y)
        std::memcpy(grab->pixels + static_cast<size_t>(y) * grab->stride,
                    from + static_cast<size_t>(y) * surface->stride, static_cast<size_t>(surface->width) * 4);
    surface->Unlock();
    return grab;
}

int CVideoPlayer::Paint(RECT* out, bool force) {
    return CFramePlayer::Paint(out, force);
}

bool CVideoPlayer::PrepareSurfaces() {
    int width = frameWidth, height = frameHeight;
    if (frameSource) frameSource->GetFrameSize(&width, &height);
    // An unknown size falls back to 320 x 240, so that surfaces can still be made.
    if (width <= 0 || height <= 0) width = 320, height = 240;
    if (frameSource) frameSource->GetAspect(&aspectNum, &aspectDen);
    return PrepareSurfacesFor(width, height);
}

void CVideoPlayer::SetStreaming(bool on) {
    engine->streaming.store(on);
}

bool CVideoPlayer::IsStreaming() const {
    return engine->streaming.load();
}

void CVideoPlayer::SetReadHook(VideoReadHook hook) {
    engine->readHook = std::move(hook);
}

void CVideoPlayer::SetDemuxStreaming(DemuxStreaming streaming) {
    // Without a source the argument is dropped, so this has to follow Start.
    if (CDemuxWorker* demuxer = Demuxer()) demuxer->SetStreaming(std::move(streaming));
}

CDemuxWorker* CVideoPlayer::Demuxer() const {
    return engine->source ? engine->source->Demuxer() : nullptr;
}

bool CVideoPlayer::IsSeekable() const {
    return engine->source && engine->source->IsSeekable();
}

void CVideoPlayer::UseSilentSound(bool silent) {
    engine->silent = silent;
}

// Returns a copy taken under the lock, as the decode thread updates the figures. Start clears them
// and Close does not, so they can be read after playback.
PlaybackStats CVideoPlayer::Stats() const {
    std::lock_guard guard(engine->clockLock);
    return engine->stats;
}
