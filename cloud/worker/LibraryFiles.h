// The files beside the cloud library's local copy (webdb) that its writes need: whole-database copies through
// SQLite, and the base, the copy of the library as this program last read it from the cloud or wrote it
// there, with that version's ETag ("webdb.base" and "webdb.base.etag"; an empty ETag: there was no library
// in the cloud). A write checks that the cloud still holds the base's version and merges onto a newer one.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace cloud {

// The most an unpacked cloud library may grow to.
inline constexpr uint64_t kMaxCloudLibraryBytes = 16ull << 30;

// Copies the whole of one database into another, so a connection may stay open on either.
bool CopyDatabase(sqlite3* from, sqlite3* to);
// Copies the database on `live` into the file `file` (toFile) or the file into `live`.
bool CopyWithFile(sqlite3* live, const std::string& file, bool toFile);

std::string LibraryBasePath(const std::string& webdb);
// The base's ETag; nothing when there is no base (the cloud's version is unknown).
std::optional<std::string> ReadLibraryBaseETag(const std::string& webdb);
// The library on `live` becomes the base, as the cloud's version `eTag`.
bool RecordLibraryBase(sqlite3* live, const std::string& webdb, const std::string& eTag);
// Sets the ETag of a base file already in place.
bool WriteLibraryBaseETag(const std::string& webdb, const std::string& eTag);
void ForgetLibraryBase(const std::string& webdb);

// ETags compared without their quotes.
bool SameETag(std::string a, std::string b);

}  // namespace cloud
