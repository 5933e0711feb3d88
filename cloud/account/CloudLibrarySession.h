// What logging in and out does to the cloud library: logout forgets the account and the storage client's
// credentials and closes the local copy of the cloud library (webdb) and removes it, except that a copy with
// changes not yet uploaded is never dropped: it is moved aside under a name of its own and the caller tells
// the user where it went. A login downloads the packed library and opens it as the cloud library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cloud/s3/S3Status.h"

class MediaDb;

namespace cloud {

class CTransferTask;

// Whether the open cloud library holds changes not yet uploaded; the frame answers with its pending-update
// flag. Without a query nothing counts as unsynced.
using UnsyncedQuery = std::function<bool()>;

struct LogoutResult {
    // Where an unsynced cloud library was moved; empty when there was none.
    std::string keptPath;
    // An unsynced cloud library could not be moved and is still webdb: no new library may replace it.
    bool keptInPlace = false;
};
// Logout: the storage client's key pairs, tokens, bucket and error text go, the account state is emptied, and
// webdb is closed and removed, or moved aside when the query says it is unsynced. `library` may be null (no
// library: only the account).
LogoutResult Logout(MediaDb* library, const UnsyncedQuery& unsynced);

// The text that tells the user where an unsynced cloud library was kept.
std::string KeptLibraryText(const std::string& keptPath);

// The local file the packed cloud library is downloaded into: webdb with ".zzz" appended.
std::string PackedLibraryPath(const MediaDb& library);
// The storage key of the account's cloud library database ("m/" and the key prefix); empty without an
// account state or key prefix.
std::string CloudLibraryKey();

// Opens the library that `download` fetched into its local path: unpacks a non-empty packed file into webdb
// and opens it. Only a library the service says is not there (its error reply names NoSuchKey) opens empty:
// any other failure, a refusal above all, refuses the login with the service's message, so that the next
// write never replaces a library that could not be read. Empty text on success, else the text to show. The
// packed file is removed in every case.
std::string OpenDownloadedLibrary(MediaDb& library, const CTransferTask& download);

}  // namespace cloud
