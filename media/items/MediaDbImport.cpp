// MediaDb and thumbnail-table operations that build media objects and decode JPEG. They are defined here,
// beside the media objects, so that the library's dependency runs from media to core only.

#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/MediaTable.h"
#include "core/db/ThumbTable.h"
#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/items/MediaObjectMaker.h"

namespace {

constexpr int kVideoSceneMediaType = 3;

}  // namespace

std::unique_ptr<CMediaObject> MediaDb::ImportMediaFile(const char* path,
                                                       const MediaObjectMaker& mediaObjects) {
    if (!path) return nullptr;
    auto object = mediaObjects.CreateMediaObject(kMediaTypeUnknown, path);
    if (!object) return nullptr;

    const bool picture = object->mediaType == 0;
    const int minWidth = picture ? m_minPictureWidth : m_minVideoWidth;
    const int minHeight = picture ? m_minPictureHeight : m_minVideoHeight;
    if (!object->LoadThumbnail(CMediaObject::kThumbnailBox, CMediaObject::kThumbnailBox, TRUE, FALSE,
                               minWidth, minHeight, CMediaObject::kMinVideoDuration)) {
        return nullptr;
    }
    // Without a decoded picture there is nothing to take the signature from (and PrepareThumbnails would
    // start the whole reading again as an import pool task).
    if (!object->decodedPicture || !object->thumbnail) return nullptr;
    object->PrepareThumbnails();

    auto* media = dynamic_cast<CMediaTable*>(GetTable("Tbl_Media", FALSE));
    if (!media) return nullptr;
    object->mediaId = 0;
    const std::int64_t id = media->InsertMedia(object.get(), object->Thumbnails());
    if (id <= 0) return nullptr;
    object->mediaId = id;
    return object;
}

std::unique_ptr<CImgBlock> MediaDb::LoadThumbnail(const CMedia* entry, int width, int height, int mode) {
    if (!entry || entry->mediaId <= 0) return nullptr;
    // Scene thumbnails have no table in this library.
    if (entry->mediaType == kVideoSceneMediaType) return nullptr;
    auto* thumbs = dynamic_cast<CThumbTable*>(GetTable("thumbdb.Tbl_Thumb", FALSE));
    if (!thumbs) return nullptr;
    return thumbs->LoadThumbnailImage(entry->mediaId, width, height, FALSE, 32, mode, nullptr, nullptr);
}

std::unique_ptr<CImgBlock> CThumbTable::LoadThumbnailImage(std::int64_t mediaId, int width, int height,
                                                           BOOL preferLarge, int bitsPerPixel, int /*mode*/,
                                                           CDDrawDisplay* display, CppSQLite3DB* db) {
    if (mediaId <= 0) return nullptr;
    std::vector<BYTE> bytes;
    if (!LoadThumbnailForBox(mediaId, width, height, preferLarge, bytes, db) || bytes.empty()) {
        return nullptr;
    }
    if (bytes.size() > size_t(INT32_MAX)) return nullptr;
    CMemStream stream(bytes.data(), int(bytes.size()));
    return LoadJpegScaled(width, height, bitsPerPixel, true, &stream, display);
}
