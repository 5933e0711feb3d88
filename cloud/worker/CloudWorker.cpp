/*
 * Runs the worker's job for its kind, a single PUT or library write, one HEAD, a list of deletes
 * or a queue of downloads, on a thread of its own, and tells a window how it went. The job's input
 * is set first; Start then checks it, clears the results of the last run and launches RunJob. The
 * download and delete jobs hand requests to the pool when there is one, while the single jobs run
 * theirs on the worker's thread. The queue, the error text and the atomic status fields are shared
 * with other threads, hence the two locks.
 */
#include "cloud/worker/CloudWorker.h"

#include <algorithm>
#include <thread>

#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/TransferMessages.h"

namespace cloud {
namespace {

using s3::S3Status;
using namespace std::chrono_literals;

bool ReportsProgressByKind(int kind) {
    return kind != kDownloadQueue && kind != kMediaDownload;
}

}  // namespace

// The configured protocol is read once, here; a later change of the setting reaches this worker
// only through SetProtocol.
CCloudWorker::CCloudWorker(int kind, bool usePool)
    : CWorkerThread(kWaitWithoutLimit),
      kind_(kind),
      usePool_(usePool),
      progress_(ReportsProgressByKind(kind)),
      protocol_(ConfiguredProtocol()) {}

// The thread must have ended before the members it uses go away. The call names its class because
// a destructor does not reach a derived override.
CCloudWorker::~CCloudWorker() {
    StopBeforeDestruction();
    CCloudWorker::ReleaseResources();
}

int CCloudWorker::Stop() {
    return CWorkerThread::Stop();
}

int CCloudWorker::Pause(bool pause) {
    if (!HasThread()) return 0;
    CWorkerThread::Pause(pause);
    return 1;
}

void CCloudWorker::Abort(S3Status status) {
    if (IsStopping() || errorStatus_.load() != S3Status::OK) return;
    // The status is stored before the flag, so a thread that sees the stop also finds its reason.
    errorStatus_.store(status);
    aborted_.store(true);
}

void CCloudWorker::ReleaseResources() {
    // The pool goes first: its tasks run on this worker and may still use what is released below.
    pool_.reset();  // waits for its tasks
    ClearDownloadQueue();
    {
        const std::lock_guard lock(queueLock_);
        queueReady_ = false;
    }
    putTask_.reset();
    headTask_.reset();
}

std::string CCloudWorker::ErrorText() const {
    const std::lock_guard lock(textLock_);
    return errorText_;
}

void CCloudWorker::SetErrorText(std::string text) {
    const std::lock_guard lock(textLock_);
    errorText_ = std::move(text);
}

void CCloudWorker::RecordFirstError(S3Status status) {
    S3Status none = S3Status::OK;
    // The exchange succeeds only while the status is still OK, so when several pool tasks fail
    // together the first one recorded stays.
    if (status != S3Status::OK) errorStatus_.compare_exchange_strong(none, status);
}

bool CCloudWorker::PrepareJob() {
    switch (kind_) {
        case kSinglePut:
            usePool_ = false;
            return putTask_ != nullptr || libraryWrite_.has_value();
        case kHeadJob:
            usePool_ = false;
            return headTask_ != nullptr;
        case kDeleteJob:
            return deleteEntries_ && !deleteEntries_->empty();
        case kDownloadQueue:
            return EnableQueue();
        default:  // the upload jobs (kinds 1 and 2) run in CUploadWorker
            return false;
    }
}

int CCloudWorker::Start() {
    if (HasThread()) {
        SetErrorText(kTextLocalInternal);
        return 0;
    }
    CS3Storage* storage = CS3Storage::Current();
    if (!storage || !storage->LayerStarted()) {
        SetErrorText(kTextServerInternal);
        return 0;
    }
    // This has to come before the pool is made: the single PUT and the HEAD switch usePool_ off in
    // it.
    if (!PrepareJob()) {
        SetErrorText(kTextLocalInternal);
        return 0;
    }
    // An earlier pool is ended before the results are cleared, so that its late tasks cannot add
    // to the new run's.
    pool_.reset();
    // Half the pending limit, rounded up: 8 gives 4, and 1 still gives 1 and not 0.
    if (usePool_) pool_ = std::make_unique<TransferPool>((pendingLimit_ + 1) / 2);
    totalBytes_.store(0);
    // An abort left from the last run would make IsStopping true and end the new job's loop at
    // once.
    aborted_.store(false);
    errorStatus_.store(S3Status::OK);
    SetErrorText({});
    return LaunchThread([this] { RunJob(); });
}

void CCloudWorker::RunJob() {
    switch (kind_) {
        case kSinglePut:
            SinglePutJob();
            break;
        case kDownloadQueue:
            DownloadQueueLoop();
            break;
        case kDeleteJob:
            DeleteJob();
            break;
        case kHeadJob:
            HeadJob();
            break;
        default:
            break;
    }
}

bool CCloudWorker::EnableQueue() {
    const std::lock_guard lock(queueLock_);
    queueReady_ = true;
    return true;
}

int CCloudWorker::QueueDownload(std::unique_ptr<CTransferTask> task, bool atBack) {
    const std::lock_guard lock(queueLock_);
    // The task is taken by value, so a refused one is freed here and the caller does not get it
    // back.
    if (!queueReady_ || !task) return 0;
    task->worker = this;
    if (atBack)
        queue_.push_back(std::move(task));
    else
        queue_.push_front(std::move(task));
    return 1;
}

void CCloudWorker::ClearDownloadQueue() {
    // Declared outside the lock's scope: the tasks are destroyed after queueLock_ is released.
    std::deque<std::unique_ptr<CTransferTask>> dropped;
    {
        const std::lock_guard lock(queueLock_);
        dropped.swap(queue_);
    }
}

size_t CCloudWorker::QueuedDownloads() const {
    const std::lock_guard lock(queueLock_);
    return queue_.size();
}

// Searches from the front, the end that is downloaded next. `match` runs under queueLock_, which
// is not recursive, so it must not call this worker's queue methods.
std::unique_ptr<CTransferTask> CCloudWorker::TakeQueuedDownload(
    const std::function<bool(const CTransferTask&)>& match) {
    const std::lock_guard lock(queueLock_);
    const auto found =
        std::find_if(queue_.begin(), queue_.end(), [&](const auto& task) { return match(*task); });
    if (found == queue_.end()) return nullptr;
    std::unique_ptr<CTransferTask> task = std::move(*found);
    queue_.erase(found);
    return task;
}

std::unique_ptr<CTransferTask> CCloudWorker::TakeQueuedTask() {
    const std::lock_guard lock(queueLock_);
    if (queue_.empty()) return nullptr;
    std::unique_ptr<CTransferTask> task = std::move(queue_.front());
    queue_.pop_front();
    return task;
}

s3::S3BucketAccess CCloudWorker::AccessFor(const std::string& key) const {
    const CS3Storage* storage = CS3Storage::Current();
    if (!storage) return {};
    return storage->AccessFor(key, protocol_, s3::S3UriStyle::Path);
}

void CCloudWorker::PostFinished(WPARAM wParam, LPARAM lParam) {
    // An aborted job counts as stopping too, so no finish message follows an Abort; the window
    // must not wait for one.
    if (!IsStopping() && window_) PostMessageA(window_, WM_TRANSFER_FINISHED, wParam, lParam);
}

void CCloudWorker::DownloadQueueLoop() {
    while (!IsStopping()) {
        if (GetState() == kStatePause) {
            SetActive(false);
            std::this_thread::sleep_for(10ms);
            continue;
        }
        SetActive(true);
        if (pool_) {
            pool_->WaitUntilAtMost(static_cast<size_t>(pendingLimit_));
            // A pause or stop may have come during the wait. Checking again before a task is taken
            // leaves it in the queue, where TakeQueuedDownload can still find it.
            if (GetState() != kStateRun) continue;
        }
        std::unique_ptr<CTransferTask> task = TakeQueuedTask();
        if (!task) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        if (pool_) {
            // The pool keeps the task until it runs; a task still queued in the pool when the worker ends is
            // run and freed as a stopped one.
            auto shared = std::make_shared<std::unique_ptr<CTransferTask>>(std::move(task));
            // A lambda owning the unique_ptr itself could not be copied; the shared holder can,
            // and the task is moved out of it when it runs.
            pool_->Schedule([this, shared] { GetObjectTask(std::move(*shared)); });
        } else {
            RunGet(*task);
            RecordFirstError(task->status);
            GetObjectTask(std::move(task));
        }
        std::this_thread::sleep_for(5ms);
    }
    // Waits for the pool's tasks on this thread, so the job does not end while they still use the
    // worker.
    pool_.reset();
}

// Deletes entry by entry and stops at the first real failure. A video (kind 1) of 3 pieces makes 5
// deletes: map, thumbnail and pieces 0 to 2; with a piece count of 0 or 1 the medium is the single
// object under its key.
void CCloudWorker::DeleteJob() {
    int deleted = 0;
    const int entries = static_cast<int>(deleteEntries_->size());
    for (DeleteEntry& entry : *deleteEntries_) {
        // Checked between entries only, so an entry once begun has all its deletes sent.
        if (IsStopping()) break;
        // Skipped without a progress message but still part of the total: 3 entries, one of them
        // without a key, finish at best as 2 of 3.
        if (entry.objectKey.empty()) continue;
        std::vector<std::string> objects;
        if (entry.mediaKind == 1) objects.push_back(layout::MapObjectName(entry.objectKey));
        objects.push_back(layout::ThumbObjectName(entry.objectKey));
        if (entry.pieceCount > 1) {
            for (int piece = 0; piece < entry.pieceCount; ++piece)
                objects.push_back(layout::PieceObjectName(entry.objectKey, piece));
        } else {
            objects.push_back(entry.objectKey);
        }
        std::vector<std::unique_ptr<CTransferTask>> tasks;
        for (const std::string& object : objects) {
            auto task = std::make_unique<CTransferTask>();
            task->objectKey = object;
            task->worker = this;
            // The vector keeps the ownership; its growth moves the pointers, not the tasks, so
            // this address stays valid.
            CTransferTask* running = task.get();
            tasks.push_back(std::move(task));
            if (pool_) {
                pool_->WaitUntilAtMost(static_cast<size_t>(pendingLimit_));
                pool_->Schedule([this, running] { DeleteObjectTask(*running, false); });
            } else {
                DeleteObjectTask(*running, false);
            }
        }
        // Waits until the pool is empty: the statuses are read next, and the tasks the pool points
        // to die with this round.
        if (pool_) pool_->WaitUntilAtMost(0);
        bool allGone = true;
        S3Status failure = S3Status::OK;
        for (const auto& task : tasks) {
            if (task->status == S3Status::OK) continue;
            allGone = false;
            // A missing object is no failure and the job goes on, but its entry is posted with 0
            // and not counted.
            if (task->status != S3Status::ErrorNoSuchKey && failure == S3Status::OK) failure = task->status;
        }
        // The message carries the entry's address, so the caller's list must still exist, unmoved,
        // when the window handles it.
        const LPARAM entryParam = reinterpret_cast<LPARAM>(&entry);
        if (failure != S3Status::OK) {
            RecordFirstError(failure);
            if (window_) PostMessageA(window_, WM_TRANSFER_PROGRESS, 0, entryParam);
            break;
        }
        if (window_) PostMessageA(window_, WM_TRANSFER_PROGRESS, allGone ? 1 : 0, entryParam);
        if (allGone) ++deleted;
    }
    // The text is set before the message is posted, so the window finds it when it handles the
    // finish.
    SetErrorText(JobErrorText(ErrorStatus()));
    PostFinished(static_cast<WPARAM>(deleted), entries);
}

void CCloudWorker::SinglePutJob() {
    S3Status status = S3Status::OK;
    if (libraryWrite_) {
        const CloudLibraryWriteResult written = WriteCloudLibrary(*this, *libraryWrite_);
        // Stored for a failed write as well, so LostChanges and TookOtherChanges have to be read
        // together with the status.
        RecordLibraryWrite(written);
        status = written.status;
    } else {
        // Only a ready-made task has a known size here; the library is packed inside
        // WriteCloudLibrary.
        totalBytes_.store(putTask_->contentLength);
        PutObjectTask(*putTask_);
        status = putTask_->status;
    }
    SetErrorStatus(status);
    SetErrorText(JobErrorText(status));
    PostFinished(status == S3Status::OK ? 1 : 0, 0);
}

// The task stays with the worker after the message, so the window can read the answer through
// HeadTask until ReleaseResources.
void CCloudWorker::HeadJob() {
    HeadObjectTask(*headTask_);
    SetErrorStatus(headTask_->status);
    SetErrorText(JobErrorText(headTask_->status));
    PostFinished(headTask_->status == S3Status::OK ? 1 : 0, 0);
}

}  // namespace cloud
