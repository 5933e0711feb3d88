// Writing the cloud library database object so that no program's changes are lost. Another program on the
// same account may have written the library since this one read it: the write goes ahead only while the
// cloud still holds the version of the base (its ETag, compared by a HEAD just before the PUT, and sent as
// If-Match for a store that checks it). When the library changed, it is downloaded, this program's changes
// are merged onto it by the rows' keys, the result becomes the local copy, and the write is tried again.
// A PUT whose reply was lost is looked up (HEAD, ETag against the bytes sent) before it counts as failed.
#pragma once

#include <functional>
#include <string>

#include "cloud/s3/S3Status.h"

namespace cloud {

class CCloudWorker;

struct CloudLibraryWrite {
    std::string objectKey;
    std::string webdb;  // the local copy; its work files are made beside it
    // Called on the worker's thread after the local copy took another program's changes (lists re-read).
    std::function<void()> tookOtherChanges;
};

struct CloudLibraryWriteResult {
    s3::S3Status status = s3::S3Status::OK;
    int lostChanges = 0;  // changes of this program that the other program's version left no place for
    bool merged = false;
};

// The metadata that carries the packed library's SHA-256 (hex) beside it; the login checks it.
inline constexpr const char* kLibraryDigestMeta = "sha256";

// The most rounds of merging before a write gives up (ErrorPreconditionFailed).
inline constexpr int kLibraryWriteRounds = 5;

CloudLibraryWriteResult WriteCloudLibrary(CCloudWorker& worker, const CloudLibraryWrite& write);

// The text that tells the user how many changes could not be kept; empty for none.
std::string LostChangesText(int lostChanges);

}  // namespace cloud
