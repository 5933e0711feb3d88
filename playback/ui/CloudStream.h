// The read side of playing a cloud video while it downloads. Every read the player's input makes passes
// through Read (the player's read hook, on the demultiplexer or seek thread): it asks the download worker
// for the chunks the read needs, waits until they and a little more have arrived, and when the player has
// nothing left to show meanwhile it pauses the player and tells the pane that the stream ran dry
// (WM_PLAYER_BUFFERING 1). The pane marks chunks done as their transfers end and stops the stream before it
// goes. The flags are shared between those threads, so all are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cloud/worker/MediaChunks.h"
#include "platform/base/Types.h"

class CCloudStream {
  public:
    // Read-ahead a read waits for beyond what it needs; less during a seek, which wants its picture soon.
    static constexpr int64_t kReadAheadBytes = 2'097'152;
    static constexpr int64_t kSeekReadAheadBytes = 1'048'576;
    static constexpr int kPollMs = 10;
    static constexpr int kDryPollMs = 5;

    struct Hooks {
        // Queues the chunk at the front of the worker's downloads (the worker ignores a requested one).
        std::function<void(cloud::CMediaChunk&)> requestChunk;
        // The player has no packets left to decode: a wait now shows on screen.
        std::function<bool()> playerStarved;
        std::function<void()> pausePlayer;
    };

    // `pane` receives WM_PLAYER_BUFFERING; the table belongs to the download worker and outlives the stream.
    CCloudStream(const cloud::ChunkTable& table, HWND pane, Hooks hooks);
    ~CCloudStream();
    CCloudStream(const CCloudStream&) = delete;
    CCloudStream& operator=(const CCloudStream&) = delete;

    // The read hook: true when the bytes [position, position + size) may be read; false (end of data) when
    // the stream is stopped or the position lies past every chunk.
    bool Read(int64_t position, int64_t size);

    // A chunk's transfer ended well (UI thread).
    void MarkDone(const cloud::CMediaChunk* chunk);
    bool IsDone(const cloud::CMediaChunk* chunk) const;
    // Stops the reads: a read under way returns false; returns once no read is inside the hook.
    void Stop();
    void Resume() { m_active.store(true); }
    bool IsActive() const { return m_active.load(); }
    bool IsReading() const { return m_hookBusy.load(); }

    // Set by the pane while it handles a cloud seek, and while its wait state is shown.
    std::atomic<bool> seeking{false};
    std::atomic<bool> waitShown{false};
    // The pane knows the stream is dry (its answer to WM_PLAYER_BUFFERING 1).
    std::atomic<bool> waitingForData{false};

  private:
    // Index of the first chunk that ends after the position; the chunk count when there is none.
    size_t FirstChunkEndingAfter(int64_t position) const;
    size_t IndexOf(const cloud::CMediaChunk* chunk) const;
    // Waits for the chunk; false when the stream stopped meanwhile.
    bool WaitFor(size_t index);
    void ReportDry();

    const cloud::ChunkTable& m_table;
    HWND m_pane;
    Hooks m_hooks;
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_hookBusy{false};
};

// The one stream the process plays at a time (null when none); set and cleared by the pane that owns it.
bool RegisterCloudStream(CCloudStream* stream);
void UnregisterCloudStream(CCloudStream* stream);
CCloudStream* RegisteredCloudStream();
