// Block-level YUV, YUY2 and RGB conversions.
#include "media/image/BlockConvert.h"

#include <algorithm>
#include <cstddef>

#include "core/services/CpuLevel.h"
#include "core/services/FastMemCopy.h"
#include "media/image/kernels/Yuy2Kernels.h"

namespace {

// Callers may pass any level. A value outside 0 to 2, such as -1, is replaced by the cached CPU
// level, because the result is used directly as an index into the kernel tables.
int ValidLevel(int level) {
    return level >= 0 && level <= 2 ? level : CachedCpuSimdLevel();
}

// The odd last column and row that the 4:2:0 BGRX kernels leave are converted here with the per-block form,
// taking the nearest chroma sample, so the whole picture is always written.
void FillOddEdgesBgrx(const CYUV* s, uint8_t* out, int stride, YuvRange range) {
    // Runs after the 4:2:0 kernel and rewrites only the edge pixels. A 5 x 4 picture gets column 4
    // on all four rows and no extra row; with both sizes odd, the corner is converted by both
    // loops from the same samples.
    const int w = s->width, h = s->height;
    if (w < 1 || h < 1) return;
    const int cw = s->ChromaWidth(), ch = s->ChromaHeight();
    auto convert = [&](int x, int y) {
        // The clamp keeps the index inside planes whose size was rounded down. If a row of 5
        // pixels has only 2 chroma samples, column 4 asks for sample 2 and gets sample 1.
        const ptrdiff_t c = ptrdiff_t(std::min(y / 2, ch - 1)) * s->uPitch + std::min(x / 2, cw - 1);
        const uint8_t* luma = s->yPlane + ptrdiff_t(y) * s->yPitch + x;
        uint8_t* px = out + ptrdiff_t(y) * stride + 4 * x;
        yuvkernels::Yuv420BlockToBgrx(luma, luma, s->uPlane[c], s->vPlane[c], px, px, 1, 1, range);
    };
    if (w & 1) {
        for (int y = 0; y < h; ++y)
            convert(w - 1, y);
    }
    if (h & 1 || h < 2) {
        for (int x = 0; x < w; ++x)
            convert(x, h - 1);
    }
}

// Row by row through the block's own chroma pitch: 4:2:2 (a chroma row per luma row) and 4:2:0 pictures one
// pixel wide, whose chroma rows are not half a luma row apart as the 4:2:0 kernels assume.
void ConvertHalfWidthRows(const CYUV* s, uint8_t* out, int stride, bool fourBytes) {
    const int bytes = fourBytes ? 4 : 3;
    for (int y = 0; y < s->height; ++y) {
        // 4:2:0 rows 0 and 1 share chroma row 0, rows 2 and 3 share row 1, and an odd last row is
        // held to the last chroma row that exists. 4:2:2 uses the luma row number unchanged.
        const int chromaRow = s->HasHalfHeightChroma() ? std::min(y / 2, s->ChromaHeight() - 1) : y;
        const uint8_t* luma = s->yPlane + ptrdiff_t(y) * s->yPitch;
        const uint8_t* u = s->uPlane + ptrdiff_t(chromaRow) * s->uPitch;
        const uint8_t* v = s->vPlane + ptrdiff_t(chromaRow) * s->vPitch;
        uint8_t* row = out + ptrdiff_t(y) * stride;
        // Chroma is shared by pairs of pixels, so the even part goes first and an odd last pixel
        // gets its own call with the last chroma sample. At width 5 that is 4 pixels, then pixel
        // 4, written at byte 12 of a 24-bit row.
        ConvertYuvRowToBgr(row, luma, u, v, s->width & ~1, fourBytes, false);
        if (s->width & 1) {
            const int c = s->ChromaWidth() - 1;
            ConvertYuvRowToBgr(row + bytes * (s->width - 1), luma + s->width - 1, u + c, v + c, 1, fourBytes,
                               true);
        }
    }
}

}  // namespace

