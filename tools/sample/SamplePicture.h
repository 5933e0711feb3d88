// Painting one sample scene and writing it as a JPEG with its EXIF block.
#pragma once

#include <string>

#include "tools/sample/Scenes.h"

namespace sample {

// Paints the scene at kPictureWidth x kPictureHeight and writes it to path. False on any failure.
bool WriteSamplePicture(const Scene& scene, const std::string& path);

}  // namespace sample
