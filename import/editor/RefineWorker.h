// The refine worker: decodes the full picture of a camera RAW file or a large photo on its own thread and
// hands it to the edit document as its working and committed image.
#pragma once

#include <atomic>
#include <optional>

#include "core/db/MediaRecord.h"
#include "core/services/WorkerThread.h"
#include "media/edit/FilterBlocks.h"

class CEditWorker;

class CRefineWorker : public CWorkerThread {
  public:
    static constexpr std::chrono::milliseconds kRefineStopLimit{90000};

    explicit CRefineWorker(CEditWorker& document);
    ~CRefineWorker() override;

    // The photo to load at the next Start.
    void SetMedia(const CMediaRecord& media) { m_media = media; }
    // The photo set last, or null.
    const CMediaRecord* Media() const { return m_media ? &*m_media : nullptr; }

    // 0 without a photo or while a load still runs; else clears the done flag and starts the load.
    int Start() override;
    // Cancels the decode, then stops the thread (waiting up to kRefineStopLimit).
    int Stop() override;
    // The thread has finished (the picture was handed over, dropped or failed).
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }

  private:
    void Load();

    CEditWorker& m_document;
    std::optional<CMediaRecord> m_media;
    CancelFlag m_cancel{0};
    std::atomic<bool> m_done{false};
};
