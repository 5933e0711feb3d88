/*
 * Refreshes a medium's library row from a new picture of its file. The row is loaded into a media
 * object, overwritten with the file's current facts, and written back with new thumbnails and
 * signature; a failure before that last step leaves the row unchanged.
 */
#include "shell/app/MediaRowUpdate.h"

#include "core/db/MediaTable.h"
#include "core/services/WinFileStream.h"
#include "media/image/BlockBlit.h"
#include "media/items/MediaObjectMaker.h"
#include "media/items/MediaRecordInfo.h"
#include "media/signature/ColourSignature.h"
#include "shell/app/MediaImages.h"

BOOL UpdateMediaRowFromPicture(CMediaTable* media, const char* path, std::int64_t mediaId, MediaFileType type,
                               std::unique_ptr<CImgBlock> picture,
                               const std::function<void(CMediaRecord&)>& setSizes) {
    if (!media || !path || !picture) return 0;
    auto object = CreatePictureObject(type, path);
    if (!object || !media->LoadMediaItemById(mediaId, object.get())) return 0;
    object->path = path;
    {
        CWinFileStream file(path);
        if (file.IsOpen()) ReadFileInfo(object.get(), &file);
    }
    if (picture->width > kStoredThumbnailBox || picture->height > kStoredThumbnailBox) {
        auto fitted = ResizeBlockToFit(picture.get(), kStoredThumbnailBox, kStoredThumbnailBox);
        if (!fitted) return 0;
        picture = std::move(fitted);
    }
    // The picture moves into the object before encoding, since EncodeThumbnails gets no picture
    // argument. From here on it must be reached through the object, as the signature call does.
    object->decodedPicture = std::move(picture);
    setSizes(*object);
    if (!object->EncodeThumbnails()) return 0;
    ComputeImageSignature(object->decodedPicture.get(), object.get());
    return media->UpdateThumbnail(object.get(), object->Thumbnails(), TRUE);
}
