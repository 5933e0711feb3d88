// Rotations copy B, G and R of each pixel; the fourth byte of a 32-bit target stays clear. Pictures of 8 bits
// or less per pixel copy their one byte and keep their palette.
#include "media/edit/BlockRotate.h"

#include <cstring>

namespace {

// Bytes copied per pixel: the colour channels only.
int CopiedBytes(int bytesPerPixel) {
    return bytesPerPixel >= 3 ? 3 : bytesPerPixel;
}

// Builds the target and fills it through mapTarget(x, y) -> source pixel coordinates.
template <class SourceOf>
std::unique_ptr<CDIB> RotateInto(CImgBlock* source, int targetWidth, int targetHeight, SourceOf&& sourceOf) {
    if (!source || source->bitsPerPixel < 8) return nullptr;
    BlockLock sourceLock(source);
    if (!sourceLock) return nullptr;
    auto rotated = std::make_unique<CDIB>(source->bitsPerPixel, targetWidth, targetHeight, false);
    BlockLock targetLock(rotated.get());
    if (!targetLock) return nullptr;

    const int pixelBytes = source->BytesPerPixel();
    const int copied = CopiedBytes(pixelBytes);
    const uint8_t* in = sourceLock.pixels();
    for (int y = 0; y < targetHeight; ++y) {
        uint8_t* out = targetLock.pixels() + ptrdiff_t(y) * rotated->stride;
        for (int x = 0; x < targetWidth; ++x, out += pixelBytes) {
            const auto [sx, sy] = sourceOf(x, y);
            std::memcpy(out, in + ptrdiff_t(sy) * source->stride + ptrdiff_t(sx) * pixelBytes, copied);
        }
    }
    const auto* sourceDib = dynamic_cast<const CDIB*>(source);
    if (rotated->palette && sourceDib && sourceDib->palette)
        std::memcpy(rotated->palette, sourceDib->palette, 1024);
    return rotated;
}

struct Point {
    int x;
    int y;
};

}  // namespace

std::unique_ptr<CDIB> RotateBlock90(CImgBlock* source, bool counterClockwise) {
    if (!source) return nullptr;
    const int width = source->width, height = source->height;
    if (counterClockwise) {
        return RotateInto(source, height, width, [width](int x, int y) { return Point{width - 1 - y, x}; });
    }
    return RotateInto(source, height, width, [height](int x, int y) { return Point{y, height - 1 - x}; });
}

std::unique_ptr<CDIB> RotateBlock180(CImgBlock* source) {
    if (!source) return nullptr;
    const int width = source->width, height = source->height;
    return RotateInto(source, width, height, [width, height](int x, int y) {
        return Point{width - 1 - x, height - 1 - y};
    });
}
