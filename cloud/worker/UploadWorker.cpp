/*
 * Runs an upload from the entries to the stored library database. Prepare fills the task list,
 * SendAll transfers it, and the status left in each task then decides which media count as failed
 * and which objects must be deleted again. StoreInLibrary backs up the database, records the media
 * in a transaction and uploads the packed database. Until that upload succeeds, a failure in one
 * of these library steps deletes the stored objects, and once the transaction was tried it also
 * puts the database back. The objects of replaced media go last, when nothing needs them any more.
 */
#include "cloud/worker/UploadWorker.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cloud/client/CloudTexts.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/CloudLibraryWrite.h"
#include "cloud/worker/LibraryFiles.h"
#include "cloud/worker/TransferMessages.h"
#include "cloud/worker/UploadTasks.h"
#include "core/db/CloudWorkerConnection.h"
#include "core/db/MediaDb.h"
#include "core/db/ThumbTable.h"
#include "core/db/WebMediaTable.h"

namespace cloud {
namespace {

using namespace std::chrono_literals;
using s3::S3Status;

// Works for the tasks made by PrepareMediaUpload; the delete tasks built in this file are given no
// entry.
CUploadEntry* EntryOf(const CTransferTask& task) {
    return static_cast<CUploadEntry*>(task.borrowedContext);
}

// Uses the error code form of remove, which reports a missing or locked file without throwing,
// because the job's destructor calls this. The path is empty when the job never came to its
// backup.
void RemoveFile(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
}

}  // namespace

// One run of the job on the worker's thread.
class CUploadWorker::Job {
  public:
    explicit Job(CUploadWorker& worker) : worker_(worker) {}
    ~Job() { RemoveFile(backupPath_); }

    void Run();

  private:
    bool Prepare(CCloudWorkerConnection& connection);
    void SendAll();
    // Deletes the objects of these tasks that were stored; runs even when the worker is stopping.
    void DeleteTransferred(const std::vector<CTransferTask*>& tasks);
    void DeleteAllTransferred();
    std::vector<CTransferTask*> FailedEntriesObjects();
    // The library step and the upload of the packed database; the number of media recorded.
    int StoreInLibrary(CCloudWorkerConnection& connection);
    void PutBack(CCloudWorkerConnection& connection);
    void DeleteReplacedObjects();
    // Deletes the tasks' objects on the pool, at most the pending limit open at once.
    void RunDeletes(std::vector<std::unique_ptr<CTransferTask>>& tasks, bool abortWhenStopping);

