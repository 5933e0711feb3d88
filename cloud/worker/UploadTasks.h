// The objects of one upload entry as PUT tasks: its thumbnail, a video's packed map and the file or its
// pieces. Each task borrows its entry as context.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "cloud/worker/UploadWorker.h"

class CThumbTable;
class CppSQLite3DB;
class CWebMediaTable;

namespace cloud {

using TaskList = std::vector<std::unique_ptr<CTransferTask>>;

enum class Prepared { Yes, No, AlreadyInCloud };

// What preparing an entry reads: the account whose key mode names the objects, the cloud library's media
// (a key there is already uploaded) and where the small thumbnail comes from.
struct PrepareSources {
    const UploadAccount* account = nullptr;
    CWebMediaTable* webMedia = nullptr;
    bool thumbnailsFromObjects = true;
    CThumbTable* thumbs = nullptr;  // the local library's, when not from the objects
    CppSQLite3DB* thumbConnection = nullptr;
};

// Builds the entry's tasks onto `tasks` (adding their lengths to the worker's total) and sets its key,
// piece count and metadata count. A stop of the worker ends a photo's piece list early.
Prepared PrepareMediaUpload(CUploadEntry& entry, const PrepareSources& sources, CCloudWorker& worker,
                            TaskList& tasks, const std::function<void(uint64_t)>& addBytes);

}  // namespace cloud
