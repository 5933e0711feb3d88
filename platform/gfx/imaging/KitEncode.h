// Writing the imaging kit's pictures back to files: quarter turns of a decoded picture, the encoders of the
// formats the editor rotates in place (PNG, GIF, TIFF, BMP) and the frame count that tells a single picture
// from an animation or a multi-page file. Every encoder replaces the file only with the complete new one: on
// failure the old file stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/imaging/KitImage.h"

namespace gfx {

// The picture turned by 90 degrees. Pictures of 1, 4 and 8 bits become 8-bit with an explicit palette (grey
// levels made explicit), 24-bit ones stay 24-bit; alpha turns with the pixels. False for an empty source.
bool RotateKitImage(const KitImage& source, bool counterClockwise, KitImage& rotated);

// PNG: 24-bit as RGB (RGBA with alpha), palette pictures as a palette with a tRNS chunk when transparent,
// 8-bit pictures without a palette as grey (grey and alpha).
bool EncodePngFile(const KitImage& image, const char* path);
// GIF: pictures of 8 bits or less only (24-bit ones are refused); a transparent picture keeps the index
// its transparent pixels use as the transparent colour.
bool EncodeGifFile(const KitImage& image, const char* path);
// TIFF: RGB (with an unassociated alpha sample when transparent), LZW-compressed, one strip per 64 rows.
bool EncodeTiffFile(const KitImage& image, const char* path);
// BMP: 8-bit pictures with their palette, 24-bit pictures as they are; alpha is not kept.
bool EncodeBmpFile(const KitImage& image, const char* path);

// Frames of a GIF (image descriptors) or pages of a TIFF (directories); 0 when the file cannot be read.
// Other formats hold one picture.
int CountKitFrames(const uint8_t* data, size_t size, KitFormat format);
int CountGifFramesKit(const uint8_t* data, size_t size);
int CountTiffFramesKit(const uint8_t* data, size_t size);

}  // namespace gfx
