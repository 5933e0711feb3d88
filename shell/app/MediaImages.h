// A medium's picture at a requested size, previews of files, and the missing-file mark of a medium.
#pragma once

#include <cstdint>
#include <memory>

#include "media/files/MediaFile.h"
#include "media/files/MediaFileType.h"
#include "media/image/ImgBlock.h"
#include "platform/base/Types.h"
#include "shell/skin/PreviewStatic.h"

class CMedia;
class MediaObjectMaker;

// Box of the stored thumbnails.
inline constexpr int kStoredThumbnailBox = 320;

// The medium's picture fitted into width x height. Sizes up to the stored thumbnail's box in the local
// library come from the stored thumbnail; larger ones (or -1 x -1, the whole picture) and every size in the
// cloud library are decoded from the file, with the type from the argument or, when -1, from the extension.
// A decode stops, and gives null, once the cancel flag is set. A video's frame comes from its media object
// (when the maker makes videos). Null on failure.
std::unique_ptr<CImgBlock> LoadMediaImage(const MediaObjectMaker& mediaObjects, const CancelFlag* cancelFlag,
                                          const char* path, std::int64_t mediaId, int width, int height,
                                          MediaFileType type);

// A 32-bit preview of the file fitted into width x height; null for a file of no known type. With
// skipVideos set (the caller's single view is playing a video) videos give no preview.
std::unique_ptr<CImgBlock> LoadPreviewImage(const MediaObjectMaker& mediaObjects, const char* path, int width,
                                            int height, bool skipVideos);
// The preview control's loader of the import dialogs (videos included, when the maker makes them).
PreviewLoader FilePreviewLoader(const MediaObjectMaker& mediaObjects);

// Whether the file exists; the entry's missing bit and its library row follow the answer.
BOOL CheckMediaFileExists(const char* path, CMedia* item);
