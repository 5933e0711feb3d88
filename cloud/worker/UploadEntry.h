// The upload entries: one medium of an upload batch each, and the list of them that an upload window hands
// to the upload job. The list owns its entries and each entry its media object; a caller that needs the
// objects after the upload takes the list back from whoever ran it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/items/MediaObject.h"

namespace cloud {

// Where an object key comes from (the prefix of the key in the account's bucket).
enum UploadKeyMode : int {
    kKeyPlain = 0,    // made from the medium's file
    kKeyAPrefix = 1,  // with the "a/" prefix
    kKeyUPrefix = 2,  // with the "u/" prefix
};

// One medium of an upload batch.
struct CUploadEntry {
    explicit CUploadEntry(std::unique_ptr<CMediaObject> object, int keyMode = kKeyPlain)
        : media(std::move(object)), keyMode(keyMode) {}

    std::unique_ptr<CMediaObject> media;
    int keyMode = kKeyPlain;
    bool add = true;        // the library takes the entry once uploaded
    std::string localPath;  // the medium's file, copied from its record when the job starts
    std::string objectKey;  // computed by the job when empty, prefixed by the key mode
    std::string mapText;    // a video's map text from the video parse; packed and freed by the job
    int pieceCount = 0;
    int metadataCount = 0;
    std::string oldKey;  // a replaced medium's key and piece count, to delete after the upload
    int oldPieceCount = 0;
};
using UploadList = std::vector<std::unique_ptr<CUploadEntry>>;

// Every entry of the list gets the key mode (the account's, for a batch made before it was known).
inline void SetUploadKeyMode(UploadList& list, int keyMode) {
    for (auto& entry : list)
        if (entry) entry->keyMode = keyMode;
}

}  // namespace cloud
