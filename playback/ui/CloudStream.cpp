/*
 * Maps a read to the chunks it touches, requests those nobody has asked for and holds the reading
 * thread in a polling loop until their done flags are set. The flags lie in an array parallel to
 * the table, so the chunks must stay ordered and their number fixed while the stream lives.
 * MarkDone or Stop ends a wait; a stream reported dry also needs the pane to set waitingForData.
 */
#include "playback/ui/CloudStream.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "playback/PlayerMessages.h"

namespace {

std::atomic<CCloudStream*> g_registered{nullptr};

// Clears the busy flag however the read leaves.
class BusyScope {
  public:
    explicit BusyScope(std::atomic<bool>& flag) : m_flag(flag) { m_flag.store(true); }
    ~BusyScope() { m_flag.store(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    std::atomic<bool>& m_flag;
};

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

CCloudStream::CCloudStream(const cloud::ChunkTable& table, HWND pane, Hooks hooks)
    : m_table(table),
      m_pane(pane),
      m_hooks(std::move(hooks)),
      m_done(std::make_unique<std::atomic<bool>[]>(table.Chunks().size())) {}

CCloudStream::~CCloudStream() {
    Stop();
    UnregisterCloudStream(this);
}

// Binary search over exclusive ends: with chunks ending at 100 and 200, position 99 gives 0, 100
// gives 1 and 200 gives 2, the count.
size_t CCloudStream::FirstChunkEndingAfter(int64_t position) const {
    const auto& chunks = m_table.Chunks();
    const auto it = std::partition_point(chunks.begin(), chunks.end(),
                                         [position](const auto& chunk) { return chunk->end <= position; });
    return static_cast<size_t>(it - chunks.begin());
}

// Searches by start, then compares the pointer, so null or a chunk of another table gives the
// count, which MarkDone and IsDone ignore.
size_t CCloudStream::IndexOf(const cloud::CMediaChunk* chunk) const {
    if (!chunk) return m_table.Chunks().size();
    const size_t index = FirstChunkEndingAfter(chunk->start);
    return index < m_table.Chunks().size() && m_table.Chunks()[index].get() == chunk
               ? index
               : m_table.Chunks().size();
}

void CCloudStream::MarkDone(const cloud::CMediaChunk* chunk) {
    const size_t index = IndexOf(chunk);
    if (index < m_table.Chunks().size()) m_done[index].store(true);
}

bool CCloudStream::IsDone(const cloud::CMediaChunk* chunk) const {
    const size_t index = IndexOf(chunk);
    return index < m_table.Chunks().size() && m_done[index].load();
}

void CCloudStream::Stop() {
    m_active.store(false);
    while (m_hookBusy.load())
        SleepMs(kPollMs);
}

bool CCloudStream::Read(int64_t position, int64_t size) {
    if (!m_active.load()) return false;
    BusyScope busy(m_hookBusy);
    const auto& chunks = m_table.Chunks();
    const size_t first = FirstChunkEndingAfter(position);
    if (first == chunks.size()) return false;
    // A size of zero or less counts as one byte. With ends at 100 and 200, position 90 and size 20
    // reach byte 109 and so the second chunk; size 10 stops at 99.
    const int64_t lastByte = position + std::max<int64_t>(size, 1) - 1;
    size_t last = first;
    while (last + 1 < chunks.size() && chunks[last]->end <= lastByte)
        ++last;

    bool allDone = true;
    int64_t needed = 0;
    for (size_t i = first; i <= last; ++i) {
        needed += chunks[i]->end - chunks[i]->start;
        if (m_done[i].load()) continue;
        allDone = false;
        if (chunks[i]->state.load() == cloud::CMediaChunk::kNotRequested && m_hooks.requestChunk)
            m_hooks.requestChunk(*chunks[i]);
    }
    if (allDone) return true;

    // Read-ahead applies only when something is missing. With chunks of 1,000,000 bytes a
    // one-chunk read waits for three, or two during a seek. Chunks after last are awaited but not
    // requested here.
    int64_t wanted = std::max(needed, seeking.load() ? kSeekReadAheadBytes : kReadAheadBytes);
    for (size_t i = first; i < chunks.size() && wanted > 0; ++i) {
        if (!WaitFor(i)) return false;
        wanted -= chunks[i]->end - chunks[i]->start;
    }
    return true;
}

bool CCloudStream::WaitFor(size_t index) {
    while (!m_done[index].load()) {
        if (!m_active.load()) return false;
        if (!waitingForData.load() && !seeking.load() && m_hooks.playerStarved && m_hooks.playerStarved())
            ReportDry();
        SleepMs(kPollMs);
    }
    // A stop wins even if the chunk has just arrived.
    return m_active.load();
}

void CCloudStream::ReportDry() {
    if (m_hooks.pausePlayer) m_hooks.pausePlayer();
    PlayerSendTimeout(m_pane, WM_PLAYER_BUFFERING, 1, 0);
    // Without holding here until the pane answers, WaitFor would report the same dry spell again
    // on its next round.
    while (!waitingForData.load() && m_active.load())
        SleepMs(kDryPollMs);
}

bool RegisterCloudStream(CCloudStream* stream) {
    CCloudStream* expected = nullptr;
    // On failure expected holds the current stream, so registering the same one twice succeeds and
    // a second one is refused.
    return g_registered.compare_exchange_strong(expected, stream) || expected == stream;
}

void UnregisterCloudStream(CCloudStream* stream) {
    CCloudStream* expected = stream;
    // Clears the slot only if this stream holds it.
    g_registered.compare_exchange_strong(expected, nullptr);
}

CCloudStream* RegisteredCloudStream() {
    return g_registered.load();
}
