#include "cloud/worker/CloudLibraryWrite.h"

#include <sqlite3.h>

#include <filesystem>

#include "cloud/layout/FileDigests.h"
#include "cloud/s3/S3Encoding.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/LibraryFiles.h"
#include "cloud/worker/LibraryMerge.h"
#include "platform/base/Files.h"
#include "platform/system/LzmaFile.h"

namespace cloud {
namespace {

using s3::S3Status;

// The work files of one write, removed at its end.
class WorkFiles {
  public:
    explicit WorkFiles(const std::string& webdb)
        : packed(webdb + ".zzz"),
          theirsPacked(webdb + ".theirs.zzz"),
          theirs(webdb + ".theirs"),
          mine(webdb + ".mine"),
          nextBase(webdb + ".base.next"),
          previousBase(webdb + ".base.previous") {}
    ~WorkFiles() {
        std::error_code ignored;
        for (const std::string* path : {&packed, &theirsPacked, &theirs, &mine, &nextBase, &previousBase})
            std::filesystem::remove(*path, ignored);
    }
    WorkFiles(const WorkFiles&) = delete;
    WorkFiles& operator=(const WorkFiles&) = delete;

    const std::string packed, theirsPacked, theirs, mine, nextBase, previousBase;
};

struct Live {
    explicit Live(const std::string& webdb) {
        if (sqlite3_open_v2(webdb.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
        if (db) sqlite3_busy_timeout(db, 60000);
    }
    ~Live() { sqlite3_close(db); }
    Live(const Live&) = delete;
    Live& operator=(const Live&) = delete;
    sqlite3* db = nullptr;
};

// The object's ETag: "" when the service says it is not there.
S3Status HeadETag(CCloudWorker& worker, const std::string& key, std::string& eTag) {
    CTransferTask head;
    head.objectKey = key;
    head.worker = &worker;
    worker.HeadObjectTask(head);
    eTag = head.eTag;
    if (head.status == S3Status::ErrorNoSuchKey) {
        eTag.clear();
        return S3Status::OK;
    }
    return head.status;
}

// Downloads the other program's version, merges this program's changes onto it and makes the result the
// local copy, with that version as the new base.
S3Status TakeOtherVersion(CCloudWorker& worker, const CloudLibraryWrite& write, const WorkFiles& files,
                          Live& live, std::string& eTag, int& lost) {
    CTransferTask get;
    get.objectKey = write.objectKey;
    get.localPath = files.theirsPacked;
    get.worker = &worker;
    worker.RunGet(get);
    if (get.status != S3Status::OK) return get.status;
    if (!get.eTag.empty()) eTag = get.eTag;
    // The next base is copied through the replace helper, synced, so that once renamed into place it is
    // whole on disk before its ETag is.
    std::error_code error;
    if (!platform::LzmaFileUncompress(files.theirsPacked, files.theirs, kMaxCloudLibraryBytes) ||
        !CopyWithFile(live.db, files.mine, true) ||
        !CopyFileA(files.theirs.c_str(), files.nextBase.c_str(), FALSE))
        return S3Status::InternalError;
    const std::optional<int> kept =
        MergeLibraryChanges(LibraryBasePath(write.webdb), files.mine, files.theirs);
    if (!kept || !CopyWithFile(live.db, files.theirs, false)) return S3Status::InternalError;
    lost += *kept;
    ForgetLibraryBase(write.webdb);
    std::filesystem::rename(files.nextBase, LibraryBasePath(write.webdb), error);
    if (error || !WriteLibraryBaseETag(write.webdb, eTag)) return S3Status::InternalError;
    if (write.tookOtherChanges) write.tookOtherChanges();
    return S3Status::OK;
}

// The base as it was before the write, put back when a write that merged fails: the caller puts its
// library back as it was too, and the two must stay a pair.
class SavedBase {
  public:
    SavedBase(const std::string& webdb, const std::string& copy) : webdb_(webdb), copy_(copy) {
        eTag_ = ReadLibraryBaseETag(webdb);
        if (eTag_ && !CopyFileA(LibraryBasePath(webdb).c_str(), copy.c_str(), FALSE)) eTag_.reset();
    }
    void Restore() const {
        ForgetLibraryBase(webdb_);
        if (!eTag_) return;
        std::error_code error;
        std::filesystem::rename(copy_, LibraryBasePath(webdb_), error);
        if (!error) WriteLibraryBaseETag(webdb_, *eTag_);
    }

  private:
    std::string webdb_, copy_;
    std::optional<std::string> eTag_;
};

CloudLibraryWriteResult Write(CCloudWorker& worker, const CloudLibraryWrite& write, const WorkFiles& files,
                              Live& live);

}  // namespace

CloudLibraryWriteResult WriteCloudLibrary(CCloudWorker& worker, const CloudLibraryWrite& write) {
    const WorkFiles files(write.webdb);
    Live live(write.webdb);
    if (!live.db) return {S3Status::InternalError, 0, false};
    const SavedBase saved(write.webdb, files.previousBase);
    const CloudLibraryWriteResult result = Write(worker, write, files, live);
    if (result.status != S3Status::OK && result.merged) saved.Restore();
    return result;
}

namespace {

CloudLibraryWriteResult Write(CCloudWorker& worker, const CloudLibraryWrite& write, const WorkFiles& files,
                              Live& live) {
    CloudLibraryWriteResult result;
    for (int round = 0; round < kLibraryWriteRounds; ++round) {
        // Unknown (no base): the write goes ahead as it stands and makes the base.
        const std::optional<std::string> expected = ReadLibraryBaseETag(write.webdb);
        std::string current;  // the version the PUT replaces, when one is known to be there
        if (expected) {
            result.status = HeadETag(worker, write.objectKey, current);
            if (result.status != S3Status::OK) return result;
            if (!current.empty() && !SameETag(current, *expected)) {
                result.status = TakeOtherVersion(worker, write, files, live, current, result.lostChanges);
                if (result.status != S3Status::OK) return result;
                result.merged = true;
            }
        }
        const bool packed = platform::LzmaFileCompress(write.webdb, files.packed);
        const auto md5 =
            packed ? layout::ComputeFileDigest(files.packed, layout::FileDigestKind::Md5) : std::nullopt;
        const auto sha256 =
            packed ? layout::ComputeFileDigest(files.packed, layout::FileDigestKind::Sha256) : std::nullopt;
        std::error_code error;
        const uint64_t size = std::filesystem::file_size(files.packed, error);
        if (!md5 || !sha256 || error) {
            result.status = S3Status::InternalError;
            return result;
        }
        const std::string md5Hex = layout::LowerHex(md5->data(), md5->size());
        CTransferTask put;
        put.objectKey = write.objectKey;
        put.localPath = files.packed;
        put.worker = &worker;
        put.contentLength = size;
        put.contentMd5 = s3::Base64Encode(md5->data(), md5->size());
        put.metadata = {{kLibraryDigestMeta, layout::LowerHex(sha256->data(), sha256->size())}};
        if (!current.empty()) put.ifMatch = current;
        worker.PutObjectTask(put);
        if (put.status != S3Status::OK && put.status != S3Status::ErrorPreconditionFailed) {
            // The service may have stored it and the reply been lost: what it holds now decides.
            std::string now;
            if (HeadETag(worker, write.objectKey, now) == S3Status::OK && SameETag(now, md5Hex)) {
                put.status = S3Status::OK;
                put.eTag = now;
            }
        }
        result.status = put.status;
        if (put.status == S3Status::ErrorPreconditionFailed) continue;
        if (put.status != S3Status::OK) return result;
        RecordLibraryBase(live.db, write.webdb, put.eTag.empty() ? md5Hex : put.eTag);
        return result;
    }
    return result;
}

}  // namespace

std::string LostChangesText(int lostChanges) {
    if (lostChanges <= 0) return {};
    return std::to_string(lostChanges) + (lostChanges == 1 ? " change" : " changes") +
           " to your cloud library could not be kept: another computer removed the media or tags they "
           "belonged "
           "to.";
}

}  // namespace cloud
