// A FIFO of demultiplexed packets handed from the demultiplexer thread to the decode and audio threads.
// The flush marker (IsFlushPacket) travels in it like a packet: its consumer flushes its decoder.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct AVPacket;

// The marker that tells a consumer to flush its decoder instead of decoding. Never freed.
AVPacket* FlushPacket();
bool IsFlushPacket(const AVPacket* packet);

class CPacketQueue {
  public:
    CPacketQueue() = default;
    ~CPacketQueue();
    CPacketQueue(const CPacketQueue&) = delete;
    CPacketQueue& operator=(const CPacketQueue&) = delete;

    // Takes the packet's data (it is left blank). With dedupe, a packet of the same stream as the last one
    // queued whose pts is not greater than that one's is dropped (0). -1 for a null packet or a failed copy.
    int Put(AVPacket* packet, bool dedupe);
    // 1 and the packet moved into `out`; 0 when empty and not blocking; -1 when aborted or without `out`.
    // Blocking waits until a packet arrives, the queue is aborted or woken, or 50 ms passed (then 0).
    int Get(bool block, AVPacket* out);
    // Wakes a waiter when the queue is empty (end of input, pausing).
    void WakeIfEmpty();
    void Abort();
    void ClearAbort();
    bool IsAborted() const;
    // Frees every queued packet.
    void Flush();

    int Count() const;
    int64_t Bytes() const;
    // The dts of the first queued packet that is not the flush marker; false when there is none.
    bool FirstDts(int64_t* dts) const;

  private:
    mutable std::mutex lock;
    std::condition_variable condition;
    std::deque<AVPacket*> packets;
    bool aborted = false;
    bool woken = false;
    int64_t bytes = 0;
};
