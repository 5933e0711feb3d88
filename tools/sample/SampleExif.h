// The EXIF block of a sample picture: our own camera, the time it was taken and, for some, where.
#pragma once

#include <memory>

#include "tools/sample/Scenes.h"

class CExifInfo;

namespace sample {

inline constexpr const char* kCameraMake = "Vistrelle";
inline constexpr const char* kCameraModel = "Sample Camera S1";

// The EXIF data for a scene painted at width x height, held by the library's EXIF record; null when libexif
// cannot build or read it back.
std::unique_ptr<CExifInfo> MakeSampleExif(const Scene& scene, int width, int height);

}  // namespace sample
