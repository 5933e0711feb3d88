// The metadata pairs a medium's upload sends with the object that carries them (a video's ".map", a photo's
// only or first piece): the file name, the picture depth or the stream facts of a video, and a JPEG photo's
// camera facts, which the properties page reads back.
#pragma once

#include <vector>

#include "cloud/s3/S3Access.h"

class CMediaRecord;

namespace cloud {

inline constexpr int kJpegFileType = 1;

std::vector<s3::S3MetaPair> BuildObjectMetadata(const CMediaRecord& record);

}  // namespace cloud
