// The demultiplexer thread of a player's input: reads the file and sorts its packets into the audio and the
// video queue, keeps the queues bounded, reports the end of the input and performs every seek of the FFmpeg
// player. In cloud streaming it works on a file that is still downloading (DemuxStreaming).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/services/WorkerThread.h"
#include "playback/DemuxStreaming.h"
#include "playback/PacketQueue.h"

class CVideoSource;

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

    CVideoSource* source = nullptr;
    std::unique_ptr<CPacketQueue> audioQueue;
    std::unique_ptr<CPacketQueue> videoQueue;
    int64_t seekTarget = 0;
    std::atomic<bool> waitingForData{false};
    std::atomic<int> streamingStop{0};
    mutable std::mutex streamingLock;
    DemuxStreaming streaming;
    bool streamingSet = false;
};
