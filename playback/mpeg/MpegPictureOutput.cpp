/*
 * Copies the decoder's 4:2:0 planes into a buffer the caller owns, either as interleaved pixel
 * pairs or plane after plane. The two functions are independent and keep no state; neither is told
 * the target's size, so it must have room for the layout chosen.
 */
#include "playback/mpeg/MpegPictureOutput.h"

#include <cstring>

namespace mpeg {

void ConvertYuv420ToYuy2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int width,
                         int height, std::uint8_t* target, int targetRowBytes, int lumaRowBytes) {
    const int chromaRowBytes = lumaRowBytes / 2;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* luma = y + static_cast<std::ptrdiff_t>(row) * lumaRowBytes;
        const std::uint8_t* u = cb + static_cast<std::ptrdiff_t>(row / 2) * chromaRowBytes;
        const std::uint8_t* v = cr + static_cast<std::ptrdiff_t>(row / 2) * chromaRowBytes;
        std::uint8_t* out = target + static_cast<std::ptrdiff_t>(row) * targetRowBytes;
        // The test on x + 1 keeps to whole pairs: with width 5 the pairs at 0 and 2 are written
        // and column 4 is left out.
        for (int x = 0; x + 1 < width; x += 2, out += 4) {
            out[0] = luma[x];
            out[1] = u[x / 2];
            out[2] = luma[x + 1];
            out[3] = v[x / 2];
        }
    }
}

void CopyPlanesToYv12(std::uint8_t* target, const Planes& planes, int w, int h, int stride) {
    const std::size_t lumaBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const int chromaWidth = w / 2, chromaRows = h / 2;
    if (stride == w) {
        // With w 20 and h 18, the 360 luma bytes put Cb at 368, and 368 / 4 = 92 rounds up to 96,
        // so Cr starts at 464.
        const std::size_t cbOffset = (lumaBytes + 15) & ~std::size_t{15};
        const std::size_t crOffset = cbOffset + ((cbOffset / 4 + 15) & ~std::size_t{15});
        std::memcpy(target, planes.plane[0], lumaBytes);
        std::memcpy(target + cbOffset, planes.plane[1], lumaBytes / 4);
        std::memcpy(target + crOffset, planes.plane[2], lumaBytes / 4);
        return;
    }
    std::uint8_t* out = target;
    for (int row = 0; row < h; ++row, out += stride)
        std::memcpy(out, planes.plane[0] + static_cast<std::ptrdiff_t>(row) * w, static_cast<std::size_t>(w));
    for (const std::uint8_t* chroma : {planes.plane[2], planes.plane[1]}) {
        for (int row = 0; row < chromaRows; ++row) {
            std::uint8_t* rowStart =
                out + static_cast<std::ptrdiff_t>(row / 2) * stride + (row & 1) * (stride / 2);
            std::memcpy(rowStart, chroma + static_cast<std::ptrdiff_t>(row) * chromaWidth,
                        static_cast<std::size_t>(chromaWidth));
        }
        // An odd number of chroma rows still uses up a whole target row: 9 rows take 5, so Cb
        // begins on a fresh one.
        out += static_cast<std::ptrdiff_t>((chromaRows + 1) / 2) * stride;
    }
}

}  // namespace mpeg
