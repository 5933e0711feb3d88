// The background worker that moves objects between this computer and the storage service. One worker runs
// one job on a thread of its own, chosen by its kind, and spreads single transfers over a small pool: one PUT
// (kind 3), a download queue that windows feed with GET tasks (kind 4), the media download worker derived
// from it (kind 5), the delete job (kind 6) and one HEAD (kind 7). Results reach windows as the messages of
// TransferMessages.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/s3/S3Access.h"
#include "cloud/s3/S3Status.h"
#include "cloud/worker/CloudLibraryWrite.h"
#include "cloud/worker/MediaDownloadPlan.h"
#include "cloud/worker/TransferPool.h"
#include "cloud/worker/TransferTask.h"
#include "core/services/WorkerThread.h"

namespace cloud {

enum CloudWorkerKind : int {
    kUploadJob = 1,
    kReUploadJob = 2,
    kSinglePut = 3,
    kDownloadQueue = 4,
    kMediaDownload = 5,
    kDeleteJob = 6,
    kHeadJob = 7,
};

// The objects of one medium to delete; it belongs to the window that gave the list (the delete job's
// progress message points to it).
struct DeleteEntry {
    int mediaKind = 0;  // 1 video
    std::string objectKey;
    int pieceCount = 0;
};

// The local cache's answer for a medium: its complete cached file, or the partial (".sing") file a download
// writes to. The web thumbnail cache of the media grid answers it.
struct MediaCacheAnswer {
    bool complete = false;
    std::string path;
};
using MediaCacheLookup = std::function<MediaCacheAnswer(const CloudMedium&)>;

class CCloudWorker : public CWorkerThread {
  public:
    static constexpr int kDefaultPendingLimit = 8;

    CCloudWorker(int kind, bool usePool);
    ~CCloudWorker() override;

    // 1 started; 0 refused with the error text.
    int Start() override;
    // Waits for the thread however long it takes.
    int Stop() override;
    int Pause(bool pause) override;
    // Pool, queued tasks and the job's tasks.
    virtual void ReleaseResources();
    // Records the status (unless one is recorded or the worker stopped) and asks the thread to stop, without
    // waiting (a job may abort itself).
    void Abort(s3::S3Status status);
    bool IsStopping() const override { return CWorkerThread::IsStopping() || aborted_.load(); }

    int Kind() const { return kind_; }
    void SetWindow(HWND window) { window_ = window; }
    HWND Window() const { return window_; }
    void SetProtocol(s3::S3Protocol protocol) { protocol_ = protocol; }
    void SetPendingLimit(int limit) { pendingLimit_ = limit; }
    int PendingLimit() const { return pendingLimit_; }
    bool ReportsProgress() const { return progress_; }
    // The image editor's download queue reports its bytes too (WM_TRANSFER_PROGRESS); set before Start.
    void SetReportsProgress(bool on) { progress_ = on; }

    void SetSinglePutTask(std::unique_ptr<CTransferTask> task) { putTask_ = std::move(task); }
    CTransferTask* SinglePutTask() const { return putTask_.get(); }
    // Kind 3 writes the cloud library instead of one task: checked against the version read, merged onto a
    // newer one (CloudLibraryWrite.h).
    void SetLibraryWrite(CloudLibraryWrite write) { libraryWrite_ = std::move(write); }
    // After the library write: changes that could not be kept, and whether other changes were taken in.
    int LostChanges() const { return lostChanges_.load(); }
    bool TookOtherChanges() const { return tookOtherChanges_.load(); }
    void SetHeadTask(std::unique_ptr<CTransferTask> task) { headTask_ = std::move(task); }
    CTransferTask* HeadTask() const { return headTask_.get(); }
    // Borrowed: the entries stay the caller's and must outlive the job.
    void SetDeleteEntries(std::vector<DeleteEntry>* entries) { deleteEntries_ = entries; }

    // Kind 4 and 5: puts the task at the back of the queue, or at the front (taken next). 0 without a queue.
    int QueueDownload(std::unique_ptr<CTransferTask> task, bool atBack);
    void ClearDownloadQueue();
    size_t QueuedDownloads() const;
    // Takes the first queued task that `match` accepts out of the queue (the web thumbnail cache moves a
    // medium's waiting download into its batch); null when none does.
    std::unique_ptr<CTransferTask> TakeQueuedDownload(const std::function<bool(const CTransferTask&)>& match);

