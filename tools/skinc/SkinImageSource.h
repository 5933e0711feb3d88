// The images a skin source names: generated ones (a solid colour, a two-colour gradient) and BMP or PNG
// files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "SkinSource.h"

namespace skinc {

// Parses the words after "image <id>" (e.g. "solid 20 10 #336699") into the image; `defined` holds the images
// defined above (for "compose"). Raises std::runtime_error with the reason when the words or the file are not
// a usable image.
EmbeddedImage MakeSourceImage(const std::vector<std::string>& words, const std::string& imageFolder,
                              const std::map<std::string, EmbeddedImage>& defined);

}  // namespace skinc
