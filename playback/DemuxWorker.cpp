/*
 * Reads packets from the input on a worker thread, sorts them into an audio and a video queue, and
 * moves the read position for seeks. The loop holds back while a queue is too full and idles at
 * the end of the input until a seek clears that mark. A seek pauses the loop, takes the source's
 * lock, moves the input, empties the queues and then reads ahead to the first video time stamp so
 * that the clocks match the new position. For a file still downloading, the seek also consults an
 * index and steers the downloader to the piece it needs. Streaming data has its own lock and is
 * copied out before use.
 */
#include "playback/DemuxWorker.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "playback/AudioOutput.h"
#include "playback/FfmpegPtr.h"
#include "playback/PlayerMessages.h"
#include "playback/VideoSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
constexpr auto kStep = std::chrono::milliseconds(10);
// Packets read after a seek while looking for the first video time stamp.
constexpr int kMaxAlignPackets = 512;
}  // namespace

CDemuxWorker::CDemuxWorker(CVideoSource* sourceIn) : source(sourceIn) {}

CDemuxWorker::~CDemuxWorker() {
    StopBeforeDestruction();
}

// Returns 0 when a thread already exists or cannot be launched. The queues survive a stop and are
// reused, so their abort marks have to be cleared before the thread runs.
int CDemuxWorker::Start(bool run) {
    if (HasThread()) return 0;
    if (source->AudioCodec()) {
        if (!audioQueue) audioQueue = std::make_unique<CPacketQueue>();
        audioQueue->ClearAbort();
    } else {
        // Without sound there is no audio queue, which is why the other methods test it for null.
        // CAudioOutput keeps a bare pointer to the queue, so it must no longer be using it when it
        // is destroyed here.
        audioQueue.reset();
    }
    if (!videoQueue) videoQueue = std::make_unique<CPacketQueue>();
    videoQueue->ClearAbort();
    endTold = false;
    if (!LaunchThread([this] { Run(); })) return 0;
    // The base class is called directly, so starting in the paused state does not pause the
    // downloader.
    if (!run) CWorkerThread::Pause(true);
    return 1;
}

// The queues stay aborted afterwards until Start clears them.
int CDemuxWorker::Stop() {
    const int result = CWorkerThread::Stop();
    for (CPacketQueue* queue : {audioQueue.get(), videoQueue.get()}) {
        if (!queue) continue;
        queue->Abort();
        queue->Flush();
    }
    return result;
}

int CDemuxWorker::Pause(bool pause) {
    std::function<void(bool)> pauseDownload;
    {
        // The callback is copied under the lock and called outside it, so it may take its time or
        // call back into this object without a deadlock.
        std::lock_guard guard(streamingLock);
        pauseDownload = streaming.pauseDownload;
    }
    if (!pause) {
        // The downloader resumes before the reader that depends on it; when pausing, it is stopped
        // only after the worker has accepted the pause.
        if (pauseDownload) pauseDownload(false);
        return CWorkerThread::Pause(false);
    }
    const int result = CWorkerThread::Pause(true);
    if (result && pauseDownload) pauseDownload(true);
    return result;
}

void CDemuxWorker::Run() {
    PacketPtr packet(av_packet_alloc());
    while (packet && GetState() != kStateStop) {
        if (GetState() == kStatePause) {
            SetActive(false);
            std::this_thread::sleep_for(kStep);
            continue;
        }
        SetActive(true);
        // One queue over its limit stops the reading for both, because the packets come
        // interleaved from a single input.
        if ((audioQueue && audioQueue->Bytes() > kMaxAudioQueueBytes) ||
            videoQueue->Bytes() > kMaxVideoQueueBytes) {
            std::this_thread::sleep_for(kStep);
        } else if (source->AtInputEnd()) {
            // The consumers are woken once for each end of the input, as no further packet will
            // come to wake them. Seek clears the flag so that the next end is told again.
            if (!endTold) {
                endTold = true;
                if (audioQueue) audioQueue->WakeIfEmpty();
                videoQueue->WakeIfEmpty();
            }
            std::this_thread::sleep_for(kStep);
        } else {
            ReadOnePacket(packet.get());
        }
    }
}