// Checks everything before the target is locked, then picks a conversion by layout and depth.
// Kernels receive the source's width and height, so a larger target takes the picture in its top
// left corner.
int ConvertYuvToRgb(CImgBlock* target, CYUV* source, int level, YuvRange range) {
    if (!target || !source || !source->buffer) return 0;
    if (target->width < source->width || target->height < source->height) return 0;
    const int bits = target->bitsPerPixel;
    if (bits != 24 && bits != 32) return 0;
    BlockLock lock(target);
    if (!lock) return 0;
    level = ValidLevel(level);
    uint8_t* out = lock.pixels();
    const int w = source->width, h = source->height, stride = target->stride;
    const uint8_t *y = source->yPlane, *u = source->uPlane, *v = source->vPlane;
    // This must come before the depth tests. They do not recognise 4:2:2, which would end up in a
    // 4:2:0 or 4:4:4 kernel that expects its chroma rows elsewhere.
    if (source->layout == kFormatYuv422) {
        ConvertHalfWidthRows(source, out, stride, bits == 32);
        return 1;
    }
    if (bits == 32) {
        if (source->bitsPerPixel == 24) {
            g_yuv444ToBgrx32[level](y, u, v, w, h, out, stride, source->stride);
        } else {
            g_yuv420ToBgrx32[level](y, u, v, w, h, out, stride, source->stride, range);
            FillOddEdgesBgrx(source, out, stride, range);
        }
        return 1;
    }
    // The 4:2:0 kernel is told only the luma stride, so it cannot follow chroma rows of another
    // spacing. A luma stride of 4 with a chroma pitch of 4 instead of 2 therefore goes row by row.
    if (source->layout == kFormatYuv420 && source->uPitch != source->stride / 2) {
        ConvertHalfWidthRows(source, out, stride, false);
    } else if (source->layout == kFormatYuv420) {
        g_yuv420ToBgr24[level](y, u, v, w, h, out, stride, source->stride);
    } else if (source->bitsPerPixel == 8) {
        // An 8-bit source is grey: only its luma plane is read.
        for (int row = 0; row < h; ++row) {
            ExpandGreyRowToBgr(out + ptrdiff_t(row) * stride, y + ptrdiff_t(row) * source->yPitch, w, false);
        }
    } else {
        g_yuv444ToBgr24[level](y, u, v, w, h, out, stride, source->stride);
    }
    return 1;
}

int ConvertYuv444To420(CYUV* target, CYUV* source) {
    if (!target || !source || !target->buffer || !source->buffer) return 0;
    if (source->layout != kFormatYuv444 || target->layout != kFormatYuv420) return 0;
    if (target->width != source->width || target->height != source->height) return 0;
    // The plane is copied in one piece, row padding included, which relies on both luma planes
    // having the same pitch. The smaller size bounds the copy.
    FastMemCopy(target->yPlane, source->yPlane, size_t(std::min(target->ySize, source->ySize)));
    const int w = source->width;
    for (auto [from, to] :
         {std::pair{source->uPlane, target->uPlane}, std::pair{source->vPlane, target->vPlane}}) {
        for (int cy = 0; cy < source->height / 2; ++cy) {
            const uint8_t* top = from + ptrdiff_t(2 * cy) * source->uPitch;
            const uint8_t* bottom = top + source->uPitch;
            uint8_t* out = to + ptrdiff_t(cy) * target->uPitch;
            for (int cx = 0; cx < w / 2; ++cx) {
                // The sum is computed as int, so four samples of 255 do not overflow, and the
                // shift rounds down: 10, 11, 11 and 11 add up to 43 and give 10.
                out[cx] = uint8_t((top[2 * cx] + top[2 * cx + 1] + bottom[2 * cx] + bottom[2 * cx + 1]) >> 2);
            }
        }
    }
    return 1;
}

// Only the source's depth is checked, so the caller must supply a destination that really is YUY2.
// When the sizes differ, the area common to both blocks is converted.
int ConvertRgbBlockToYuy2(CImgBlock* destination, CImgBlock* source) {
    if (!destination || !source) return 0;
    if (source->bitsPerPixel != 24 && source->bitsPerPixel != 32) return 0;
    BlockLock dst(destination), src(source);
    if (!dst || !src) return 0;
    const auto kernel = g_rgbRowToYuy2[CachedCpuSimdLevel()];
    const int width = std::min(destination->width, source->width);
    const int rows = std::min(destination->height, source->height);
    for (int row = 0; row < rows; ++row) {
        kernel(src.pixels() + ptrdiff_t(row) * source->stride, source->bitsPerPixel / 8, width,
               dst.pixels() + ptrdiff_t(row) * destination->stride);
    }
    return 1;
}

// The reverse direction checks the destination's depth instead, and the caller answers for the
// source being YUY2. Both locks are held until the last row is done.
int ConvertYuy2BlockToRgb(CImgBlock* destination, CImgBlock* source) {
    if (!destination || !source) return 0;
    if (destination->bitsPerPixel != 24 && destination->bitsPerPixel != 32) return 0;
    BlockLock dst(destination), src(source);
    if (!dst || !src) return 0;
    const int width = std::min(destination->width, source->width);
    const int rows = std::min(destination->height, source->height);
    for (int row = 0; row < rows; ++row) {
        ConvertYuy2RowToRgb(src.pixels() + ptrdiff_t(row) * source->stride, width,
                            dst.pixels() + ptrdiff_t(row) * destination->stride,
                            destination->bitsPerPixel / 8);
    }
    return 1;
}
