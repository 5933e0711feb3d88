// The download of one cloud medium through the download queue: a photo's ranges, a video's pieces after
// its ".map".
#include "cloud/layout/MapText.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "platform/ui/Messaging.h"

namespace cloud {
namespace {

constexpr uint64_t kMapBuffer = 2u << 20;

std::unique_ptr<CTransferTask> FileTask(const std::string& object, const std::string& target, HWND window) {
    auto task = MakeDownloadTask(object, window);
    task->localPath = target;
    // QueueMediaDownload has already made the file at its full length, and several tasks write
    // their own parts of it.
    task->openMode = CTransferTask::kOpenExisting;
    return task;
}

}  // namespace

// Returns the medium's size once everything is queued, or 0 on failure. A path that is not empty
// is taken as a folder and comes back as the file's path; an empty one leaves the choice to the
// cache.
uint64_t CCloudWorker::QueueMediaDownload(std::string& path, const CloudMedium& medium, bool video,
                                          HWND window, bool wantMetadata, const MediaCacheLookup& cache) {
    // The key comes from the cloud library database: only a stored medium's form names a file in the folder.
    if (!layout::IsMediaObjectKey(medium.objectKey) || medium.size <= 0) return 0;
    const auto size = static_cast<uint64_t>(medium.size);
    if (!path.empty()) {
        if (path.back() != '/') path += '/';
        path += layout::CacheFileName(medium.objectKey);
    } else {
        if (!cache) return 0;
        const MediaCacheAnswer answer = cache(medium);
        path = answer.path;
        // A file the cache already holds in full needs no task: the window is told at once, and
        // the size is returned as for a queued download.
        if (answer.complete) {
            PostMessageA(window, WM_TRANSFER_ITEM_DONE, 1, 0);
            return size;
        }
    }
    if (path.empty() || !CreateFileOfLength(path, size)) return 0;
    if (video) return QueueVideoDownload(path, medium, window, wantMetadata) ? size : 0;

    const std::vector<PlannedRange> plan = PlanPhotoRanges(medium);
    // Only the first range asks for the metadata, so a photo cut into many ranges asks once.
    bool first = true;
    for (const PlannedRange& range : plan) {
        auto task = FileTask(range.object, path, window);
        task->rangeStart = range.start;
        task->rangeLength = range.length;
        task->fileOffset = range.fileOffset;
        if (range.length == 0) task->openMode = CTransferTask::kCreate;
        task->wantMetadata = wantMetadata && first;
        first = false;
        // Returning 0 here does not take back the ranges queued before this one.
        if (!QueueDownload(std::move(task), true)) return 0;
    }
    return size;
}

bool CCloudWorker::QueueVideoDownload(const std::string& target, const CloudMedium& medium, HWND window,
                                      bool wantMetadata) {
    auto map = MakeDownloadTask(layout::MapObjectName(medium.objectKey), window);
    map->rangeLength = kMapBuffer;
    map->wantMetadata = wantMetadata;
    map->worker = this;
    // Fetched right here and not through the queue, because the piece tasks below cannot be built
    // without the lengths in the map.
    GetObjectNow(*map);
    if (IsStopping() || map->status != s3::S3Status::OK) return false;
    const std::string_view packed = map->ReceivedData();
    const std::optional<std::string> text =
        layout::UnpackMapText(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
    if (!text) return false;
    const std::optional<layout::CountedList> list = layout::ParseCountedList(*text);
    if (!list || list->headerCount < 1) return false;
    // The pieces must add up to the medium: a map that says less would leave the file's end unwritten.
    int64_t total = 0;
    for (const int32_t length : list->values)
        total += length;
    if (total != medium.size) return false;
    // This gives the map task away; packed points into its data and must not be read afterwards.
    if (wantMetadata) platform::ui::PostOwned(window, WM_TRANSFER_ITEM_DONE, 0, std::move(map));

    // A single length means the video is stored under its own key, without piece names.
    if (list->values.size() == 1) {
        auto task = FileTask(medium.objectKey, target, window);
        task->rangeLength = static_cast<uint64_t>(list->values[0]);
        task->openMode = CTransferTask::kCreate;
        return QueueDownload(std::move(task), true) == 1;
    }
    // Runs as the sum of the lengths so far: pieces of 100, 200 and 50 bytes go to offsets 0, 100
    // and 300.
    uint64_t offset = 0;
    for (size_t piece = 0; piece < list->values.size(); ++piece) {
        auto task =
            FileTask(layout::PieceObjectName(medium.objectKey, static_cast<int64_t>(piece)), target, window);
        task->rangeLength = static_cast<uint64_t>(list->values[piece]);
        task->fileOffset = offset;
        offset += task->rangeLength;
        if (!QueueDownload(std::move(task), true)) return false;
    }
    return true;
}

}  // namespace cloud
