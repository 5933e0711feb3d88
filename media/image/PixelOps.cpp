// Pixel operations on image blocks.
#include "media/image/PixelOps.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "media/image/BlockBlit.h"
#include "media/image/DisplaySurfaces.h"

namespace {

// Colours here are 0xRRGGBB in an integer, while pixels in memory run B, G, R.
uint8_t Red(uint32_t c) {
    return uint8_t(c >> 16);
}
uint8_t Green(uint32_t c) {
    return uint8_t(c >> 8);
}
uint8_t Blue(uint32_t c) {
    return uint8_t(c);
}

// A rectangle cut to 0..width x 0..height; empty when nothing is left.
struct Area {
    // Right and bottom are exclusive.
    int left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};
// Both edges are clamped separately, so a part hanging over the left is cut off and not shifted: x
// -5 with width 20 gives 0 to 15. The far edge is added in 64 bits, as x + width could overflow an
// int.
Area Clip(int x, int y, int width, int height, int limitWidth, int limitHeight) {
    auto clamp = [](int64_t v, int64_t high) {
        return int(std::clamp<int64_t>(v, 0, std::max<int64_t>(high, 0)));
    };
    return {clamp(x, limitWidth), clamp(y, limitHeight), clamp(int64_t(x) + width, limitWidth),
            clamp(int64_t(y) + height, limitHeight)};
}

// Calls f(pixel) for every pixel of a 24- or 32-bit block (or the area of it).
template <typename F>
void ForEachPixel(CImgBlock* block, const Area& area, F f) {
    // Does nothing for depths under 24 bits. The area is not checked against the block, so callers
    // pass one that is already clipped.
    const int bytes = block->bitsPerPixel / 8;
    if (bytes < 3 || area.Empty()) return;
    BlockLock lock(block);
    if (!lock) return;
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* row = lock.pixels() + ptrdiff_t(y) * block->stride;
        for (int x = area.left; x < area.right; ++x)
            f(row + ptrdiff_t(x) * bytes, x, y);
    }
}

Area Whole(const CImgBlock* block) {
    return {0, 0, block->width, block->height};
}

