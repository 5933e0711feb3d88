// The stand-alone image files of a skin folder: ".bi" (BMP), ".pn" (PNG), ".jp" (JPEG) and ".gi" (GIF
// animation), encoded from embedded images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SkinSource.h"

namespace skinc {

// A bottom-up BMP of the image's depth (24 bits, or 32 with its alpha).
std::vector<uint8_t> EncodeBmp(const EmbeddedImage& image);
std::vector<uint8_t> EncodePng(const EmbeddedImage& image);
// Translucent pixels are flattened over white.
std::vector<uint8_t> EncodeJpeg(const EmbeddedImage& image, int quality);
// A looping GIF animation; every frame has the first frame's size. `delay` in hundredths of a second.
std::vector<uint8_t> EncodeGif(const std::vector<EmbeddedImage>& frames, int delay);

// The bytes of a file named with one of the extensions above (case-blind), or std::runtime_error.
std::vector<uint8_t> EncodeForFileName(const std::string& fileName, const EmbeddedImage& image);

}  // namespace skinc
