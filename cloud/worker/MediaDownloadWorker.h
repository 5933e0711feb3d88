// Fetches one cloud video into a local file in the order the player reads it, so that playback can start
// before the whole file is there: the header chunks first, then 2 MiB of read-ahead, then announcing the
// start (WM_DOWNLOAD_STARTED), then reading ahead range by range while the player asks for the chunks it
// needs next (RequestChunk), which jump the queue. Once every chunk is in, the file is checked against the
// video's key: bytes that are not the ones it names end the download as incomplete and the file is removed.
#pragma once

#include <atomic>
#include <string>

#include "cloud/layout/MapText.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/MediaChunks.h"

namespace cloud {

class CMediaDownloadWorker : public CCloudWorker {
  public:
    static constexpr int kPendingLimit = 6;
    static constexpr uint64_t kReadAheadBytes = 2u << 20;

    CMediaDownloadWorker();
    ~CMediaDownloadWorker() override;

    // The target file (created at the video's size) and the video's object key, before Start.
    void SetTarget(std::string targetPath, std::string objectKey);
    // Tables read by the player once WM_DOWNLOAD_STARTED arrived; they do not change afterwards except for
    // the chunks' states.
    int HeaderCount() const { return headerCount_; }
    const ChunkTable& Table() const { return table_; }
    const std::vector<layout::KeyFrame>& KeyFrames() const { return keyFrames_; }

    // The player's request: a located chunk not yet requested is fetched next.
    void RequestChunk(CMediaChunk& chunk);
    // The player moved (a seek): the read-ahead goes on from the first read after the header that uses the
    // chunk of that index (or, when none does, the first that starts after it). Ranges a seek forward skips
    // are fetched once the read-ahead reaches the end, so the file still completes. Any thread.
    void SelectPiece(int chunkIndex);

    void ReleaseResources() override;

  protected:
    bool PrepareJob() override;
    void RunJob() override;

  private:
    bool LoadMap();
    bool FetchInitialChunks();
    // Schedules the chunk's GET unless it was requested; false (with the error text) for a chunk that lies
    // beyond the pieces.
    bool ScheduleChunk(CMediaChunk& chunk);
    std::unique_ptr<CTransferTask> ChunkTask(CMediaChunk& chunk);
    void GetMediaPieceTask(std::unique_ptr<CTransferTask> task);
    void ScheduleTask(std::unique_ptr<CTransferTask> task);
    bool FailWith(std::string text);
    // Every chunk fetched well: all requested, none queued or under way, no failure (waits for the pool).
    bool AllChunksFetched();
    // False (the file removed, the error text set) when the finished file is not the one the key names.
    bool CheckFinishedFile();

    std::string targetPath_;
    std::string objectKey_;
    std::unique_ptr<CTransferTask> mapTask_;  // the ".map" GET with the medium's metadata
    int headerCount_ = 0;
    std::atomic<size_t> nextRange_{0};
    std::atomic<bool> rangesSkipped_{false};
    ChunkTable table_;
    std::vector<layout::KeyFrame> keyFrames_;
};

// The process's current media download worker, set and cleared by the play pane.
void SetCurrentMediaDownloadWorker(CMediaDownloadWorker* worker);
CMediaDownloadWorker* CurrentMediaDownloadWorker();

}  // namespace cloud
