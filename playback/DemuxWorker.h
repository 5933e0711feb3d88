// The demultiplexer thread of a player's input: reads the file and sorts its packets into the audio and the
// video queue, keeps the queues bounded, reports the end of the input and performs every seek of the FFmpeg
// player. In cloud streaming it works on a file that is still downloading (DemuxStreaming).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/services/WorkerThread.h"
#include "platform/base/Types.h"
#include "playback/DemuxStreaming.h"
#include "playback/PacketQueue.h"

class CAudioOutput;
class CVideoSource;

// What a seek changes in the player that plays from the demultiplexer: its video clock and timers, and the
// audio output that follows the new position.
class IPlaybackClock {
  public:
    virtual ~IPlaybackClock() = default;
    // Seconds of the current picture.
    virtual double VideoClock() const = 0;
    virtual void SetVideoClock(double seconds) = 0;
    virtual void ResetClocks() = 0;
    virtual void ResetClocksAfterSeek() = 0;
    // Null without sound.
    virtual CAudioOutput* Audio() const = 0;
    virtual HWND NotifyTarget() const = 0;
};

class CDemuxWorker : public CWorkerThread {
  public:
    // The seek target that stands for the end of the file.
    static constexpr int64_t kSeekEnd = INT64_MIN;
    // Queue bounds: audio once the sound plays, video always.
    static constexpr int64_t kMaxAudioQueueBytes = 0xA00000;
    static constexpr int64_t kMaxVideoQueueBytes = 0x3200000;

    explicit CDemuxWorker(CVideoSource* source);
    ~CDemuxWorker() override;

    int Start() override { return Start(true); }
    int Start(bool run);
    int Stop() override;
    int Pause(bool pause) override;

    // Microseconds, or kSeekEnd. true on success.
    bool Seek(int64_t targetUs);
    int SeekToStart();
    int SeekToEnd();
    int SeekToTime();
    // Seeks the input to `ts` (stream units) of `stream`; backward (flag bit 0) lands at or before it. In
    // cloud streaming the seek index gives the byte position and the piece there is fetched first.
    int SeekLow(int stream, int64_t ts, int flags);

    // The player whose clocks the seeks move (null: none).
    void SetPlaybackClock(IPlaybackClock* value) { playback.store(value); }

    CPacketQueue* AudioQueue() const { return audioQueue.get(); }
    CPacketQueue* VideoQueue() const { return videoQueue.get(); }

    // Cloud streaming (set by the play pane after the player started).
    void SetStreaming(DemuxStreaming streaming);
    bool IsStreaming() const;
    bool HasSeekIndex() const;
    // Set by the pane while the cloud stream is dry; the worker answers WM_PLAYER_BUFFERING 0 once data came.
    void SetWaitingForData(bool waiting) { waitingForData.store(waiting); }
    bool IsWaitingForData() const { return waitingForData.load(); }
    // 0 streaming goes on; 2 streaming was stopped (a cloud seek that ends sends no message).
    void SetStreamingStop(int value) { streamingStop.store(value); }
    int StreamingStop() const { return streamingStop.load(); }

  private:
    void Run();
    void ReadOnePacket(AVPacket* packet);
    // Empties both queues and tells their consumers to flush their decoders.
    void FlushQueues();
    // After a seek: queues packets up to the first video time stamp, which sets the clocks.
    void AlignAfterSeek(double fallbackSeconds);
    double VideoSeconds(int64_t timestamp) const;
    // Cloud streaming: makes the downloader fetch the piece under the read position and waits for it.
    // The piece's index, or -1 when no piece holds the position.
    int EnsurePiece();

    CVideoSource* source = nullptr;
    std::atomic<IPlaybackClock*> playback{nullptr};
    int64_t lastErrorPosition = -1;
    bool endTold = false;
    std::unique_ptr<CPacketQueue> audioQueue;
    std::unique_ptr<CPacketQueue> videoQueue;
    int64_t seekTarget = 0;
    std::atomic<bool> waitingForData{false};
    std::atomic<int> streamingStop{0};
    mutable std::mutex streamingLock;
    DemuxStreaming streaming;
    bool streamingSet = false;
};
