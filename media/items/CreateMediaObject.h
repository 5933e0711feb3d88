// The media object for a file: a picture item or a video item, chosen by the file's type code.
#pragma once

#include <memory>

#include "media/files/MediaFileType.h"
#include "media/items/MediaObject.h"

// A negative code is found from the path (still types first, then video). Null when the path has no usable
// extension, the type is unknown, or the code's family is neither picture (high byte 0) nor video (1).
// Video objects come from the registered maker (VideoItemFactory.h): none while no maker is installed.
// The object's file type is the code.
std::unique_ptr<CMediaObject> CreateMediaObject(MediaFileType code, const char* path);
