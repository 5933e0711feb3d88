#include <vector>

#include "platform/gfx/imaging/KitEncode.h"

namespace gfx {
namespace {

// The palette a picture of 8 bits or less shows through: its own, else the grey levels PixelColor gives.
std::vector<KitColor> ExplicitPalette(const KitImage& image) {
    if (!image.Palette().empty()) return image.Palette();
    std::vector<KitColor> palette(size_t(1) << image.BitsPerPixel());
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint8_t grey = image.BitsPerPixel() == 1 ? (i ? 255 : 0) : uint8_t(i);
        palette[i] = KitColor{grey, grey, grey, 0};
    }
    return palette;
}

int IndexAt(const uint8_t* row, int x, int bitsPerPixel) {
    if (bitsPerPixel == 8) return row[x];
    if (bitsPerPixel == 4) return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace

bool RotateKitImage(const KitImage& source, bool counterClockwise, KitImage& rotated) {
    rotated.Clear();
    if (!source.IsValid()) return false;
    const int width = source.Width();
    const int height = source.Height();
    const bool trueColour = source.BitsPerPixel() == 24;
    if (!rotated.Create(height, width, trueColour ? 24 : 8)) return false;
    if (source.HasAlpha() && !rotated.AddAlpha()) return false;
    if (!trueColour && source.Palette().empty() && source.BitsPerPixel() == 8) {
        // An 8-bit grey picture stays grey (no palette).
    } else if (!trueColour) {
        rotated.Palette() = ExplicitPalette(source);
    }
    rotated.SetSource(source.SourceFormat(), source.SourceBitsPerPixel(), source.SourceHasAlpha());
    // In top-down terms, clockwise: out(x, y) = in(y, height - 1 - x); counter-clockwise:
    // out(x, y) = in(width - 1 - y, x). Rows here are bottom-up, so row r is top-down row (rows - 1 - r).
    for (int outRow = 0; outRow < width; ++outRow) {
        const int outY = width - 1 - outRow;  // top-down row of the turned picture
        uint8_t* out = rotated.BottomUpRow(outRow);
        uint8_t* outAlpha = source.HasAlpha() ? rotated.BottomUpAlphaRow(outRow) : nullptr;
        for (int outX = 0; outX < height; ++outX) {
            const int inX = counterClockwise ? width - 1 - outY : outY;
            const int inY = counterClockwise ? outX : height - 1 - outX;  // top-down
            const int inRow = height - 1 - inY;
            const uint8_t* in = source.BottomUpRow(inRow);
            if (trueColour) {
                out[outX * 3] = in[inX * 3];
                out[outX * 3 + 1] = in[inX * 3 + 1];
                out[outX * 3 + 2] = in[inX * 3 + 2];
            } else {
                out[outX] = uint8_t(IndexAt(in, inX, source.BitsPerPixel()));
            }
            if (outAlpha) outAlpha[outX] = source.BottomUpAlphaRow(inRow)[inX];
        }
    }
    return true;
}

int CountKitFrames(const uint8_t* data, size_t size, KitFormat format) {
    if (format == KitFormat::Gif) return CountGifFramesKit(data, size);
    if (format == KitFormat::Tiff) return CountTiffFramesKit(data, size);
    return data && size ? 1 : 0;
}

}  // namespace gfx
