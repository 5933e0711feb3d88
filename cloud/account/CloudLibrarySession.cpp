/*
 * Closes a cloud session without dropping unsent library changes, and opens a library that a
 * transfer task has brought. Logout clears the session and account state, then renames or deletes
 * the local web database depending on the caller's query. OpenDownloadedLibrary goes the other
 * way: it checks the packed file, unpacks it to the web database path, opens it and records the
 * cloud version that the next write is compared with. Logout forgets that record again, so it does
 * not outlive the database it describes.
 */
#include "cloud/account/CloudLibrarySession.h"

#include <ctime>
#include <filesystem>

#include "cloud/client/AccountInfo.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/CloudLibraryWrite.h"
#include "cloud/worker/LibraryFiles.h"
#include "cloud/worker/TransferTask.h"
#include "core/db/MediaDb.h"
#include "platform/system/LzmaFile.h"

namespace cloud {
namespace {

// "<webdb>-unsynced-YYYYmmdd-HHMMSS.db" beside webdb, with "-2", "-3", ... when that name is taken.
std::string KeptName(const std::string& webdb) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = webdb + "-unsynced-" + stamp;
    std::string name = base + ".db";
    // std::filesystem::rename replaces an existing file on POSIX systems, so a name already taken
    // within the same second must be passed over to keep the earlier copy.
    for (int n = 2; std::filesystem::exists(name); ++n)
        name = base + "-" + std::to_string(n) + ".db";
    return name;
}

// The error_code overload keeps a failed removal from throwing; a file that does not exist is no
// error.
void RemoveQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Only the service's own word: a bare 404 may come from anything between here and the service.
bool IsMissingLibrary(const CTransferTask& download) {
    return download.status == s3::S3Status::ErrorNoSuchKey && download.serviceError;
}

}  // namespace

LogoutResult Logout(MediaDb* library, const UnsyncedQuery& unsyncedQuery) {
    LogoutResult result;
    // The session and the account state are cleared first, so this happens even when there is no
    // library or no database file.
    if (CS3Storage* storage = CS3Storage::Current()) storage->ClearSession();
    if (CAccountInfo* account = CAccountInfo::Current()) account->Reset();
    if (!library) return result;
    const std::string webdb = library->Paths().webdb;
    std::error_code error;
    if (webdb.empty() || !std::filesystem::exists(webdb, error)) return result;
    // Asked while the database is still open. Without a query nothing counts as unsynced, and the
    // database is deleted below.
    const bool unsynced = unsyncedQuery && unsyncedQuery();
    // The database is closed before its file is renamed or deleted, so no open connection keeps
    // writing to a moved file.
    library->CloseWebDatabase();
    ForgetLibraryBase(webdb);
    if (unsynced) {
        const std::string kept = KeptName(webdb);
        std::filesystem::rename(webdb, kept, error);
        if (error) {
            // It stays where it is, and the caller must not download over it.
            result.keptInPlace = true;
        } else {
            result.keptPath = kept;
        }
        return result;
    }
    library->DeleteWebDatabase();
    return result;
}

std::string KeptLibraryText(const std::string& keptPath) {
    return "Your cloud library had changes that were not uploaded to the cloud yet. They were kept in \"" +
           keptPath + "\".";
}

// A database at "/data/web.db" gives "/data/web.db.zzz"; without a web database path the result is
// empty.
std::string PackedLibraryPath(const MediaDb& library) {
    const std::string& webdb = library.Paths().webdb;
    return webdb.empty() ? std::string() : webdb + ".zzz";
}

// Empty when there is no account object or it has no key prefix, so callers must test the key
// before using it.
std::string CloudLibraryKey() {
    const CAccountInfo* account = CAccountInfo::Current();
    const std::string prefix = account ? account->KeyPrefix() : std::string();
    return prefix.empty() ? std::string() : layout::LibraryDatabaseKey(prefix);
}

namespace {

// The packed library's digest stored beside it, when the object carries one (libraries written before it
// was stored have none), against the bytes that arrived.
bool DigestMatches(const CTransferTask& download) {
    const int index = FindMetaIndex(&download, kLibraryDigestMeta);
    if (index < 0) return true;
    const auto digest = layout::ComputeFileDigest(download.localPath, layout::FileDigestKind::Sha256);
    // A digest that cannot be computed counts as a mismatch. The comparison is exact, so the
    // stored value has to be lower-case hex.
    return digest && layout::LowerHex(digest->data(), digest->size()) ==
                         download.metadata[static_cast<size_t>(index)].value;
}

}  // namespace

// Returns an empty text on success and otherwise the text to show. The digest is checked before
// unpacking, so a damaged download never overwrites the web database.
std::string OpenDownloadedLibrary(MediaDb& library, const CTransferTask& download) {
    std::string failure;
    const std::string& packedPath = download.localPath;
    if (download.status == s3::S3Status::OK && !DigestMatches(download)) {
        failure = kTextLibraryDamaged;
    } else if (download.status == s3::S3Status::OK || IsMissingLibrary(download)) {
        std::error_code error;
        const auto size = std::filesystem::file_size(packedPath, error);
        const bool unpack = download.status == s3::S3Status::OK && !error && size > 0;
        // The chain stops at the first failure and its order matters: the file is unpacked before
        // it is opened, and recording the version needs the open connection. For a library missing
        // from the cloud nothing is unpacked, and the recorded version is empty.
        if (unpack && !platform::LzmaFileUncompress(packedPath, library.Paths().webdb, kMaxCloudLibraryBytes))
            failure = kTextLocalInternal;
        else if (!library.OpenWebDatabase())
            failure = kTextLocalInternal;
        // The version read is what the next write checks the cloud against ("" : there was none).
        else if (!RecordLibraryBase(library.GetConnection(TRUE)->Handle(), library.Paths().webdb,
                                    download.status == s3::S3Status::OK ? download.eTag : std::string()))
            failure = kTextLocalInternal;
    } else if (IsNoConnection(download.status)) {
        failure = kTextNoConnection;
    } else if (!download.serviceMessage.empty()) {
        // The service's own message goes before the fixed texts, so a 403 that carries a message
        // shows that message.
        failure = download.serviceMessage;
    } else if (download.status == s3::S3Status::HttpErrorForbidden) {
        failure = kTextLibraryRefused;
    } else {
        failure = kTextServerInternal;
    }
    // Reached on success and failure alike, so the packed copy does not stay behind.
    RemoveQuietly(packedPath);
    return failure;
}

}  // namespace cloud
