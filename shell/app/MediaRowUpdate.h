// Rewriting a still picture's library row after its file changed on disk (a rotation, a save from the
// editor).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "media/files/MediaFileType.h"
#include "media/image/ImgBlock.h"
#include "platform/base/Types.h"

class CMediaRecord;
class CMediaTable;

// The row of the medium gets the file's facts (size, times, title) read from `path`, the thumbnails and
// colour signature made from `picture` (fitted into the stored thumbnail box when larger) and the width and
// height that `setSizes` gives the record loaded from the row; the row's path becomes `path`. 1 when the
// table took it; 0 for a video's type.
BOOL UpdateMediaRowFromPicture(CMediaTable* media, const char* path, std::int64_t mediaId, MediaFileType type,
                               std::unique_ptr<CImgBlock> picture,
                               const std::function<void(CMediaRecord&)>& setSizes);
