// How the upload job records its media in the cloud library. The job owns the file steps (the ".ori" backup,
// the transaction, packing and putting the database back); the rows and the lists belong to the browse model,
// which implements this on the job's own connection and hands the changes to the user-interface thread.
#pragma once

#include <optional>
#include <vector>

#include "core/db/UploadItem.h"

class CLibraryContext;

namespace cloud {

class UploadRecorder {
  public:
    virtual ~UploadRecorder() = default;
    // On the job thread, inside the transaction the job opened on `library`'s cloud connection. Kind 1 adds
    // the done items; kind 2 rewrites the rows of the media they replace and leaves each item with the old
    // key and piece count. The number of media recorded, or nothing when recording failed.
    virtual std::optional<int> Record(CLibraryContext& library, int kind, std::vector<UploadItem>& items) = 0;
    // The database file was put back as it was before the job: what the lists hold of it must be read again.
    virtual void DatabaseRestored() = 0;
    // The packed database is stored: the cloud library's copy in the cloud is up to date.
    virtual void LibraryStored() = 0;
};

}  // namespace cloud
