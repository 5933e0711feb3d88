/*
 * Turns one upload entry into the PUT tasks that store it. The entry first gets its path, key and
 * size, then passes the checks for size, presence in the cloud library, thumbnail and, for a
 * video, map text. Each refusal returns before the first task is added, so a refused entry leaves
 * neither tasks nor bytes in the total. After that the order is thumbnail, map of a video, then
 * the file or its pieces, with the metadata on the map or on a photo's first piece.
 */
#include "cloud/worker/UploadTasks.h"

#include "cloud/layout/FileDigests.h"
#include "cloud/layout/MapText.h"
#include "cloud/layout/MediaPieces.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/UploadMetadata.h"
#include "core/db/ThumbTable.h"
#include "core/db/WebMediaTable.h"

namespace cloud {
namespace {

// Nothing returned here makes the caller refuse the whole medium, so no medium is uploaded without
// a thumbnail.
std::optional<std::vector<char>> SmallThumbnail(const CUploadEntry& entry, const PrepareSources& sources) {
    const CMediaObject& media = *entry.media;
    if (sources.thumbnailsFromObjects) {
        // Pointer and size are picked by the same test so that they describe the same picture:
        // with a small size of 0 and a thumbnail size of 5000, the 5000 bytes of the larger one
        // are sent.
        const BYTE* bytes = media.smallThumbnailSize > 0 ? media.smallThumbnail.get() : media.thumbnail.get();
        const int size = media.smallThumbnailSize > 0 ? media.smallThumbnailSize : media.thumbnailSize;
        if (!bytes || size <= 0) return std::nullopt;
        return std::vector<char>(bytes, bytes + size);
    }
    std::vector<BYTE> bytes;
    // A picture that fits the small box has no small thumbnail of its own: its only one is that size.
    const auto load = [&](BOOL small) {
        return sources.thumbs->LoadThumbnailBlob(media.mediaId, bytes, small, sources.thumbConnection) &&
               !bytes.empty();
    };
    if (!sources.thumbs || !(load(TRUE) || load(FALSE))) return std::nullopt;
    return std::vector<char>(bytes.begin(), bytes.end());
}

// The media key of the file, then the key mode's prefix.
bool MakeObjectKey(CUploadEntry& entry, const PrepareSources& sources) {
    // A key set beforehand is kept and the file is not read; the size then stays the one in the
    // media record, which the piece split relies on.
    if (!entry.objectKey.empty()) return true;
    std::string mediaKey;
    const int64_t size = layout::ComputeMediaKey(entry.localPath, mediaKey);
    if (size <= 0) return false;
    entry.media->fileSize = size;
    const auto mode = static_cast<layout::KeyMode>(entry.keyMode);
    const auto key =
        layout::BuildPrefixedObjectKey(mode, mediaKey, sources.account ? &sources.account->keys : nullptr);
    if (!key) return false;
    entry.objectKey = *key;
    return true;
}

}  // namespace

Prepared PrepareMediaUpload(CUploadEntry& entry, const PrepareSources& sources, CCloudWorker& worker,
                            TaskList& tasks, const std::function<void(uint64_t)>& addBytes) {
    if (!entry.media) return Prepared::No;
    entry.localPath = entry.media->path;
    if (!MakeObjectKey(entry, sources)) return Prepared::No;
    const int64_t size = entry.media->fileSize;
    if (!layout::IsUploadableSize(size)) return Prepared::No;
    // A row id above 0 means the key is already in the cloud library. Without the table this check
    // is skipped and the medium is uploaded.
    if (sources.webMedia &&
        sources.webMedia->FindMedia(layout::StoreObjectKey(entry.objectKey).text.c_str()) > 0)
        return Prepared::AlreadyInCloud;
    auto thumbnail = SmallThumbnail(entry, sources);
    if (!thumbnail) return Prepared::No;

    const bool video = entry.media->mediaType == 1;
    std::optional<layout::MediaObjects> objects;
    std::optional<std::vector<uint8_t>> packedMap;
    if (video) {
        // The whole text is checked, and its pieces must make up the file.
        const auto map = layout::ParseMapText(entry.mapText);
        if (!map || !layout::ParseCountedList(entry.mapText)) return Prepared::No;
        objects = layout::VideoObjects(map->pieceLengths, size);
        packedMap = layout::PackMapText(entry.mapText);
        if (!objects || !packedMap) return Prepared::No;
        // The text may go only now that its packed copy exists; preparing the same entry again
        // would find it empty.
        entry.mapText.clear();
        entry.mapText.shrink_to_fit();
    } else {
        objects = layout::PhotoObjects(size);
    }

    // Each task must have its content length set before it comes here, because the length is added
    // to the total at once. The entry is borrowed, so it has to outlive the task.
    const auto add = [&](std::unique_ptr<CTransferTask> task) {
        task->worker = &worker;
        task->borrowedContext = &entry;
        addBytes(task->contentLength);
        tasks.push_back(std::move(task));
    };
    const auto memoryPut = [](std::string key, std::vector<char> bytes) {
        auto task = std::make_unique<CTransferTask>();
        task->objectKey = std::move(key);
        task->contentLength = bytes.size();
        task->data = std::move(bytes);
        return task;
    };
    add(memoryPut(layout::ThumbObjectName(entry.objectKey), std::move(*thumbnail)));

    std::vector<s3::S3MetaPair> metadata = BuildObjectMetadata(*entry.media);
    entry.metadataCount = static_cast<int>(metadata.size());
    if (video)
        add(memoryPut(layout::MapObjectName(entry.objectKey),
                      std::vector<char>(packedMap->begin(), packedMap->end())));
    // The pairs go to the task added just before, so no other add may come between. They are moved
    // out, which is why the count was taken earlier and the loop below copies them for photos
    // only.
    if (video) tasks.back()->metadata = std::move(metadata);

    const std::vector<std::string> names = layout::PieceObjectNames(entry.objectKey, *objects);
    for (size_t n = 0; n < names.size(); ++n) {
        // The first piece is added even during a stop. The piece count below then still gives the
        // full number, but the job's own stop check keeps such an entry from being recorded.
        if (!video && n > 0 && worker.IsStopping()) break;
        auto task = std::make_unique<CTransferTask>();
        task->objectKey = names[n];
        task->localPath = entry.localPath;
        task->fileOffset = static_cast<uint64_t>(objects->pieces[n].offset);
        task->contentLength = static_cast<uint64_t>(objects->pieces[n].length);
        if (!video && n == 0) task->metadata = metadata;
        add(std::move(task));
    }
    entry.pieceCount = static_cast<int>(objects->pieces.size());
    return Prepared::Yes;
}

}  // namespace cloud
