/*
 * Carries packets between threads in arrival order under one mutex, with the byte total kept in
 * step with the list. Put moves each accepted packet into one it allocates, and Get moves the
 * contents on and frees that shell, so the queue owns what it holds except the shared flush
 * marker. After Abort, Get returns -1 even while packets are queued, until ClearAbort; the packets
 * themselves stay until Get or Flush takes them.
 */
#include "playback/PacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace {
constexpr auto kMaxWait = std::chrono::milliseconds(50);
// The marker is recognised by its data pointer (copies handed out by Get keep it); it owns no buffer.
uint8_t flushText[] = "FLUSH";
AVPacket MakeFlushMarker() {
    AVPacket marker{};
    marker.data = flushText;
    marker.size = 0;
    marker.stream_index = -1;
    return marker;
}
AVPacket flushMarker = MakeFlushMarker();
}  // namespace

AVPacket* FlushPacket() {
    return &flushMarker;
}

bool IsFlushPacket(const AVPacket* packet) {
    return packet && packet->data == flushText;
}

CPacketQueue::~CPacketQueue() {
    Flush();
}

int CPacketQueue::Put(AVPacket* packet, bool dedupe) {
    if (!packet) return -1;
    std::lock_guard guard(lock);
    // The marker is queued by its own address, since moving from it would blank the one shared
    // object. It adds nothing to the byte total.
    if (IsFlushPacket(packet)) {
        packets.push_back(packet);
        condition.notify_one();
        return 0;
    }
    // With pts 3000 last in the queue, 3000 or 2000 on the same stream is dropped and 3001 is
    // kept. Behind a flush marker the test is skipped, so lower time stamps after a seek get in.
    if (dedupe && !packets.empty() && !IsFlushPacket(packets.back()) &&
        packets.back()->stream_index == packet->stream_index && packet->pts <= packets.back()->pts) {
        av_packet_unref(packet);
        return 0;
    }
    AVPacket* copy = av_packet_alloc();
    if (!copy) return -1;
    av_packet_move_ref(copy, packet);
    packets.push_back(copy);
    // The size comes from the copy because the move has reset the caller's packet.
    bytes += copy->size;
    condition.notify_one();
    return 0;
}

int CPacketQueue::Get(bool block, AVPacket* out) {
    if (!out) return -1;
    std::unique_lock guard(lock);
    for (;;) {
        if (aborted) return -1;
        if (!packets.empty()) {
            AVPacket* packet = packets.front();
            packets.pop_front();
            if (IsFlushPacket(packet)) {
                // The struct assignment below would overwrite, and so leak, a buffer that the
                // caller's packet still refers to.
                av_packet_unref(out);
                *out = *packet;
                return 1;
            }
            bytes -= packet->size;
            av_packet_move_ref(out, packet);
            av_packet_free(&packet);
            return 1;
        }
        if (!block) return 0;
        // A bounded wait: a wake that came just before the wait cannot leave a consumer asleep for good.
        woken = false;
        condition.wait_for(guard, kMaxWait, [this] { return aborted || woken || !packets.empty(); });
        // A wake or a timeout with nothing queued ends here; an abort goes round again and returns
        // -1 at the top.
        if (packets.empty() && !aborted) return 0;
    }
}

void CPacketQueue::WakeIfEmpty() {
    std::lock_guard guard(lock);
    if (packets.empty()) {
        woken = true;
        condition.notify_all();
    }
}

void CPacketQueue::Abort() {
    std::lock_guard guard(lock);
    aborted = true;
    condition.notify_all();
}

void CPacketQueue::ClearAbort() {
    std::lock_guard guard(lock);
    aborted = false;
}

bool CPacketQueue::IsAborted() const {
    std::lock_guard guard(lock);
    return aborted;
}

void CPacketQueue::Flush() {
    std::lock_guard guard(lock);
    for (AVPacket* packet : packets) {
        // The marker is a static object that av_packet_alloc never made, so it must not be freed.
        if (!IsFlushPacket(packet)) av_packet_free(&packet);
    }
    packets.clear();
    bytes = 0;
}

int CPacketQueue::Count() const {
    std::lock_guard guard(lock);
    return static_cast<int>(packets.size());
}

int64_t CPacketQueue::Bytes() const {
    std::lock_guard guard(lock);
    return bytes;
}

bool CPacketQueue::FirstDts(int64_t* dts) const {
    std::lock_guard guard(lock);
    for (const AVPacket* packet : packets) {
        if (IsFlushPacket(packet)) continue;
        if (dts) *dts = packet->dts;
        return true;
    }
    return false;
}
