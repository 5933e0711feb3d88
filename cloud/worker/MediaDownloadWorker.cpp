/*
 * Fetches one video into its target file in the order of its map's read ranges, while seeks and
 * single requests can change what comes next. SetTarget must come before PrepareJob, which refuses
 * an empty path or key and clears the last job. RunJob then loads the map, fetches the first
 * chunks and loops over the remaining ranges until the job is stopped or fails. SelectPiece steers
 * that loop through the atomic nextRange_, and RequestChunk puts a chunk into the queue the loop
 * empties first. A chunk's state marks it as requested, so later passes skip it.
 */
#include "cloud/worker/MediaDownloadWorker.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "cloud/client/CloudTexts.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/TransferMessages.h"
#include "platform/ui/Messaging.h"

namespace cloud {
namespace {

using s3::S3Status;
using namespace std::chrono_literals;

constexpr uint64_t kMapBuffer = 2u << 20;
// Only a pointer for lookup; it does not own the worker.
std::atomic<CMediaDownloadWorker*> currentWorker{nullptr};

}  // namespace

void SetCurrentMediaDownloadWorker(CMediaDownloadWorker* worker) {
    currentWorker.store(worker);
}

CMediaDownloadWorker* CurrentMediaDownloadWorker() {
    return currentWorker.load();
}

CMediaDownloadWorker::CMediaDownloadWorker() : CCloudWorker(kMediaDownload, true) {
    SetPendingLimit(kPendingLimit);
}

CMediaDownloadWorker::~CMediaDownloadWorker() {
    StopBeforeDestruction();
    CMediaDownloadWorker::ReleaseResources();
}

void CMediaDownloadWorker::SetTarget(std::string targetPath, std::string objectKey) {
    targetPath_ = std::move(targetPath);
    objectKey_ = std::move(objectKey);
}

void CMediaDownloadWorker::ReleaseResources() {
    CCloudWorker::ReleaseResources();  // the pool first: its tasks point into the tables
    mapTask_.reset();
    table_ = ChunkTable();
    keyFrames_.clear();
}

bool CMediaDownloadWorker::PrepareJob() {
    // Checked before anything is released, so a refused job leaves the tables as they were.
    if (targetPath_.empty() || objectKey_.empty()) return false;
    ReleaseResources();
    headerCount_ = 0;
    nextRange_ = 0;
    rangesSkipped_ = false;
    return EnableQueue();
}

void CMediaDownloadWorker::RequestChunk(CMediaChunk& chunk) {
    if (chunk.piece == CMediaChunk::kNotLocated) return;
    int expected = CMediaChunk::kNotRequested;
    // When several callers ask for the same chunk here, the exchange lets just one of them queue
    // it.
    if (!chunk.state.compare_exchange_strong(expected, CMediaChunk::kRequested)) return;
    QueueDownload(ChunkTask(chunk), false);
}

// Moves the loop to the first range after the header ranges that uses the chunk. A chunk used by
// header ranges alone is not found that way, so the second search takes the first range starting
// at or after it. If there is none, the place stays as it is.
void CMediaDownloadWorker::SelectPiece(int chunkIndex) {
    const auto& chunks = table_.Chunks();
    if (chunkIndex < 0 || static_cast<size_t>(chunkIndex) >= chunks.size()) return;
    const CMediaChunk* chunk = chunks[static_cast<size_t>(chunkIndex)].get();
    const std::vector<CMediaReadRange>& ranges = table_.Ranges();
    const size_t first = static_cast<size_t>(std::max(headerCount_, 0));
    size_t chosen = ranges.size();
    for (size_t r = first; r < ranges.size() && chosen == ranges.size(); ++r)
        if (std::find(ranges[r].chunks.begin(), ranges[r].chunks.end(), chunk) != ranges[r].chunks.end())
            chosen = r;
    for (size_t r = first; r < ranges.size() && chosen == ranges.size(); ++r)
        if (ranges[r].start >= chunk->start) chosen = r;
    if (chosen >= ranges.size()) return;
    // The exchange sets the new place and gives the old one in one step. A seek from range 10 to
    // 40 marks ranges as skipped, so that RunJob comes back for them; one from 40 to 10 jumps over
    // nothing.
    if (chosen > nextRange_.exchange(chosen)) rangesSkipped_.store(true);
}

// With pieces of 100 bytes, the chunk from 250 to 300 lies in piece 2 at offset 50: the task reads
// 50 bytes from 50 in that object and writes them at 250 in the file.
std::unique_ptr<CTransferTask> CMediaDownloadWorker::ChunkTask(CMediaChunk& chunk) {
    const std::string object = chunk.piece == CMediaChunk::kSingleObject
                                   ? objectKey_
                                   : layout::PieceObjectName(objectKey_, chunk.piece);
    auto task = MakeDownloadTask(object, Window());
    task->localPath = targetPath_;
    task->rangeStart = static_cast<uint64_t>(chunk.offsetInPiece);
    task->rangeLength = static_cast<uint64_t>(chunk.end - chunk.start);
    task->fileOffset = static_cast<uint64_t>(chunk.start);
    task->openMode = CTransferTask::kOpenExisting;
    task->borrowedContext = &chunk;
    task->worker = this;
    return task;
}

void CMediaDownloadWorker::GetMediaPieceTask(std::unique_ptr<CTransferTask> task) {
    RunGet(*task);
    // Once the worker is stopping, the task is dropped without a message.
    if (IsStopping()) return;
    // RunJob's side learns of a failed download only through this status, which AllChunksFetched
    // and FetchInitialChunks read.
    if (task->status != S3Status::OK) SetErrorStatus(task->status);
    // Copied out because the task is moved away in the same call that needs its window.
    const HWND window = task->window;
    if (window && IsWindow(window))
        platform::ui::PostOwned(window, WM_TRANSFER_ITEM_DONE, 0, std::move(task));
}

void CMediaDownloadWorker::ScheduleTask(std::unique_ptr<CTransferTask> task) {
    // A lambda holding a unique_ptr cannot be copied, as std::function requires; the shared_ptr
    // around it can, and the task is still moved out just once.
    auto shared = std::make_shared<std::unique_ptr<CTransferTask>>(std::move(task));
    Pool()->Schedule([this, shared] { GetMediaPieceTask(std::move(*shared)); });
}

// Goes straight to the pool, past the queue. True also means the chunk had been requested before;
// false means it lies beyond the stored pieces, which ends the job, whereas RequestChunk just
// ignores such a chunk.
bool CMediaDownloadWorker::ScheduleChunk(CMediaChunk& chunk) {
    if (chunk.state.load() != CMediaChunk::kNotRequested) return true;
    if (chunk.piece == CMediaChunk::kNotLocated) return FailWith(kTextMediaIncomplete);
    chunk.state.store(CMediaChunk::kRequested);
    ScheduleTask(ChunkTask(chunk));
    return true;
}

bool CMediaDownloadWorker::FailWith(std::string text) {
    SetErrorText(std::move(text));
    return false;
}

bool CMediaDownloadWorker::AllChunksFetched() {
    if (QueuedDownloads() > 0 || ErrorStatus() != S3Status::OK) return false;
    for (const auto& chunk : table_.Chunks())
        if (chunk->state.load() == CMediaChunk::kNotRequested) return false;
    // Requested does not mean arrived, so the pool is drained first. During that wait a download
    // may fail or a new request come in, which is why both are tested again.
    Pool()->WaitUntilAtMost(0);
    return QueuedDownloads() == 0 && ErrorStatus() == S3Status::OK;
}

bool CMediaDownloadWorker::CheckFinishedFile() {
    if (layout::MediumMatchesItsKey(targetPath_, objectKey_)) return true;
    // A file that does not match its key is removed, so that it is not left looking complete.
    std::error_code ignored;
    std::filesystem::remove(targetPath_, ignored);
    return FailWith(kTextMediaIncomplete);
}

bool CMediaDownloadWorker::LoadMap() {
    // No window is given because the task stays in mapTask_; RunJob later passes the window a
    // pointer to it.
    mapTask_ = MakeDownloadTask(layout::MapObjectName(objectKey_), nullptr);
    mapTask_->rangeLength = kMapBuffer;
    mapTask_->wantMetadata = true;
    mapTask_->worker = this;
    GetObjectNow(*mapTask_);
    if (IsStopping()) return false;
    if (mapTask_->status != S3Status::OK) {
        SetErrorStatus(mapTask_->status);  // the pane tells a missing medium by it
        return FailWith(MediaDownloadErrorText(mapTask_->status));
    }
    const std::string_view packed = mapTask_->ReceivedData();
    const std::optional<std::string> text =
        layout::UnpackMapText(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
    std::optional<layout::MapText> map;
    if (text) map = layout::ParseMapText(*text);
    // The header ranges are the first ones in the map and at least one more must follow. This also
    // keeps FetchInitialChunks within the ranges while it counts up to headerCount_.
    if (!map || map->headerCount <= 0 || map->reads.size() <= static_cast<size_t>(map->headerCount))
        return FailWith(kTextLocalInternal);
    headerCount_ = map->headerCount;
    keyFrames_ = map->keyFrames;
    std::stable_sort(keyFrames_.begin(), keyFrames_.end(),
                     [](const layout::KeyFrame& a, const layout::KeyFrame& b) { return a.time < b.time; });
    if (!table_.Build(*map, [this] { return IsStopping(); }) || table_.Chunks().empty())
        return FailWith(kTextLocalInternal);
    return true;
}

// Works in two rounds, each waited for: all header ranges, then read-ahead up to a byte budget. It
// returns true when stopped, since a stop is no error and RunJob tests for it itself.
bool CMediaDownloadWorker::FetchInitialChunks() {
    std::vector<CMediaReadRange>& ranges = table_.Ranges();
    for (; nextRange_ < static_cast<size_t>(headerCount_) && !IsStopping(); ++nextRange_)
        for (CMediaChunk* chunk : ranges[nextRange_].chunks)
            if (!ScheduleChunk(*chunk)) return false;
    Pool()->WaitUntilAtMost(0);
    if (IsStopping()) return true;
    if (ErrorStatus() != S3Status::OK) return FailWith(MediaDownloadErrorText(ErrorStatus()));
    int64_t budget = static_cast<int64_t>(kReadAheadBytes);
    // The budget is tested between ranges, so the last range is fetched whole: with 100 bytes left
    // and 300 new ones in the range it ends at -200. Chunks already requested cost nothing.
    for (; budget > 0 && nextRange_ < ranges.size() && !IsStopping(); ++nextRange_)
        for (CMediaChunk* chunk : ranges[nextRange_].chunks) {
            if (chunk->state.load() != CMediaChunk::kNotRequested) continue;
            budget -= chunk->end - chunk->start;
            if (!ScheduleChunk(*chunk)) return false;
        }
    Pool()->WaitUntilAtMost(0);
    if (IsStopping() || ErrorStatus() == S3Status::OK) return true;
    return FailWith(MediaDownloadErrorText(ErrorStatus()));
}

void CMediaDownloadWorker::RunJob() {
    bool running = LoadMap() && FetchInitialChunks();
    // The window gets a bare pointer; mapTask_ keeps the task, which lives until ReleaseResources.
    if (running && !IsStopping())
        PostMessageA(Window(), WM_DOWNLOAD_STARTED, 0, reinterpret_cast<LPARAM>(mapTask_.get()));
    std::vector<CMediaReadRange>& ranges = table_.Ranges();
    const size_t limit = static_cast<size_t>(PendingLimit());
    bool checked = false;  // the finished file against the key, once
    while (running && !IsStopping()) {
        if (GetState() == kStatePause) {
            SetActive(false);
            std::this_thread::sleep_for(10ms);
            continue;
        }
        SetActive(true);
        // Chunks asked for one by one are in the queue and go ahead of the next range. The state
        // is read again after each step so that a pause or stop takes effect between tasks.
        if (QueuedDownloads() > 0) {
            while (GetState() == kStateRun)
                if (auto task = TakeQueuedTask())
                    ScheduleTask(std::move(task));
                else
                    break;
            if (GetState() != kStateRun) continue;
            Pool()->WaitUntilAtMost(limit);
            if (GetState() != kStateRun) continue;
        }
        // The loop works on this copy and compares it with nextRange_ to notice a seek.
        size_t range = nextRange_.load();
        // At the end, ranges a seek forward jumped over are fetched after all.
        if (range >= ranges.size() && rangesSkipped_.exchange(false)) {
            const size_t restart = static_cast<size_t>(headerCount_);
            // Goes back to the first range after the header only if no seek has moved the place
            // meanwhile. The second pass fetches just the gaps, as ScheduleChunk skips chunks
            // already requested.
            nextRange_.compare_exchange_strong(range, restart);
            range = nextRange_.load();
        }
        if (range < ranges.size()) {
            for (CMediaChunk* chunk : ranges[range].chunks) {
                if (nextRange_.load() != range) break;  // a seek chose another place: go there at once
                if (!ScheduleChunk(*chunk)) {
                    running = false;
                    break;
                }
                // Holding the pool to the limit keeps little work ahead of a seek.
                Pool()->WaitUntilAtMost(limit);
            }
            // Steps on only if the place is unchanged: after a seek from 12 to 40 it stays 40 and
            // does not become 13.
            nextRange_.compare_exchange_strong(range, range + 1);
        }
        if (!checked && nextRange_.load() >= ranges.size() && !rangesSkipped_.load() && AllChunksFetched() &&
            !IsStopping()) {
            // After a good check the loop keeps running and serving requests until it is stopped;
            // this flag keeps the file from being checked again.
            checked = true;
            running = CheckFinishedFile();
        }
        std::this_thread::sleep_for(5ms);
    }
    Pool()->WaitUntilAtMost(0);
    // Without a stop the loop ends only on a failure, so this message with no task tells the
    // window that the job failed.
    if (!IsStopping()) PostMessageA(Window(), WM_TRANSFER_ITEM_DONE, 0, 0);
}

}  // namespace cloud