void CDemuxWorker::ReadOnePacket(AVPacket* packet) {
    int result = 0;
    {
        // The lock covers only the read and the position checks, so Seek cannot move the input in
        // the middle of them, while queueing and waiting below do not hold it up.
        std::lock_guard guard(source->Lock());
        result = av_read_frame(source->Input(), packet);
        if (result < 0 && result != AVERROR_EOF) {
            AVIOContext* reader = source->Input()->pb;
            const int64_t position = avio_tell(reader);
            const int64_t size = avio_size(reader);
            // An I/O error, the end of the file or no progress since the last error end the input; otherwise
            // a downloading file may still grow.
            if (reader->error || (size >= 0 && position >= size) || position == lastErrorPosition)
                result = AVERROR_EOF;
            // Remembering the place tells a stall from growth: a first error at byte 5000 of 9000
            // is retried after a short sleep, and a second one still at 5000 ends the input.
            lastErrorPosition = position;
        }
    }
    if (result == AVERROR_EOF) {
        source->SetInputEnd(true);
        return;
    }
    if (result < 0) {
        std::this_thread::sleep_for(kStep);
        return;
    }
    if (packet->stream_index == source->AudioIndex() && audioQueue)
        audioQueue->Put(packet, true);
    else if (packet->stream_index == source->VideoIndex())
        videoQueue->Put(packet, false);
    // This also releases the packets of streams that go to neither queue.
    av_packet_unref(packet);

    // When playback is waiting for data, it is told as soon as each existing queue holds a packet.
    // The thread then reads nothing more until the flag is cleared or the worker leaves the
    // running state.
    if (waitingForData.load() && videoQueue->Count() > 0 && (!audioQueue || audioQueue->Count() > 0)) {
        IPlaybackClock* player = playback.load();
        PlayerSendTimeout(player ? player->NotifyTarget() : nullptr, WM_PLAYER_BUFFERING, 0, 0);
        while (waitingForData.load() && GetState() == kStateRun)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::yield();
}

// The stream's start time is not taken off: 93000 in a time base of 1/90000 gives 1.0333 s even
// when the stream starts at 3000.
double CDemuxWorker::VideoSeconds(int64_t timestamp) const {
    return timestamp * av_q2d(source->VideoStream()->time_base);
}

// The target is in microseconds from the start of the video, or kSeekEnd. True also covers a
// target so close to the current picture that nothing is moved.
bool CDemuxWorker::Seek(int64_t targetUs) {
    const bool wasRunning = HasThread() && GetState() == kStateRun;
    if (wasRunning) Pause(true);
    int result = 0;
    {
        std::lock_guard guard(source->Lock());
        if (!source->Input() || !source->VideoStream()) return false;
        const int64_t duration = source->DurationUs();
        // When streaming, every target becomes a time between zero and the duration and goes
        // through SeekToTime, the start and the end included.
        if (IsStreaming()) {
            if (targetUs == kSeekEnd || (duration > 0 && targetUs >= duration)) targetUs = duration;
            targetUs = std::max<int64_t>(targetUs, 0);
            seekTarget = targetUs;
            result = SeekToTime();
        } else if (targetUs == kSeekEnd) {
            seekTarget = kSeekEnd;
            result = SeekToEnd();
        } else if (targetUs <= 0) {
            result = SeekToStart();
        } else if (duration > 0 && targetUs >= duration) {
            result = SeekToEnd();
        } else {
            // Within one frame of the current picture nothing needs to move.
            IPlaybackClock* player = playback.load();
            const double start = source->VideoStream()->start_time * av_q2d(source->VideoStream()->time_base);
            double current = 0;
            if (player && player->VideoClock() > start) current = (player->VideoClock() - start) * 1e6;
            double fps = 0;
            source->GetFrameRate(&fps);
            // An unknown rate counts as 40000 microseconds a frame. At 25 frames a second, a
            // picture at 2.00 s and a target of 2.03 s differ by 30000, so the position stays.
            const double frameUs = fps > 0 ? 1e6 / fps : 40000;
            if (player && std::abs(current - static_cast<double>(targetUs)) < frameUs) {
                result = 0;
            } else {
                seekTarget = targetUs;
                result = SeekToTime();
            }
        }
        // Clearing both marks lets Run read again after it had idled at the end of the input.
        if (result >= 0) {
            source->SetInputEnd(false);
            endTold = false;
        }
    }
    if (wasRunning) Pause(false);
    return result >= 0;
}

// The flush packet has to be the first entry after the emptying, so that a decoder drops its old
// state before it sees data from the new position.
void CDemuxWorker::FlushQueues() {
    for (CPacketQueue* queue : {audioQueue.get(), videoQueue.get()}) {
        if (!queue) continue;
        queue->Flush();
        queue->Put(FlushPacket(), false);
    }
    if (IPlaybackClock* player = playback.load(); player && player->Audio()) player->Audio()->Reset();
}

// Reads until the first video packet with a decoding time stamp and queues what it meets, so no
// packet is lost to playback. Seek holds the source's lock around this call, as the reads here do
// not take it. It must follow FlushQueues, which would otherwise throw away these packets and
// clear the audio's drop mark.
void CDemuxWorker::AlignAfterSeek(double fallbackSeconds) {
    PacketPtr packet(av_packet_alloc());
    double videoTime = fallbackSeconds;
    for (int i = 0; packet && i < kMaxAlignPackets; ++i) {
        if (av_read_frame(source->Input(), packet.get()) < 0) {
            source->SetInputEnd(true);
            break;
        }
        const bool isVideo = packet->stream_index == source->VideoIndex();
        // Noted before the packet is handed on, because av_packet_unref resets its fields.
        const int64_t dts = packet->dts;
        if (isVideo)
            videoQueue->Put(packet.get(), false);
        else if (packet->stream_index == source->AudioIndex() && audioQueue)
            audioQueue->Put(packet.get(), true);
        av_packet_unref(packet.get());
        if (isVideo && dts != AV_NOPTS_VALUE) {
            // If no such packet turns up within the limit or before the input ends, the clocks get
            // the fallback time that the caller aimed at.
            videoTime = VideoSeconds(dts);
            break;
        }
    }
    if (IPlaybackClock* player = playback.load()) {
        player->SetVideoClock(videoTime);
        if (CAudioOutput* audio = player->Audio()) {
            audio->SetClock(videoTime);
            audio->DropUntil(videoTime);  // the sound starts with the first picture
        }
    }
}

int CDemuxWorker::SeekToStart() {
    AVStream* video = source->VideoStream();
    const int64_t start = video->start_time == AV_NOPTS_VALUE ? 0 : video->start_time;
    seekTarget = source->Input()->start_time == AV_NOPTS_VALUE ? 0 : source->Input()->start_time;
    const int result = SeekLow(source->VideoIndex(), start, AVSEEK_FLAG_BACKWARD);
    // On failure the queues are left untouched, so the packets already read can still be played.
    if (result < 0) return result;
    FlushQueues();
    if (IPlaybackClock* player = playback.load()) player->ResetClocks();
    AlignAfterSeek(VideoSeconds(start));
    return result;
}

int CDemuxWorker::SeekToEnd() {
    AVStream* video = source->VideoStream();
    const int64_t start = video->start_time == AV_NOPTS_VALUE ? 0 : video->start_time;
    const int64_t duration = source->DurationUs();
    // Without a known duration there is no end to aim at, and the seek fails before anything has
    // moved.
    if (duration <= 0) return -1;
    const int64_t ts = av_rescale_q(duration, AV_TIME_BASE_Q, video->time_base) + start;
    const int result = SeekLow(source->VideoIndex(), ts, AVSEEK_FLAG_BACKWARD);
    if (result < 0) return result;
    FlushQueues();
    if (IPlaybackClock* player = playback.load()) player->ResetClocksAfterSeek();
    AlignAfterSeek(VideoSeconds(ts));
    return result;
}

int CDemuxWorker::SeekToTime() {
    AVStream* video = source->VideoStream();
    const int64_t start = video->start_time == AV_NOPTS_VALUE ? 0 : video->start_time;
    // Converts to stream units and adds the stream's own start: 2.5 s in a time base of 1/90000
    // with start 3000 gives 225000 + 3000 = 228000.
    const int64_t ts =
        seekTarget > 0 ? av_rescale_q(seekTarget, AV_TIME_BASE_Q, video->time_base) + start : start;
    if (IPlaybackClock* player = playback.load()) player->ResetClocksAfterSeek();
    const int result = SeekLow(source->VideoIndex(), ts, AVSEEK_FLAG_BACKWARD);
    if (result < 0) return result;
    FlushQueues();
    // Streaming seeks to the start come through here and not through SeekToStart, so they need the
    // same reset of the clocks.
    if (seekTarget <= 0)
        if (IPlaybackClock* player = playback.load()) player->ResetClocks();
    AlignAfterSeek(VideoSeconds(ts));
    return result;
}

int CDemuxWorker::SeekLow(int stream, int64_t ts, int flags) {
    AVFormatContext* input = source->Input();
    const bool backward = flags & AVSEEK_FLAG_BACKWARD;
    // A backward seek may land on any earlier key frame but at most 2 units past the target: for
    // 228000 the upper bound is 228002. A forward seek mirrors this.
    const int64_t low = backward ? INT64_MIN : ts - 2;
    const int64_t high = backward ? ts + 2 : INT64_MAX;
    if (!IsStreaming()) return avformat_seek_file(input, stream, low, ts, high, flags);

    // The byte position to return to if the seek fails.
    const int64_t noted = avio_tell(input->pb);
    std::vector<SeekIndexEntry> index;
    {
        std::lock_guard guard(streamingLock);
        index = streaming.seekIndex;
    }
    // The entry with the greatest time at or before ts (the first when ts precedes all).
    auto after =
        std::upper_bound(index.begin(), index.end(), ts,
                         [](int64_t time, const SeekIndexEntry& entry) { return time < entry.timestamp; });
    // With entries at 0, 100 and 200, a target of 150 or of exactly 100 picks 100, and a target of
    // -5 picks the entry at 0.
    const SeekIndexEntry* entry = index.empty() ? nullptr : &*(after == index.begin() ? after : after - 1);
    // FFmpeg names its MP4 demuxer by a comma-separated list that begins with "mov", so the test
    // below compares only the start of the name.
    const std::string format = input->iformat->name;
    int result = 0;
    if (format.rfind("mov", 0) == 0 || format == "avi") {
        // These formats seek by their own index; the entry's time keeps the target on a key frame.
        result = avformat_seek_file(input, stream, low, entry ? entry->timestamp : ts, high, flags);
    } else if (!entry) {
        // Other formats cannot be placed without an index, so this counts as a failed seek and
        // takes the restoring path below.
        result = AVERROR(EINTR);
    } else {
        // A raw byte seek: the demuxer's buffers and parsing state start afresh at the entry.
        avformat_flush(input);
        result = avio_seek(input->pb, entry->offset, SEEK_SET) < 0 ? -1 : 0;
    }
    if (result >= 0) {
        EnsurePiece();
        return result;
    }
    // What the demuxer has buffered may belong to the failed target, so it is dropped before the
    // old position is restored. The downloader is then pointed at that position again, and the
    // caller still gets the error.
    avformat_flush(input);
    avio_seek(input->pb, noted, SEEK_SET);
    EnsurePiece();
    return result;
}

// Finds the piece that holds the read position, has it fetched and waits for it. Returns its
// number, or -1 when no piece covers the position. The downloader is paused while the choice
// changes and is resumed in both cases.
int CDemuxWorker::EnsurePiece() {
    DemuxStreaming copy;
    {
        std::lock_guard guard(streamingLock);
        copy = streaming;
    }
    AVIOContext* reader = source->Input()->pb;
    const int64_t position = avio_tell(reader);
    if (copy.pauseDownload) copy.pauseDownload(true);
    int found = -1;
    for (size_t i = 0; i < copy.pieces.size(); ++i) {
        // The end is exclusive: with pieces of 1000 bytes at 0 and 1000, position 1000 belongs to
        // the second.
        if (position >= copy.pieces[i].offset && position < copy.pieces[i].offset + copy.pieces[i].size) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found >= 0 && copy.selectPiece) copy.selectPiece(found);
    if (copy.pauseDownload) copy.pauseDownload(false);
    if (found < 0) return -1;
    // Reading the whole piece makes the read hook wait until it has arrived.
    const StreamPiece& piece = copy.pieces[static_cast<size_t>(found)];
    std::vector<unsigned char> scratch(static_cast<size_t>(std::max(piece.size, 0)));
    if (avio_seek(reader, piece.offset, SEEK_SET) >= 0 && !scratch.empty())
        avio_read(reader, scratch.data(), static_cast<int>(scratch.size()));
    // The read was only for waiting, so the demuxer must find the position where the seek had left
    // it.
    avio_seek(reader, position, SEEK_SET);
    return found;
}

// Even an empty value switches IsStreaming on, and with it the seeking by index.
void CDemuxWorker::SetStreaming(DemuxStreaming value) {
    std::lock_guard guard(streamingLock);
    streaming = std::move(value);
    streamingSet = true;
}

bool CDemuxWorker::IsStreaming() const {
    std::lock_guard guard(streamingLock);
    return streamingSet;
}

// When streaming without an index, SeekLow can place only the mov family and avi; seeks in other
// formats fail.
bool CDemuxWorker::HasSeekIndex() const {
    std::lock_guard guard(streamingLock);
    return !streaming.seekIndex.empty();
}
