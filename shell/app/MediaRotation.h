// Turning a medium's file by 90 degrees on disk, with its stored thumbnail and sizes.
#pragma once

#include <cstdint>
#include <memory>

#include "media/files/MediaFileType.h"
#include "media/image/ImgBlock.h"
#include "platform/base/Types.h"

// Rotates the file through a temporary file that replaces it only when complete; the original stays as it
// was when any step fails, and *failed (when given) becomes 1. In the local library the medium's row gets
// the new thumbnails, colour signature and swapped sizes; for an id not above 0 no row is touched and the
// new 320-pixel thumbnail is returned instead. Null otherwise.
std::unique_ptr<CImgBlock> RotateMediaFile(const char* path, std::int64_t mediaId, bool counterClockwise,
                                           BOOL* failed, MediaFileType type);

// The message for a rotation that failed on a file of the type (an animated GIF, a multi-page TIFF, other).
const char* RotationFailureText(int fileType);