    CUploadWorker& worker_;
    // Kept until the end of Run: the pool works on raw pointers into it, and the statuses tell a
    // late failure which objects were stored.
    TaskList tasks_;
    std::string backupPath_;
    int skipped_ = 0;
};

CUploadWorker::~CUploadWorker() {
    // Has to happen in this destructor and not just in the base: the job uses the entries, library
    // and account, which are destroyed right after this body.
    StopBeforeDestruction();
}

bool CUploadWorker::PrepareJob() {
    if (Kind() != kUploadJob && Kind() != kReUploadJob) return false;
    if (entries_.empty() || !library_.database || !library_.recorder) return false;
    // An account set by the caller is kept; the logged-in one only fills the gap.
    if (!account_) account_ = CurrentUploadAccount();
    // Every object follows the account's key mode, also when the caller built its entries with mode 0.
    if (account_) {
        for (auto& entry : entries_)
            if (entry) entry->keyMode = static_cast<int>(account_->keyMode);
    }
    recorded_ = skipped_ = 0;
    // The key prefix is required because the library database's own object key is built from it at
    // the end of the job.
    return account_.has_value() && !account_->keys.keyPrefix.empty();
}

void CUploadWorker::RunJob() {
    Job job(*this);
    job.Run();
}

// Collects the tasks of all entries before anything is sent, so the byte total is complete when
// the transfer starts. A refused entry is marked as not to be added and the rest go on; only a
// stop makes this return false, and then there are no objects to delete.
bool CUploadWorker::Job::Prepare(CCloudWorkerConnection& connection) {
    PrepareSources sources;
    sources.account = &*worker_.account_;
    sources.webMedia = dynamic_cast<CWebMediaTable*>(connection.GetTable("Tbl_Media", TRUE));
    sources.thumbnailsFromObjects = worker_.library_.thumbnailsFromObjects;
    sources.thumbs = dynamic_cast<CThumbTable*>(connection.GetTable("thumbdb.Tbl_Thumb", FALSE));
    sources.thumbConnection = connection.GetConnection(FALSE);
    const auto addBytes = [this](uint64_t bytes) { worker_.AddTotalBytes(bytes); };
    for (auto& entry : worker_.entries_) {
        if (worker_.IsStopping()) return false;
        if (!entry) continue;
        const Prepared prepared = PrepareMediaUpload(*entry, sources, worker_, tasks_, addBytes);
        if (prepared != Prepared::Yes) {
            entry->add = false;
            // Only media already in the cloud count as skipped; one refused for another reason is
            // just left out.
            if (prepared == Prepared::AlreadyInCloud) ++skipped_;
            continue;
        }
        std::this_thread::sleep_for(1ms);
    }
    return !worker_.IsStopping();
}

// Without a pool the tasks run one after the other on this thread. A stop ends the scheduling, but
// the wait for zero still follows, since the scheduled calls hold pointers into the task list and
// their statuses are read next.
void CUploadWorker::Job::SendAll() {
    TransferPool* pool = worker_.Pool();
    const auto limit = static_cast<size_t>(worker_.PendingLimit());
    for (auto& task : tasks_) {
        if (worker_.IsStopping()) break;
        CTransferTask* running = task.get();
        if (!pool) {
            worker_.PutObjectTask(*running);
            continue;
        }
        pool->WaitUntilAtMost(limit);
        pool->Schedule([this, running] { worker_.PutObjectTask(*running); });
    }
    if (pool) pool->WaitUntilAtMost(0);
}

void CUploadWorker::Job::DeleteTransferred(const std::vector<CTransferTask*>& tasks) {
    std::vector<std::unique_ptr<CTransferTask>> deletes;
    for (const CTransferTask* stored : tasks) {
        // Only a task that ended with OK has left an object behind, so the others need no delete.
        if (stored->status != S3Status::OK) continue;
        auto task = std::make_unique<CTransferTask>();
        task->objectKey = stored->objectKey;
        task->worker = &worker_;
        deletes.push_back(std::move(task));
    }
    // Passing false lets the clean-up finish during a stop, which is one of the cases it is called
    // for.
    RunDeletes(deletes, false);
}

void CUploadWorker::Job::DeleteAllTransferred() {
    std::vector<CTransferTask*> all;
    for (const auto& task : tasks_)
        all.push_back(task.get());
    DeleteTransferred(all);
}

// One failed object fails its whole medium. With five tasks of an entry and the third failed, the
// four stored objects are collected and the entry is no longer added. Clearing that flag also
// keeps a second failed task of the same entry from collecting them twice. The caller does the
// deleting.
std::vector<CTransferTask*> CUploadWorker::Job::FailedEntriesObjects() {
    std::vector<CTransferTask*> collected;
    for (const auto& task : tasks_) {
        if (task->status == S3Status::OK) continue;
        worker_.RecordFirstError(task->status);
        CUploadEntry* entry = EntryOf(*task);
        if (!entry || !entry->add) continue;
        entry->add = false;
        for (const auto& other : tasks_)
            if (EntryOf(*other) == entry && other->status == S3Status::OK) collected.push_back(other.get());
    }
    return collected;
}

void CUploadWorker::Job::PutBack(CCloudWorkerConnection& connection) {
    // The flag gives the direction: true wrote the backup from the open database, false copies it
    // back. The recorder is told only afterwards, so that it reads the restored rows.
    CopyWithFile(connection.GetConnection(TRUE)->Handle(), backupPath_, false);
    worker_.library_.recorder->DatabaseRestored();
}

int CUploadWorker::Job::StoreInLibrary(CCloudWorkerConnection& connection) {
    const std::string database = worker_.library_.database->Paths().webdb;
    CppSQLite3DB* web = connection.GetConnection(TRUE);
    backupPath_ = database + ".ori";
    // No media are recorded without a backup, because the later failure paths depend on it. The
    // database is still unchanged here, so deleting the objects is enough.
    if (!web || !CopyWithFile(web->Handle(), backupPath_, true)) {
        DeleteAllTransferred();
        return 0;
    }

    std::vector<UploadItem> items;
    for (auto& entry : worker_.entries_) {
        if (!entry || !entry->media) continue;
        UploadItem item;
        // Media that failed or were skipped are passed along too, marked as not done, so that
        // items and entries stay in step.
        item.done = entry->add;
        item.record = entry->media.get();
        item.key = entry->objectKey;
        item.pieces = entry->pieceCount;
        item.kind = entry->keyMode;
        item.metaNumber = entry->metadataCount;
        items.push_back(std::move(item));
    }
    std::optional<int> recorded;
    // A transaction that cannot be opened leaves the count empty and takes the same way out as a
    // failed Record.
    if (connection.BeginTransaction(nullptr, TRUE))
        recorded = worker_.library_.recorder->Record(connection, worker_.Kind(), items);
    if (!recorded) {
        DeleteAllTransferred();
        // The transaction is ended with the flag opposite to the one on the success path, before
        // the file is copied back over the same connection.
        connection.EndTransaction(nullptr, TRUE, TRUE);
        // A cloud import commits as it goes: rows committed before the failure would name deleted objects.
        PutBack(connection);
        return 0;
    }
    if (!connection.EndTransaction(nullptr, FALSE, TRUE)) {
        DeleteAllTransferred();
        PutBack(connection);
        return 0;
    }
    if (*recorded == 0) return 0;
    if (worker_.Kind() == kReUploadJob) {
        // The library handed each replaced medium's old key and piece count back.
        size_t k = 0;
        // This loop must skip exactly the entries that the loop filling the items skipped, and
        // Record must keep the items' order, or a medium would get another one's old key. With
        // entries A, empty, B, the items 0 and 1 belong to A and B.
        for (auto& entry : worker_.entries_) {
            if (!entry || !entry->media) continue;
            entry->add = entry->add && items[k].done;
            entry->oldKey = entry->add ? items[k].key : std::string();
            entry->oldPieceCount = entry->add ? items[k].pieces : 0;
            ++k;
        }
    }

    if (HWND window = worker_.Window(); window && !worker_.IsStopping())
        PostMessageA(window, WM_TRANSFER_PHASE, 1, 0);
    worker_.SetReportsProgress(false);
    CloudLibraryWrite write;
    write.objectKey = layout::LibraryDatabaseKey(worker_.account_->keys.keyPrefix);
    write.webdb = database;
    const std::shared_ptr<UploadRecorder> recorder = worker_.library_.recorder;
    // The callback holds its own reference to the recorder, so it does not depend on the job's
    // members.
    write.tookOtherChanges = [recorder] { recorder->DatabaseRestored(); };
    const CloudLibraryWriteResult written = WriteCloudLibrary(worker_, write);
    worker_.RecordLibraryWrite(written);
    if (written.status != S3Status::OK) {
        worker_.SetErrorStatus(written.status);
        DeleteAllTransferred();
        PutBack(connection);
        return 0;
    }
    // From here on the stored library names the new objects, so the old ones of a replacing job
    // can be deleted; earlier, a put-back would have needed them.
    worker_.library_.recorder->LibraryStored();
    if (worker_.Kind() == kReUploadJob) DeleteReplacedObjects();
    return *recorded;
}

// The flag also goes to each delete, so a stop can end the removal of replaced objects but not the
// undoing of an upload. The final wait is needed because the callers own the tasks and destroy
// them on return.
void CUploadWorker::Job::RunDeletes(std::vector<std::unique_ptr<CTransferTask>>& tasks,
                                    bool abortWhenStopping) {
    TransferPool* pool = worker_.Pool();
    for (auto& task : tasks) {
        if (abortWhenStopping && worker_.IsStopping()) break;
        CTransferTask* running = task.get();
        if (!pool) {
            worker_.DeleteObjectTask(*running, abortWhenStopping);
            continue;
        }
        pool->WaitUntilAtMost(static_cast<size_t>(worker_.PendingLimit()));
        pool->Schedule(
            [this, running, abortWhenStopping] { worker_.DeleteObjectTask(*running, abortWhenStopping); });
    }
    if (pool) pool->WaitUntilAtMost(0);
}

void CUploadWorker::Job::DeleteReplacedObjects() {
    std::vector<std::unique_ptr<CTransferTask>> deletes;
    for (const auto& entry : worker_.entries_) {
        // When the replacement has the same key as before, its old names are those of the objects
        // just uploaded, so deleting them would destroy the new medium.
        if (!entry || !entry->add || entry->oldKey.empty() || entry->oldKey == entry->objectKey) continue;
        std::vector<std::string> names;
        if (entry->media && entry->media->mediaType == 1)
            names.push_back(layout::MapObjectName(entry->oldKey));
        names.push_back(layout::ThumbObjectName(entry->oldKey));
        // A count of 0 or 1 means the object is stored under the key itself; a count of 3 gives
        // the piece names 0, 1 and 2.
        if (entry->oldPieceCount <= 1) {
            names.push_back(entry->oldKey);
        } else {
            for (int n = 0; n < entry->oldPieceCount; ++n)
                names.push_back(layout::PieceObjectName(entry->oldKey, n));
        }
        for (std::string& name : names) {
            auto task = std::make_unique<CTransferTask>();
            task->objectKey = std::move(name);
            task->worker = &worker_;
            deletes.push_back(std::move(task));
        }
    }
    RunDeletes(deletes, true);
}

void CUploadWorker::Job::Run() {
    int recorded = 0;
    std::unique_ptr<CCloudWorkerConnection> connection =
        worker_.library_.database->OpenCloudWorkerConnection();
    if (!connection) {
        worker_.SetErrorStatus(S3Status::InternalError);
    } else if (Prepare(*connection)) {
        if (HWND window = worker_.Window()) PostMessageA(window, WM_TRANSFER_PHASE, 0, 0);
        SendAll();
        if (worker_.IsStopping()) {
            DeleteAllTransferred();
        } else {
            // Must come before the connection test, because it records the tasks' errors in the
            // worker whose status is tested next.
            const std::vector<CTransferTask*> failed = FailedEntriesObjects();
            // With the connection lost the library could not be uploaded either, so the job gives
            // up before touching the database, even if some media were sent completely.
            if (IsNoConnection(worker_.ErrorStatus())) {
                DeleteAllTransferred();
            } else {
                DeleteTransferred(failed);
                recorded = StoreInLibrary(*connection);
            }
        }
    }
    // Tasks and connection are released and the results set before the finished message is posted,
    // so a window that reacts to it finds the final counts.
    tasks_.clear();
    connection.reset();
    worker_.recorded_ = recorded;
    worker_.skipped_ = skipped_;
    worker_.SetErrorText(JobErrorText(worker_.ErrorStatus()));
    if (!worker_.IsStopping() && worker_.Window())
        PostMessageA(worker_.Window(), WM_TRANSFER_FINISHED, static_cast<WPARAM>(recorded), skipped_);
}

}  // namespace cloud