    // Kind 4, on the caller's thread: queues the GETs of a medium into its target file, created at the
    // medium's size. `path` names a folder (the medium's cache name is appended) or, empty, the local cache:
    // a medium complete there is answered at once with WM_TRANSFER_ITEM_DONE (1, 0). A video's ".map" is
    // fetched here first. The medium's size, or 0 when nothing was queued.
    uint64_t QueueMediaDownload(std::string& path, const CloudMedium& medium, bool video, HWND window,
                                bool wantMetadata, const MediaCacheLookup& cache);

    s3::S3Status ErrorStatus() const { return errorStatus_.load(); }
    std::string ErrorText() const;
    uint64_t TotalBytes() const { return totalBytes_.load(); }

    // The transfer routines every job uses; each repeats its request while the status is retryable.
    // A PUT from the task's file or data buffer; the task stays the caller's.
    void PutObjectTask(CTransferTask& task);
    // A GET into the task's file or buffer: opens, fetches, closes. The task's status tells the outcome; a
    // GET that wrote fewer bytes than its range asked for fails.
    void RunGet(CTransferTask& task);
    // RunGet, then the task goes to its window (WM_TRANSFER_ITEM_DONE), or is freed when the worker stops or
    // the window is gone.
    void GetObjectTask(std::unique_ptr<CTransferTask> task);
    // A memory GET on the calling thread, without messages; the task stays the caller's.
    void GetObjectNow(CTransferTask& task);
    // `abortWhenStopping`: the upload job's deletes of replaced objects end on a stop; others delete anyway.
    void DeleteObjectTask(CTransferTask& task, bool abortWhenStopping);
    void HeadObjectTask(CTransferTask& task);

  protected:
    // Makes the download queue ready to take tasks; true.
    bool EnableQueue();
    // The queue's next task, or null.
    std::unique_ptr<CTransferTask> TakeQueuedTask();
    TransferPool* Pool() const { return pool_.get(); }
    void SetErrorStatus(s3::S3Status status) { errorStatus_.store(status); }
    void RecordLibraryWrite(const CloudLibraryWriteResult& written) {
        lostChanges_.store(written.lostChanges);
        tookOtherChanges_.store(written.merged);
    }
    void AddTotalBytes(uint64_t bytes) { totalBytes_ += bytes; }
    void SetErrorText(std::string text);
    void RecordFirstError(s3::S3Status status);
    // What Start checks and prepares beyond the base: false refuses with the text already set.
    virtual bool PrepareJob();
    virtual void RunJob();
    s3::S3BucketAccess AccessFor(const std::string& key) const;

  private:
    bool QueueVideoDownload(const std::string& target, const CloudMedium& medium, HWND window,
                            bool wantMetadata);
    void DownloadQueueLoop();
    void DeleteJob();
    void SinglePutJob();
    void HeadJob();
    void PostFinished(WPARAM wParam, LPARAM lParam);
    s3::S3Status GetAttempt(CTransferTask& task);
    void ReportProgress(HWND window, WPARAM moved, LPARAM takenBack) const;

    const int kind_;
    bool usePool_;
    bool progress_;
    int pendingLimit_ = kDefaultPendingLimit;
    s3::S3Protocol protocol_;
    HWND window_ = nullptr;
    std::unique_ptr<TransferPool> pool_;
    mutable std::mutex queueLock_;
    bool queueReady_ = false;  // guarded by queueLock_
    std::deque<std::unique_ptr<CTransferTask>> queue_;
    std::unique_ptr<CTransferTask> putTask_;
    std::unique_ptr<CTransferTask> headTask_;
    std::optional<CloudLibraryWrite> libraryWrite_;
    std::atomic<int> lostChanges_{0};
    std::atomic<bool> tookOtherChanges_{false};
    std::vector<DeleteEntry>* deleteEntries_ = nullptr;
    std::atomic<bool> aborted_{false};
    std::atomic<uint64_t> totalBytes_{0};
    std::atomic<s3::S3Status> errorStatus_{s3::S3Status::OK};
    mutable std::mutex textLock_;
    std::string errorText_;
};

}  // namespace cloud
