// The thin layer over LibRaw. LibRaw's headers define names that clash with the platform's base types, so
// they stay inside RawDecoder.cpp and this interface speaks only standard types.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace rawdecode {

struct RawInfo {
    int width = 0;  // after processing, turned when the picture is upright
    int height = 0;
    int bitsPerPixel = 0;
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
};

// Opens the file and reads its sizes; false when LibRaw cannot read it.
bool ReadInfo(const char* path, RawInfo* info);

// Receives one processed row: `width` pixels of `colors` (1 or 3) 8-bit samples in R, G, B order.
using RowSink = std::function<void(int y, const uint8_t* row, int width, int colors)>;

// Opens, unpacks and processes with LibRaw's defaults, then hands over the 8-bit gamma-corrected picture row
// by row. A set cancel flag (checked between LibRaw's stages) or any fatal error gives false.
bool DecodePicture(const char* path, const std::atomic<int>* cancelFlag, int* width, int* height,
                   const RowSink& sink);

enum class ThumbnailKind { None, Jpeg, Bitmap };

struct Thumbnail {
    ThumbnailKind kind = ThumbnailKind::None;
    int width = 0;
    int height = 0;
    int colors = 0;              // bitmaps: 1 or 3 samples per pixel, R, G, B
    std::vector<uint8_t> bytes;  // the JPEG file or the bitmap's rows
};

// The embedded thumbnail; false on a fatal error (a file without one gives kind None).
bool ReadThumbnail(const char* path, Thumbnail* thumbnail);

}  // namespace rawdecode
