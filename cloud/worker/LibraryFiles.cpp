/*
 * Copies SQLite databases whole and keeps a base copy of the library, with its ETag in a second
 * file, beside webdb. RecordLibraryBase drops the old pair, copies the live database and only then
 * writes the ETag, while ReadLibraryBaseETag answers only if both files are there. Both paths
 * derive from webdb, so the functions share no state but the files themselves.
 */
#include "cloud/worker/LibraryFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/ReplaceFile.h"

namespace cloud {
namespace {

std::string ETagPath(const std::string& webdb) {
    return LibraryBasePath(webdb) + ".etag";
}

std::string Unquoted(std::string text) {
    // Strips one pair of quotes only; a lone quote mark has size 1 and stays as it is.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

bool CopyDatabase(sqlite3* from, sqlite3* to) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return false;
    const int stepped = sqlite3_backup_step(backup, -1);
    // Finish runs even after a failed step, because it frees the backup. It does not report a busy
    // or locked step, so the step's own result is checked too.
    return sqlite3_backup_finish(backup) == SQLITE_OK && stepped == SQLITE_DONE;
}

bool CopyWithFile(sqlite3* live, const std::string& file, bool toFile) {
    sqlite3* other = nullptr;
    const int flags = toFile ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(file.c_str(), &other, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(other);
        return false;
    }
    const bool copied = toFile ? CopyDatabase(live, other) : CopyDatabase(other, live);
    sqlite3_close(other);
    return copied;
}

std::string LibraryBasePath(const std::string& webdb) {
    return webdb + ".base";
}

std::optional<std::string> ReadLibraryBaseETag(const std::string& webdb) {
    std::error_code error;
    if (!std::filesystem::exists(LibraryBasePath(webdb), error)) return std::nullopt;
    std::ifstream in(ETagPath(webdb), std::ios::binary);
    if (!in) return std::nullopt;
    // An empty ETag file gives an empty string, which callers must keep apart from nothing.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteLibraryBaseETag(const std::string& webdb, const std::string& eTag) {
    return platform::ReplaceFile(ETagPath(webdb), eTag) == 0;
}

bool RecordLibraryBase(sqlite3* live, const std::string& webdb, const std::string& eTag) {
    // Without its ETag a base is no base: the ETag goes first and comes back only with the copy.
    ForgetLibraryBase(webdb);
    if (!live || !CopyWithFile(live, LibraryBasePath(webdb), true)) return false;
    return WriteLibraryBaseETag(webdb, eTag);
}

void ForgetLibraryBase(const std::string& webdb) {
    std::error_code ignored;
    // The ETag goes first: a base file left behind alone then reads as no base.
    std::filesystem::remove(ETagPath(webdb), ignored);
    std::filesystem::remove(LibraryBasePath(webdb), ignored);
}

bool SameETag(std::string a, std::string b) {
    return Unquoted(std::move(a)) == Unquoted(std::move(b));
}

}  // namespace cloud
