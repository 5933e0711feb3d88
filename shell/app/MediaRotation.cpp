/*
 * Rotates a picture file on disk and then brings the library up to date with it. The turned
 * picture is written to a temporary file, which replaces the original; only after that is a
 * thumbnail decoded from the new content, and it goes either into the medium's row or back to the
 * caller.
 */
#include "shell/app/MediaRotation.h"

#include <string>
#include <utility>

#include "core/db/MediaTable.h"
#include "core/services/WinFileStream.h"
#include "media/edit/ImageFileRotation.h"
#include "media/files/Factory.h"
#include "media/items/MediaRecordInfo.h"
#include "media/signature/ColourSignature.h"
#include "platform/base/Win32.h"
#include "shell/app/FileReplacement.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaImages.h"
#include "shell/app/MediaRowUpdate.h"
#include "shell/app/SharedLibrary.h"

namespace {

// The row of the medium with the new file's facts and thumbnails; the sizes swap.
void UpdateRotatedRow(const char* path, std::int64_t mediaId, MediaFileType type,
                      std::unique_ptr<CImgBlock> thumbnail) {
    SharedLibrary library;
    CMediaTable* media = library.LocalMedia();
    if (!media) return;
    // A quarter turn exchanges the sides, so a row of 4000 x 3000 becomes 3000 x 4000.
    UpdateMediaRowFromPicture(media, path, mediaId, type, std::move(thumbnail),
                              [](CMediaRecord& record) { std::swap(record.width, record.height); });
}

}  // namespace

std::unique_ptr<CImgBlock> RotateMediaFile(const char* path, std::int64_t mediaId, bool counterClockwise,
                                           BOOL* failed, MediaFileType type) {
    // Cleared first because null is also returned after success; callers have to read this flag to
    // tell the two apart.
    if (failed) *failed = 0;
    if (!path) {
        if (failed) *failed = 1;
        return nullptr;
    }
    const std::string temporary = MakeTempFileName(path);
    // The replacement runs only if the rotation succeeded. When either step fails, the temporary
    // file is removed.
    if (!RotateImageFile(path, temporary.c_str(), counterClockwise) ||
        !ReplaceFileKeepingBackup(path, temporary.c_str())) {
        DeleteFileA(temporary.c_str());
        if (failed) *failed = 1;
        return nullptr;
    }
    // The file is already rotated here; with the cloud library shown, no local row or thumbnail is
    // involved.
    if (IsCloudLibraryShown()) return nullptr;

    const MediaFileType code = ResolveMediaObjectType(type, path);
    auto thumbnail = LoadStillImageFitted(path, nullptr, kStoredThumbnailBox, kStoredThumbnailBox, code);
    if (mediaId <= 0) return thumbnail;
    if (thumbnail) UpdateRotatedRow(path, mediaId, code, std::move(thumbnail));
    return nullptr;
}

const char* RotationFailureText(int fileType) {
    switch (fileType) {
        case kMediaTypeGif:
            return "This is an Animated GIF Image, could not be rotated.";
        case kMediaTypeTif:
            return "This is a multi-page TIFF Image, could not be rotated.";
        default:
            return "The image could not be rotated.";
    }
}
