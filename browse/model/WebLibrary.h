// Recording an upload batch in the cloud library. These run on the upload job's thread, on the tables of the
// context they are given (a connection of that thread's own), inside the transaction the job opened on the
// cloud connection. They touch no cached list: what the lists must learn goes into a LibraryChange that the
// job posts to the user-interface thread (see core/db/LibraryChange.h).
#pragma once

#include <vector>

#include "browse/model/FolderTag.h"
#include "core/db/LibraryChange.h"
#include "core/db/UploadItem.h"
#include "platform/base/Types.h"

class CLibraryContext;

struct WebLibraryBatch {
    // A cloud import commits and restarts its transaction after this many items.
    static constexpr int kCommitEvery = 2000;

    CLibraryContext* library = nullptr;   // its cloud tables (GetTable(name, TRUE)) and local ones
    bool cloudShown = false;              // the cloud library is the one shown
    bool importRunning = false;           // a cloud import: new files go in under their folder's tag
    FolderTagCache* folderTag = nullptr;  // the import's folder tag
    int commitEvery = kCommitEvery;
};

// Items whose upload is done get their new object key and piece count, and the record's file facts; each
// such item is handed back with the key and piece count it had before (the objects to remove) and stays
// done; the others are left not done. 1 when at least one item was updated.
BOOL UpdateUploadedMedia(CLibraryContext& library, int* count, std::vector<UploadItem>& items);

// Adds the done items to the cloud library: in a cloud import under their folder's tag and with a place for a
// photo with a GPS position; otherwise as copies of local or cloud media with their tags and place. count
// receives the media added; change what the user-interface thread must patch or rebuild. 0 without a library,
// and when the transaction was lost (a full disk) or a cloud import's intermediate commit failed: the caller
// then rolls back, and the folder tag cache is empty.
BOOL AddToWebLibrary(const WebLibraryBatch& batch, std::vector<UploadItem>& items, int* count,
                     LibraryChange& change);