uint32_t ColourAt(const uint8_t* p, int bytes) {
    // A single byte is read as grey, without a palette: 0x40 gives 0x404040.
    if (bytes == 1) return uint32_t(p[0]) << 16 | uint32_t(p[0]) << 8 | p[0];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace

// The arguments run green, blue, red. Each set of weights is in hundredths, and the chroma weights
// sum to zero, so greys land on 128. White gives 86 * 255 / 100 + 16 = 235 for y and 128 for both
// u and v; black gives 16, 128, 128.
void RgbToYuvBytes(int green, int blue, int red, uint8_t* y, uint8_t* u, uint8_t* v) {
    *y = uint8_t((26 * red + 10 * blue + 50 * green) / 100 + 16);
    *u = uint8_t((44 * blue - 15 * red - 29 * green) / 100 + 128);
    *v = uint8_t((44 * red - 37 * green - 7 * blue) / 100 + 128);
}

void FillRectRaw(int bytesPerPixel, int rows, uint8_t* pixels, int stride, int x, int y, int width,
                 uint32_t value) {
    // The rectangle itself is not clipped here; callers must keep it inside the buffer.
    if (width <= 0 || rows <= 0 || !pixels) return;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return;
    for (int r = 0; r < rows; ++r) {
        uint8_t* p = pixels + ptrdiff_t(y + r) * stride + ptrdiff_t(x) * bytesPerPixel;
        for (int i = 0; i < width; ++i, p += bytesPerPixel) {
            // Four-byte pixels take the whole value, so its top byte ends up in the fourth byte of
            // the pixel. The shorter depths store the low byte first, which puts 0xRRGGBB down as
            // B, G, R.
            if (bytesPerPixel == 4) {
                std::memcpy(p, &value, 4);
            } else {
                p[0] = uint8_t(value);
                if (bytesPerPixel == 3) p[1] = uint8_t(value >> 8), p[2] = uint8_t(value >> 16);
            }
        }
    }
}

void FillBlockRect(int x, int y, int width, int height, uint32_t colour, CImgBlock* block) {
    if (!block || width < 1 || height < 1) return;
    const Area a = Clip(x, y, width, height, block->width, block->height);
    if (a.Empty()) return;
    if (block->IsRgb()) {
        BlockLock lock(block);
        if (lock) {
            FillRectRaw(block->bitsPerPixel / 8, a.bottom - a.top, lock.pixels(), block->stride, a.left,
                        a.top, a.right - a.left, colour);
        }
        return;
    }
    // The display fills these surfaces, and the colour goes to it as a raw pixel value, not
    // converted from RGB.
    if (block->kind == kBlockYuy2Offscreen || block->kind == kBlockYuy2Overlay) {
        const RECT rect{a.left, a.top, a.right, a.bottom};
        ColorFillSurface(block, &rect, colour);
        return;
    }
    auto* yuv = dynamic_cast<CYUV*>(block);
    if (!yuv || !yuv->buffer) return;
    uint8_t yv, uv, vv;
    RgbToYuvBytes(Green(colour), Blue(colour), Red(colour), &yv, &uv, &vv);
    FillRectRaw(1, a.bottom - a.top, yuv->yPlane, yuv->yPitch, a.left, a.top, a.right - a.left, yv);
    // A grey picture keeps its neutral chroma, whatever colour was asked for.
    if (yuv->layout == kFormatGrey) return;
    const bool halfX = yuv->HasHalfWidthChroma(), halfY = yuv->HasHalfHeightChroma();
    const int chromaWidth = yuv->ChromaWidth();
    const int chromaHeight = yuv->ChromaHeight();
    // The clipped rectangle is scaled to chroma samples, rounding down: in 4:2:0, left 10 and
    // width 20 become 5 and 10. It is then clipped again to the size of the chroma plane.
    const Area c = Clip(halfX ? a.left / 2 : a.left, halfY ? a.top / 2 : a.top,
                        halfX ? (a.right - a.left) / 2 : a.right - a.left,
                        halfY ? (a.bottom - a.top) / 2 : a.bottom - a.top, chromaWidth, chromaHeight);
    if (c.Empty()) return;
    FillRectRaw(1, c.bottom - c.top, yuv->uPlane, yuv->uPitch, c.left, c.top, c.right - c.left, uv);
    FillRectRaw(1, c.bottom - c.top, yuv->vPlane, yuv->vPitch, c.left, c.top, c.right - c.left, vv);
}

void FillBlockOutsideRect(int top, CImgBlock* block, int left, int width, int height, uint32_t colour) {
    if (!block) return;
    const int w = block->width, h = block->height;
    // Full-width bands above and below, and two side bands between them, so no pixel is filled
    // twice. In a 100 x 80 block with a 50 x 30 rectangle at (10, 20) the side bands span columns
    // 0 to 10 and 60 to 100 of rows 20 to 50. FillBlockRect drops empty bands and clips the rest.
    const std::array<Area, 4> bands = {Area{0, 0, w, top}, Area{0, top, left, top + height},
                                       Area{left + width, top, w, top + height}, Area{0, top + height, w, h}};
    for (const Area& band : bands) {
        FillBlockRect(band.left, band.top, band.right - band.left, band.bottom - band.top, colour, block);
    }
}

// 0x112233 becomes 0x332211; a top byte is dropped.
uint32_t SwapRedBlue(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

uint32_t GetPixelColor(CImgBlock* block, int x, int y) {
    // A position outside the block gives 0, the same as a black pixel, so a caller that must tell
    // them apart checks the range itself.
    if (!block || x < 0 || y < 0 || x >= block->width || y >= block->height) return 0;
    const int bytes = block->bitsPerPixel / 8;
    if (bytes != 1 && bytes < 3) return 0;
    BlockLock lock(block);
    if (!lock) return 0;
    return ColourAt(lock.pixels() + ptrdiff_t(y) * block->stride + ptrdiff_t(x) * bytes, bytes);
}

uint32_t GetDominantCornerColor(CImgBlock* block) {
    if (!block || block->width < 1 || block->height < 1) return 0;
    const int r = block->width - 1, b = block->height - 1;
    const std::array<uint32_t, 4> corners = {GetPixelColor(block, 0, 0), GetPixelColor(block, r, 0),
                                             GetPixelColor(block, 0, b), GetPixelColor(block, r, b)};
    int best = 0, bestCount = 0;
    for (int i = 0; i < 4; ++i) {
        const int count = int(std::count(corners.begin(), corners.end(), corners[size_t(i)]));
        // Strictly greater, so a tie goes to the earlier corner in the order top left, top right,
        // bottom left, bottom right. Four different corners give the top left one.
        if (count > bestCount) best = i, bestCount = count;
    }
    return corners[size_t(best)];
}

void ReplaceColor(CImgBlock* block, uint32_t from, uint32_t to) {
    if (!block) return;
    ForEachPixel(block, Whole(block), [&](uint8_t* p, int, int) {
        // The fourth byte takes no part in the comparison and is left as it was.
        if (ColourAt(p, 3) == (from & 0xFFFFFF)) p[0] = Blue(to), p[1] = Green(to), p[2] = Red(to);
    });
}

void ReplaceCornerColor(CImgBlock* block, uint32_t to) {
    ReplaceColor(block, GetDominantCornerColor(block), to);
}

void CopyBlockTransparent(CImgBlock* source, CImgBlock* destination, int x, int y) {
    if (!source || !destination || destination->bitsPerPixel < 24) return;
    // The key is the source's commonest corner colour, so the picture needs its background in the
    // corners. Pixels of that colour inside the picture are skipped as well.
    const uint32_t key = GetDominantCornerColor(source);
    BlockLock dst(destination);
    if (!dst) return;
    const int dstBytes = destination->bitsPerPixel / 8;
    // Only the part of the source that lands inside the destination.
    const Area a = Clip(-x, -y, destination->width, destination->height, source->width, source->height);
    // The area is in source coordinates: with x = -3 it starts at source column 3, which lands on
    // destination column 0.
    ForEachPixel(source, a, [&](uint8_t* s, int column, int row) {
        if (ColourAt(s, 3) == key) return;
        uint8_t* d =
            dst.pixels() + ptrdiff_t(y + row) * destination->stride + ptrdiff_t(x + column) * dstBytes;
        std::memcpy(d, s, 3);
    });
}

std::unique_ptr<CDIB> CreateColorKeyMask(int bitsPerPixel, CImgBlock* block, int64_t key) {
    if (!block || (bitsPerPixel != 24 && bitsPerPixel != 32)) return nullptr;
    // A negative key asks for the corner colour. The 64-bit type leaves room for that beside all
    // 32-bit colour values.
    const uint32_t colour = key < 0 ? GetDominantCornerColor(block) : uint32_t(key) & 0xFFFFFF;
    auto mask = std::make_unique<CDIB>(bitsPerPixel, block->width, block->height, false);
    if (!mask->pixels) return nullptr;
    const int maskBytes = bitsPerPixel / 8;
    ForEachPixel(block, Whole(block), [&](uint8_t* p, int x, int y) {
        uint8_t* m = mask->pixels + ptrdiff_t(y) * mask->stride + ptrdiff_t(x) * maskBytes;
        // White marks the pixels that match the key, black the rest. A source under 24 bits is not
        // walked, so its mask stays black.
        const uint8_t value = ColourAt(p, 3) == colour ? 255 : 0;
        m[0] = m[1] = m[2] = value;
        if (maskBytes == 4) m[3] = 0;
    });
    return mask;
}

void AlphaBlendAt(int x, CImgBlock* destination, int y, CImgBlock* source) {
    if (!destination || !source || source->bitsPerPixel != 32 || destination->bitsPerPixel < 24) return;
    // A negative position is moved to the edge and the source is drawn from its own first pixel;
    // CopyBlockTransparent crops it instead.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= destination->width || y >= destination->height) return;
    const int w = std::min(source->width, destination->width - x);
    const int h = std::min(source->height, destination->height - y);
    BlockLock dst(destination), src(source);
    if (!dst || !src) return;
    const int dstBytes = destination->bitsPerPixel / 8;
    for (int row = 0; row < h; ++row) {
        const uint8_t* s = src.pixels() + ptrdiff_t(row) * source->stride;
        uint8_t* d = dst.pixels() + ptrdiff_t(y + row) * destination->stride + ptrdiff_t(x) * dstBytes;
        for (int i = 0; i < w; ++i, s += 4, d += dstBytes) {
            // Alpha is scaled by 256, not 255: at 255 a channel going from 0 to 255 reaches 254,
            // while one going from 255 to 0 reaches 0 because the shift rounds down. Alpha 0
            // leaves the pixel unchanged.
            const int a = s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(d[c] + ((a * (s[c] - d[c])) >> 8));
        }
    }
}

void FlattenAlpha(CImgBlock* block, uint32_t background) {
    // Without the flag the fourth byte has no meaning as alpha, and blending by it would spoil an
    // opaque picture.
    if (!block || block->bitsPerPixel != 32 || !block->hasAlpha) return;
    const int bg[3] = {Blue(background), Green(background), Red(background)};
    ForEachPixel(block, Whole(block), [&](uint8_t* p, int, int) {
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(bg[c] + (((p[c] - bg[c]) * p[3]) >> 8));
    });
}

// Strength runs from 0 (no change) to 256 (the colour itself); larger values would overshoot and
// wrap in the byte. At 128 a channel of 200 moves to 150 for a target of 100.
void TintRect(uint32_t colour, int strength, CImgBlock* block, int x, int y, int width, int height) {
    if (!block) return;
    const int target[3] = {Blue(colour), Green(colour), Red(colour)};
    ForEachPixel(block, Clip(x, y, width, height, block->width, block->height), [&](uint8_t* p, int, int) {
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(p[c] + ((strength * (target[c] - p[c])) >> 8));
    });
}

void DimOutsideRect(CImgBlock* block, int left, int top, int width, int height) {
    if (!block) return;
    // Each channel outside moves 180/256 of the way to mid-grey, which squeezes 0 to 255 into 90
    // to 165 and lowers the contrast.
    ForEachPixel(block, Whole(block), [&](uint8_t* p, int x, int y) {
        if (x >= left && x < left + width && y >= top && y < top + height) return;
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(p[c] + (((128 - p[c]) * 180) >> 8));
    });
}

namespace {

// c + (((target - c) x m x strength) >> 24), in 64 bits (255 x 255 x 0x10000 passes 32 bits).
uint8_t PaintSample(uint8_t c, int target, int coverage, uint32_t strength) {
    // Coverage counts in 256ths and strength in 65536ths, hence the shift by 24. From 0 towards
    // 255 with coverage 255, strength 0x10000 gives 254 and 0x8000 gives 127.
    return uint8_t(c + ((int64_t(target - c) * coverage * int64_t(strength)) >> 24));
}

}  // namespace

void FillColorThroughMask(uint32_t colour, CImgBlock* destination, int x, int y, CImgBlock* mask,
                          uint32_t strength) {
    if (!destination || !mask || mask->bitsPerPixel < 8) return;
    BlockLock maskLock(mask);
    if (!maskLock) return;
    const int maskBytes = mask->bitsPerPixel / 8;
    auto coverage = [&](int column, int row) {
        // The first byte of a mask pixel is its coverage, so a 24- or 32-bit mask should be grey,
        // like those of CreateColorKeyMask.
        return int(maskLock.pixels()[ptrdiff_t(row) * mask->stride + ptrdiff_t(column) * maskBytes]);
    };
    // The mask's pixels that land inside an area of limitWidth x limitHeight at (x, y).
    const Area inside = Clip(-x, -y, destination->width, destination->height, mask->width, mask->height);
    if (inside.Empty()) return;

    if (destination->IsRgb()) {
        const int bytes = destination->bitsPerPixel / 8;
        if (bytes < 3) return;
        // Ordered as the bytes lie in memory, so one index serves both the pixel and the target.
        const int target[3] = {Blue(colour), Green(colour), Red(colour)};
        BlockLock dst(destination);
        if (!dst) return;
        for (int row = inside.top; row < inside.bottom; ++row) {
            uint8_t* d =
                dst.pixels() + ptrdiff_t(y + row) * destination->stride + ptrdiff_t(x + inside.left) * bytes;
            for (int column = inside.left; column < inside.right; ++column, d += bytes) {
                const int m = coverage(column, row);
                for (int c = 0; c < 3; ++c)
                    d[c] = PaintSample(d[c], target[c], m, strength);
            }
        }
        return;
    }
    auto* yuv = dynamic_cast<CYUV*>(destination);
    if (!yuv || !yuv->buffer) return;
    uint8_t yv, uv, vv;
    // The colour is converted once, and each plane is then blended towards its own component.
    RgbToYuvBytes(Green(colour), Blue(colour), Red(colour), &yv, &uv, &vv);
    for (int row = inside.top; row < inside.bottom; ++row) {
        uint8_t* d = yuv->yPlane + ptrdiff_t(y + row) * yuv->yPitch + (x + inside.left);
        for (int column = inside.left; column < inside.right; ++column, ++d) {
            *d = PaintSample(*d, yv, coverage(column, row), strength);
        }
    }
    if (yuv->layout == kFormatGrey) return;
    // Chroma planes: each sample takes the mean coverage of the mask pixels over the luma it covers.
    const int sx = yuv->HasHalfWidthChroma() ? 2 : 1, sy = yuv->HasHalfHeightChroma() ? 2 : 1;
    const int chromaWidth = yuv->ChromaWidth(), chromaHeight = yuv->ChromaHeight();
    // The range is that of the chroma samples touched by the painted luma, last one included. The
    // upper limit matters for odd sizes: with width 5 there are 2 samples per row, but luma column
    // 4 would ask for sample 2.
    const int firstRow = (y + inside.top) / sy,
              lastRow = std::min((y + inside.bottom - 1) / sy, chromaHeight - 1);
    const int firstColumn = (x + inside.left) / sx;
    const int lastColumn = std::min((x + inside.right - 1) / sx, chromaWidth - 1);
    for (int cy = firstRow; cy <= lastRow; ++cy) {
        for (int cx = firstColumn; cx <= lastColumn; ++cx) {
            int sum = 0, count = 0;
            for (int j = 0; j < sy; ++j) {
                for (int i = 0; i < sx; ++i) {
                    // Goes from the chroma sample back to a luma position and from there to the
                    // mask, skipping positions outside the clipped part.
                    const int column = cx * sx + i - x, row = cy * sy + j - y;
                    if (column < inside.left || column >= inside.right || row < inside.top ||
                        row >= inside.bottom) {
                        continue;
                    }
                    sum += coverage(column, row);
                    ++count;
                }
            }
            if (count == 0) continue;
            // Divided by the full number of luma pixels and not by count, so a sample at the edge
            // is painted more weakly: one pixel of 255 out of four gives 63.
            const int m = sum / (sx * sy);
            uint8_t* u = yuv->uPlane + ptrdiff_t(cy) * yuv->uPitch + cx;
            uint8_t* v = yuv->vPlane + ptrdiff_t(cy) * yuv->vPitch + cx;
            *u = PaintSample(*u, uv, m, strength);
            *v = PaintSample(*v, vv, m, strength);
        }
    }
}
