/*
 * Supplies pictures of media at a requested size and keeps the missing mark of an entry in step
 * with the disk. Library pictures come either from a decode of the file or from the stored
 * thumbnail, which is also the fallback when a local decode fails. Previews use only the file,
 * through a media object, and never touch the library.
 */
#include "shell/app/MediaImages.h"

#include <cstring>
#include <string>

#include "core/db/MediaEntries.h"
#include "core/db/MediaTable.h"
#include "core/db/ThumbTable.h"
#include "media/files/Factory.h"
#include "media/image/BlockBlit.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/Win32.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/SharedLibrary.h"

namespace {

constexpr int kDecodeBits = 32;

bool IsKnownStill(MediaFileType code) {
    // Accepts codes 0 to 255 that are not videos; a negative code means the type is unknown.
    return code >= 0 && !IsVideoType(code) && (code >> 8) == 0;
}

bool Cancelled(const CancelFlag* flag) {
    return flag && flag->load() != 0;
}

// A picture through the file's media object (videos: a frame), at the size or, for a width of -1, whole.
std::unique_ptr<CImgBlock> DecodeThroughMediaObject(const MediaObjectMaker& mediaObjects, const char* path,
                                                    std::int64_t mediaId, int width, int height) {
    std::string filePath = path ? path : "";
    // For a medium with an id, the path stored in the library takes precedence; the caller's path
    // is kept when the lookup fails.
    if (mediaId > 0) {
        SharedLibrary library;
        CMediaTable* media = library.LocalMedia();
        std::string stored;
        if (media && media->GetAttribTable() && media->GetAttribTable()->GetFilePath(mediaId, stored))
            filePath = stored;
    }
    auto object = mediaObjects.CreateMediaObject(kMediaTypeUnknown, filePath.c_str());
    if (!object) return nullptr;
    return object->LoadImage(width, height, kDecodeBits, nullptr);
}

std::unique_ptr<CImgBlock> LoadStoredThumbnail(std::int64_t mediaId, int width, int height) {
    SharedLibrary library;
    CThumbTable* thumbs = library.LocalThumbs();
    if (!thumbs) return nullptr;
    auto block = thumbs->LoadThumbnailImage(mediaId, kStoredThumbnailBox, kStoredThumbnailBox, TRUE,
                                            kDecodeBits, 0, nullptr, nullptr);
    // A width of 0 or below asks for no particular size, so the thumbnail is returned as stored.
    if (!block || width <= 0) return block;
    RECT fitted{};
    ShrinkToBox(height, width, block->width, block->height, &fitted);
    const int fittedWidth = fitted.right - fitted.left;
    const int fittedHeight = fitted.bottom - fitted.top;
    // The thumbnail is only ever made smaller. If resizing fails, the stored size is returned
    // rather than nothing.
    if (fittedWidth < block->width || fittedHeight < block->height) {
        if (auto smaller = ResizeBlockToFit(block.get(), width, height)) return smaller;
    }
    return block;
}

}  // namespace

std::unique_ptr<CImgBlock> LoadMediaImage(const MediaObjectMaker& mediaObjects, const CancelFlag* cancelFlag,
                                          const char* path, std::int64_t mediaId, int width, int height,
                                          MediaFileType type) {
    const bool cloud = IsCloudLibraryShown();
    // In the local library a request for 320 x 200 skips this branch and uses the stored
    // thumbnail, while a width of 321 or -1 is decoded from the file first.
    if (cloud || width < 1 || width > kStoredThumbnailBox || height > kStoredThumbnailBox) {
        const MediaFileType code = type >= 0 ? type : MediaTypeFromExtension(path);
        std::unique_ptr<CImgBlock> decoded;
        if (IsKnownStill(code)) {
            decoded = LoadStillImageFitted(path, cancelFlag, width, height, code);
            // A cancelled decode has to end here; otherwise its null would look like a failure and
            // the stored thumbnail would be loaded for a request nobody waits for.
            if (Cancelled(cancelFlag)) return nullptr;
        } else if (!cloud) {
            decoded = DecodeThroughMediaObject(mediaObjects, path, mediaId, width, height);
        }
        if (decoded) return decoded;
        // The stored thumbnails are read from the local library, so they are no substitute for a
        // cloud picture.
        if (cloud) return nullptr;
    }
    if (mediaId <= 0) return nullptr;
    return LoadStoredThumbnail(mediaId, width, height);
}

std::unique_ptr<CImgBlock> LoadPreviewImage(const MediaObjectMaker& mediaObjects, const char* path, int width,
                                            int height, bool skipVideos) {
    if (!path) return nullptr;
    if (skipVideos && VideoTypeFromExtension(path) >= 0) return nullptr;
    const char* extension = PathFindExtensionA(path);
    if (std::strlen(extension) < 2) return nullptr;  // none, or the dot alone
    MediaFileType code = MediaTypeFromExtension(path);
    // The picture types are tried first and the video types only if none matches. Codes of 512 and
    // above are refused by the check that follows.
    if (code < 0) code = VideoTypeFromExtension(path);
    if (code < 0 || (code >> 8) > 1) return nullptr;
    try {
        auto object = mediaObjects.CreateMediaObject(code, path);
        if (!object) return nullptr;
        auto picture = object->LoadImage(width, height, kDecodeBits, nullptr);
        if (!picture) return nullptr;
        auto fitted = ResizeBlockToFit(picture.get(), width, height);
        return fitted;
    } catch (...) {
        // A decoder that throws on a damaged file: no preview.
        return nullptr;
    }
}

PreviewLoader FilePreviewLoader(const MediaObjectMaker& mediaObjects) {
    // The loader captures its own copy of the maker, so it does not depend on the lifetime of the
    // caller's reference. Its last argument is ignored.
    return [mediaObjects](const char* path, int width, int height, int) {
        return LoadPreviewImage(mediaObjects, path, width, height, false);
    };
}

BOOL CheckMediaFileExists(const char* path, CMedia* item) {
    const BOOL exists = path && PathFileExistsA(path) ? 1 : 0;
    if (!item) return exists;
    const bool marked = (item->status & CMediaTable::kMissingFlag) != 0;
    // Equal values mean the mark is wrong: the file exists but is marked missing (1 and 1), or is
    // gone but unmarked (0 and 0). Only then are the entry and its row changed, so repeated checks
    // of an unchanged file cause no database write.
    if (exists == marked) {
        SharedLibrary library;
        CMediaTable* media = library.LocalMedia();
        if (exists) {
            item->status &= ~CMediaTable::kMissingFlag;
        } else {
            item->status |= CMediaTable::kMissingFlag;
        }
        if (media) media->SetMissingFlag(item->mediaId, exists ? FALSE : TRUE);
    }
    return exists;
}
