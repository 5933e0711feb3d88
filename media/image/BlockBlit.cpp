// Block blitting, copying and fitting.
#include "media/image/BlockBlit.h"

#include <algorithm>
#include <cstddef>

#include "core/services/CpuLevel.h"
#include "core/services/FastMemCopy.h"
#include "media/image/BlockConvert.h"
#include "media/image/DisplaySurfaces.h"
#include "media/image/PixelOps.h"
#include "media/image/kernels/Resample.h"
#include "media/image/kernels/Yuy2Kernels.h"

namespace {

// Depends on the order of the kind constants: each kind from kBlockYuy2Offscreen upwards counts as
// a surface, and so would a new one added after it.
bool IsSurfaceKind(int kind) {
    return kind == kBlockDibSurface || kind >= kBlockYuy2Offscreen;
}
bool IsYuy2Kind(int kind) {
    return kind == kBlockYuy2Offscreen || kind == kBlockYuy2Overlay;
}
int RectWidth(const RECT& r) {
    return r.right - r.left;
}
int RectHeight(const RECT& r) {
    return r.bottom - r.top;
}
// Also true for rectangles whose edges have crossed, which clipping can produce.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Fits (w, h) to the box with the rounding of the geometry functions.
void FitSize(int boxHeight, int boxWidth, int sourceWidth, int sourceHeight, int64_t& w, int64_t& h) {
    const int64_t bw = boxWidth, bh = boxHeight, sw = std::max(sourceWidth, 1),
                  sh = std::max(sourceHeight, 1);
    if (bw * sh == bh * sw) {
        w = bw;
        h = bh;
    } else if (bh * sw < bw * sh) {
        h = bh;
        w = (bh * sw + sh / 2) / sh;
    } else {
        w = bw;
        h = (bw * sh + sw / 2) / sw;
    }
}

void CentreInBox(int boxHeight, int boxWidth, int64_t w, int64_t h, RECT* out) {
    // A very flat or narrow picture could round to 0; it keeps at least one pixel.
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    out->left = LONG((boxWidth - w) >> 1);
    out->top = LONG((boxHeight - h) >> 1);
    out->right = LONG(out->left + w);
    out->bottom = LONG(out->top + h);
}

// The rectangle cut to a block.
RECT ClipToBlock(const RECT& r, const CImgBlock* block) {
    return {std::clamp<LONG>(r.left, 0, block->width), std::clamp<LONG>(r.top, 0, block->height),
            std::clamp<LONG>(r.right, 0, block->width), std::clamp<LONG>(r.bottom, 0, block->height)};
}

}  // namespace

// ---- geometry ----

int ShrinkToBox(int boxHeight, int boxWidth, int sourceWidth, int sourceHeight, RECT* out) {
    // A source that fits keeps its size and is just centred: 200 x 100 in a 400 x 400 box gives
    // left 100, right 300, top 150. The result is the right edge, not a success code.
    int64_t w = sourceWidth, h = sourceHeight;
    if (sourceWidth > boxWidth || sourceHeight > boxHeight)
        FitSize(boxHeight, boxWidth, sourceWidth, sourceHeight, w, h);
    CentreInBox(boxHeight, boxWidth, w, h, out);
    return out->right;
}

// Unlike ShrinkToBox this also enlarges: a 4 x 3 shape in a 1920 x 1080 box becomes 1440 x 1080
// with left 240.
void FitToBox(int boxHeight, int boxWidth, int sourceWidth, int sourceHeight, RECT* out) {
    int64_t w, h;
    FitSize(boxHeight, boxWidth, sourceWidth, sourceHeight, w, h);
    CentreInBox(boxHeight, boxWidth, w, h, out);
}

// Picks the strongest reduction by 8, 4 or 2 that still leaves at least the wanted size, and
// returns its power of two (3, 2, 1, or 0 for full size). The target sizes are the wanted box on
// entry and the decoded size on return. A 1000 x 1000 source for a 300 x 300 box gives code 1 and
// 500 x 500, so the caller still has to scale the rest.
int ChooseDecodeScale(int sourceWidth, int sourceHeight, int* targetWidth, int* targetHeight) {
    if (*targetWidth < sourceWidth || *targetHeight < sourceHeight) {
        RECT fitted;
        ShrinkToBox(*targetHeight, *targetWidth, sourceWidth, sourceHeight, &fitted);
        *targetWidth = RectWidth(fitted);
        *targetHeight = RectHeight(fitted);
    } else {
        *targetWidth = sourceWidth;
        *targetHeight = sourceHeight;
    }
    // Strongest first, so the first reduction that is large enough wins. Sizes round up: 4001
    // pixels at code 3 become 501.
    for (int code = 3; code >= 1; --code) {
        const int64_t k = 1 << code;
        if (sourceWidth >= k * *targetWidth && sourceHeight >= k * *targetHeight) {
            *targetWidth = int((sourceWidth + k - 1) / k);
            *targetHeight = int((sourceHeight + k - 1) / k);
            return code;
        }
    }
    *targetWidth = sourceWidth;
    *targetHeight = sourceHeight;
    return 0;
}

int GetRowBytesForFormat(int format, int width) {
    switch (format) {
        case kFormatRgb32:
            return 4 * width;
        case kFormatRgb24:
            // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as
            // 16.
            return (3 * width + 3) / 4 * 4;
        case kFormatYuv420:
        case kFormatYuv422:
        case kFormatYuv444:
            // For the planar formats this is a row of the Y plane; the chroma planes are not
            // counted.
            return width;
        case kFormatYuy2:
            return 2 * width;
        default:
            return 0;
    }
}

// ---- copies at a position ----

void CopyRowsAt(int bytesPerPixel, int rows, uint8_t* destination, int destinationStride, int x, int y,
                int width, const uint8_t* source, int sourceStride) {
    // A stride of 0 stands for the default layout: 5 pixels of 3 bytes step by 16, while rows of
    // one byte per pixel are taken as unpadded. Nothing is clipped in this function, so the caller
    // must pass an area that lies inside the destination.
    if (sourceStride == 0) sourceStride = bytesPerPixel == 1 ? width : (width * bytesPerPixel + 3) / 4 * 4;
    for (int row = 0; row < rows; ++row) {
        FastMemCopy(destination + ptrdiff_t(y + row) * destinationStride + ptrdiff_t(x) * bytesPerPixel,
                    source + ptrdiff_t(row) * sourceStride, size_t(width) * bytesPerPixel);
    }
}

namespace {

// The source area [0, w) x [0, h) that lands inside a destination of dw x dh at (x, y).
RECT LandingArea(int x, int y, int w, int h, int dw, int dh) {
    // The result is in source coordinates. A source 100 wide placed at x -10 in a destination 50
    // wide gives left 10 and right 60, which fills columns 0 to 49. With no overlap the right edge
    // is not beyond the left, or the bottom not below the top; loops then do nothing, and code
    // that computes a size must test IsEmpty first.
    return {std::max(0, -x), std::max(0, -y), std::clamp(dw - x, 0, w), std::clamp(dh - y, 0, h)};
}

// Copies a plane's w x h bytes to (x, y) of another, clipped.
void CopyPlaneAt(const uint8_t* src, int srcPitch, int w, int h, uint8_t* dst, int dstPitch, int dw, int dh,
                 int x, int y) {
    const RECT a = LandingArea(x, y, w, h, dw, dh);
    if (IsEmpty(a)) return;
    for (int row = a.top; row < a.bottom; ++row) {
        FastMemCopy(dst + ptrdiff_t(y + row) * dstPitch + (x + a.left),
                    src + ptrdiff_t(row) * srcPitch + a.left, size_t(RectWidth(a)));
    }
}

}  // namespace

// Copies between 24 and 32-bit blocks in either direction. The three colour bytes are moved, so a
// 32-bit destination keeps its fourth byte. A source that misses the destination copies nothing
// and still gives 1.
int CopyConvertAt(CImgBlock* source, CImgBlock* destination, int x, int y) {
    if (!source || !destination || source->bitsPerPixel < 24 || destination->bitsPerPixel < 24) return 0;
    BlockLock dst(destination), src(source);
    if (!dst || !src) return 0;
    const int sb = source->bitsPerPixel / 8, db = destination->bitsPerPixel / 8;
    const RECT a = LandingArea(x, y, source->width, source->height, destination->width, destination->height);
    for (int row = a.top; row < a.bottom; ++row) {
        const uint8_t* s = src.pixels() + ptrdiff_t(row) * source->stride + ptrdiff_t(a.left) * sb;
        uint8_t* d = dst.pixels() + ptrdiff_t(y + row) * destination->stride + ptrdiff_t(x + a.left) * db;
        for (int column = a.left; column < a.right; ++column, s += sb, d += db)
            std::copy_n(s, 3, d);
    }
    return 1;
}

int CopyPlanesAt(CYUV* source, CYUV* destination, int x, int y) {
    // CopyBlockAt passes its casts unchecked, so a block that is not a CYUV arrives here as null
    // and fails.
    if (!source || !destination || !source->buffer || !destination->buffer) return 0;
    CopyPlaneAt(source->yPlane, source->yPitch, source->width, source->height, destination->yPlane,
                destination->yPitch, destination->width, destination->height, x, y);
    // Without chroma on one side the copy ends with the Y plane, and the destination's chroma
    // stays as it was.
    if (destination->bitsPerPixel == 8 || source->layout == kFormatGrey) return 1;
    // Chroma positions are divided by the destination's subsampling: x 10 becomes 5 when chroma
    // has half the width, and so does x 11.
    const int sx = destination->HasHalfWidthChroma() ? 2 : 1, sy = destination->HasHalfHeightChroma() ? 2 : 1;
    const int cw = source->uPitch, ch = source->ChromaHeight();
    const int dcw = destination->ChromaWidth(), dch = destination->ChromaHeight();
    CopyPlaneAt(source->uPlane, source->uPitch, cw, ch, destination->uPlane, destination->uPitch, dcw, dch,
                x / sx, y / sy);
    CopyPlaneAt(source->vPlane, source->vPitch, cw, ch, destination->vPlane, destination->vPitch, dcw, dch,
                x / sx, y / sy);
    return 1;
}

int CopyBlockAt(CImgBlock* source, CImgBlock* destination, int x, int y, const RECT* sourceRect) {
    if (!source || !destination) return 0;
    // Declared out here because `source` points at it for the rest of the function.
    std::unique_ptr<CImgBlockAlias> alias;
    if (sourceRect) {
        // After clipping, (x, y) is where the corner of the clipped rectangle lands.
        const RECT clipped = ClipToBlock(*sourceRect, source);
        if (IsEmpty(clipped)) return 1;
        alias = CreateAlias(&clipped, source);
        source = alias.get();
    }
    // Depths must be equal for the byte copies below; this path handles 24 against 32 and gives 0
    // for lower depths.
    if (source->bitsPerPixel != destination->bitsPerPixel) return CopyConvertAt(source, destination, x, y);
    if (destination->kind == kBlockYuv) {
        return CopyPlanesAt(dynamic_cast<CYUV*>(source), dynamic_cast<CYUV*>(destination), x, y);
    }
    BlockLock dst(destination), src(source);
    if (!dst || !src) return 0;
    const int bytes = std::max(source->bitsPerPixel / 8, 1);
    const RECT a = LandingArea(x, y, source->width, source->height, destination->width, destination->height);
    if (IsEmpty(a)) return 1;
    // The landing area is in source coordinates, so its corner is added both to the target
    // position and to the source pointer.
    CopyRowsAt(bytes, RectHeight(a), dst.pixels(), destination->stride, x + a.left, y + a.top, RectWidth(a),
               src.pixels() + ptrdiff_t(a.top) * source->stride + ptrdiff_t(a.left) * bytes, source->stride);
    return 1;
}

// The reverse of CopyBlockAt, with the destination passed first: (x, y) is a position in the
// source, and what lies there goes to the destination's origin. The plain path takes its pixel
// size from the source for both sides, so the two blocks must have the same depth.
int CopyBlockRegion(CImgBlock* destination, CImgBlock* source, int x, int y) {
    if (!destination || !source) return 0;
    auto* dy = dynamic_cast<CYUV*>(destination);
    auto* sy = dynamic_cast<CYUV*>(source);
    if (dy || sy) {
        // A YUV block can be copied only to another one; a mix with RGB fails.
        if (!dy || !sy || !dy->buffer || !sy->buffer) return 0;
        // Read the source's planes from (x, y) into the whole destination: a copy "at" the negated position.
        CopyPlaneAt(sy->yPlane + 0, sy->yPitch, sy->width, sy->height, dy->yPlane, dy->yPitch, dy->width,
                    dy->height, -x, -y);
        if (dy->layout == kFormatGrey || sy->layout == kFormatGrey) return 1;
        const int hx = dy->HasHalfWidthChroma() ? 2 : 1, hy = dy->HasHalfHeightChroma() ? 2 : 1;
        const int scw = sy->ChromaWidth(), sch = sy->ChromaHeight(), dcw = dy->ChromaWidth(),
                  dch = dy->ChromaHeight();
        // The division truncates towards zero, so x 3 with half-width chroma starts at chroma
        // column 1.
        CopyPlaneAt(sy->uPlane, sy->uPitch, scw, sch, dy->uPlane, dy->uPitch, dcw, dch, -x / hx, -y / hy);
        CopyPlaneAt(sy->vPlane, sy->vPitch, scw, sch, dy->vPlane, dy->vPitch, dcw, dch, -x / hx, -y / hy);
        return 1;
    }
    BlockLock dst(destination), src(source);
    if (!dst || !src) return 0;
    const int bytes = std::max(source->bitsPerPixel / 8, 1);
    // With x 30, a source 100 wide and a destination 20 wide, this gives source columns 30 to 49,
    // which land at 0 to 19.
    const RECT a =
        LandingArea(-x, -y, source->width, source->height, destination->width, destination->height);
    for (int row = a.top; row < a.bottom; ++row) {
        // Source (sx, sy) lands at (sx - x, sy - y).
        FastMemCopy(dst.pixels() + ptrdiff_t(row - y) * destination->stride + ptrdiff_t(a.left - x) * bytes,
                    src.pixels() + ptrdiff_t(row) * source->stride + ptrdiff_t(a.left) * bytes,
                    size_t(RectWidth(a)) * bytes);
    }
    return 1;
}

// The crop has the asked size even when it sticks out of the source; the copy does not write the
// parts with no source pixels. Layout or depth is taken over from the source, as CopyBlockRegion
// requires.
std::unique_ptr<CImgBlock> CropBlock(CImgBlock* source, int x, int y, int width, int height) {
    if (!source) return nullptr;
    std::unique_ptr<CImgBlock> crop;
    if (auto* yuv = dynamic_cast<CYUV*>(source)) {
        crop = std::make_unique<CYUV>(width, height, yuv->layout);
    } else {
        crop = std::make_unique<CDIB>(source->bitsPerPixel, width, height, false);
    }
    if (!CopyBlockRegion(crop.get(), source, x, y)) return nullptr;
    return crop;
}

// ---- the central blit ----

int StretchBltBlock(CImgBlock* destination, const RECT* destinationRect, CImgBlock* source,
                    const RECT* sourceRect) {
    if (!destination || !source) return 0;
    // 1. Work on an alias's parent; a rectangle given with an alias is relative to the alias.
    RECT dstRect{}, srcRect{};
    // Replaces an alias by its parent and moves the rectangle along: with an alias at (10, 20), a
    // left edge of 5 becomes 15. An alias without a rectangle gets its own area, so later steps
    // see a rectangle where the caller gave none. `storage` belongs to the caller because `rect`
    // points at it afterwards.
    auto unalias = [](CImgBlock*& block, const RECT*& rect, RECT& storage) {
        auto* alias = block->isAlias ? dynamic_cast<CImgBlockAlias*>(block) : nullptr;
        if (!alias || !alias->parent) return;
        storage = alias->rect;
        if (rect) {
            storage = {alias->rect.left + rect->left, alias->rect.top + rect->top,
                       alias->rect.left + rect->right, alias->rect.top + rect->bottom};
        }
        rect = &storage;
        block = alias->parent;
    };
    unalias(destination, destinationRect, dstRect);
    unalias(source, sourceRect, srcRect);
    // Set after the aliases are resolved, so the flag reaches the parent that is drawn on.
    destination->hasAlpha = source->hasAlpha;
    const int level = CachedCpuSimdLevel();

    // 2. Same-kind surfaces: the display hardware does the work.
    if (IsSurfaceKind(source->kind) && source->kind == destination->kind &&
        source->bitsPerPixel == destination->bitsPerPixel) {
        BltSurface(destinationRect, destination, source, sourceRect);
        return 1;
    }
    // These are the parents' sizes by now, which is why step 3 also asks for both rectangles to be
    // absent.
    const bool sameSize = source->width == destination->width && source->height == destination->height;
    // 3. Whole to whole at the same size.
    if (!destinationRect && !sourceRect && sameSize) {
        if (IsYuy2Kind(source->kind) && destination->IsRgb())
            return ConvertYuy2BlockToRgb(destination, source);
        if (source->IsRgb() && IsYuy2Kind(destination->kind))
            return ConvertRgbBlockToYuy2(destination, source);
        if (IsYuy2Kind(source->kind) && source->kind == destination->kind) {
            BltYuvSurface(destination, source);
            return 1;
        }
        return ConvertBlockDepth(destination, source);
    }
    // 4. A plain copy into a rectangle of the source's size.
    if (source->bitsPerPixel == destination->bitsPerPixel && !sourceRect && destinationRect &&
        RectWidth(*destinationRect) == source->width && RectHeight(*destinationRect) == source->height) {
        // CopyBlockAt clips, so the rectangle may stick out of the destination here without
        // changing the scale.
        return CopyBlockAt(source, destination, destinationRect->left, destinationRect->top, nullptr);
    }
    // 5. Whole to whole, resampled.
    if (!destinationRect && !sourceRect) {
        if (destination->bitsPerPixel <= 8) {
            // An 8-bit destination takes the grey resampler, which needs 8-bit samples on both
            // sides.
            if (source->bitsPerPixel != 8) return 0;  // no conversion into palette indices
            BlockLock dst(destination), src(source);
            if (!dst || !src) return 0;
            ResampleGrey8Bilinear(destination->stride, dst.pixels(), destination->width, destination->height,
                                  src.pixels(), source->width, source->height, source->stride);
            return 1;
        }
        // The RGB resampler is given equal depths, so a differing source is first converted at its
        // own size. `converted` has to live until the resampler returns.
        std::unique_ptr<CImgBlock> converted;
        if (source->kind == kBlockYuy2Offscreen) {
            converted =
                std::make_unique<CDIB>(destination->bitsPerPixel, source->width, source->height, false);
            if (!ConvertYuy2BlockToRgb(converted.get(), source)) return 0;
        } else if (source->bitsPerPixel != destination->bitsPerPixel) {
            converted = CreateConvertedBlock(destination->bitsPerPixel, source);
            if (!converted) return 0;
        }
        return g_resampleRgbBlock[level](destination, converted ? converted.get() : source);
    }
    // 6. Rectangles: missing ones are the whole block; both are kept inside their blocks.
    const RECT d =
        ClipToBlock(destinationRect ? *destinationRect : RECT{0, 0, destination->width, destination->height},
                    destination);
    RECT s = ClipToBlock(sourceRect ? *sourceRect : RECT{0, 0, source->width, source->height}, source);
    if (IsEmpty(d) || IsEmpty(s)) return 1;
    std::unique_ptr<CDIB> converted;
    if (source->bitsPerPixel != destination->bitsPerPixel) {
        // The whole source is converted, not just the rectangle, so that `s` still fits the new
        // block.
        converted = std::make_unique<CDIB>(destination->bitsPerPixel, source->width, source->height, false);
        if (!ConvertBlockDepth(converted.get(), source)) return 0;
        source = converted.get();
    }
    // The aliases let the copy and the resampler treat each rectangle as a block of its own.
    auto dstAlias = CreateAlias(&d, destination);
    auto srcAlias = CreateAlias(&s, source);
    // Equal sizes need no resampling, and a copy keeps the pixels exact.
    if (RectWidth(d) == RectWidth(s) && RectHeight(d) == RectHeight(s)) {
        return CopyBlockAt(srcAlias.get(), dstAlias.get(), 0, 0, nullptr);
    }
    return g_resampleRgbBlock[level](dstAlias.get(), srcAlias.get());
}

// ---- composites ----

std::unique_ptr<CImgBlock> ResizeBlockToFit(CImgBlock* block, int boxWidth, int boxHeight) {
    if (!block) return nullptr;
    RECT fitted;
    ShrinkToBox(boxHeight, boxWidth, block->width, block->height, &fitted);
    const int w = RectWidth(fitted), h = RectHeight(fitted);
    // A block that already fits is cloned, so the caller gets a block of its own on this path too.
    // Smaller pictures are not enlarged.
    if (w == block->width && h == block->height) return CloneBlock(block);
    // YUV blocks go to their own plane resampler and keep their layout; other blocks take the
    // central blit at an unchanged depth.
    if (auto* yuv = dynamic_cast<CYUV*>(block)) {
        auto resized = std::make_unique<CYUV>(w, h, yuv->layout);
        if (!g_resampleYuvBlock[CachedCpuSimdLevel()](resized.get(), yuv)) return nullptr;
        return resized;
    }
    auto resized = std::make_unique<CDIB>(block->bitsPerPixel, w, h, false);
    if (!StretchBltBlock(resized.get(), nullptr, block, nullptr)) return nullptr;
    return resized;
}

int DrawBlockFitted(const RECT* destinationRect, CImgBlock* destination, CImgBlock* source, int background) {
    if (!destinationRect || !destination || !source) return 0;
    const RECT& box = *destinationRect;
    RECT f;
    ShrinkToBox(RectHeight(box), RectWidth(box), source->width, source->height, &f);
    // The fit was computed for a box at the origin; this moves it to the box's place in the
    // destination, which may be partly outside.
    f = {f.left + box.left, f.top + box.top, f.right + box.left, f.bottom + box.top};
    RECT s{0, 0, source->width, source->height};
    const int64_t sw = source->width, sh = source->height;
    // The source is trimmed in proportion, so the visible part keeps its scale: a 400-wide source
    // fitted to -50 to 150 loses its first 100 columns, and drawing starts at 0.
    if (f.left < 0) {
        s.left = LONG(-(sw * f.left / (f.right - f.left)));
        f.left = 0;
    }
    if (f.top < 0) {
        s.top = LONG(-(int64_t(f.top) * sh / (f.bottom - f.top)));
        f.top = 0;
    }
    if (f.right > destination->width) {
        s.right = LONG((int64_t(destination->width) - f.left) * sw / (f.right - f.left));
        f.right = destination->width;
    }
    if (f.bottom > destination->height) {
        s.bottom = LONG((int64_t(destination->height) - f.top) * sh / (f.bottom - f.top));
        f.bottom = destination->height;
    }
    if (IsEmpty(f) || IsEmpty(s)) return 1;  // nothing to draw
    // A negative background leaves the area around the picture untouched.
    if (background >= 0) {
        const RECT area = ClipToBlock(box, destination);
        if (!IsEmpty(area)) {
            // The alias limits the fill to the box, so the rest of the destination stays as it is.
            // Positions become relative to it: for a box at 100, a picture at 150 is at 50.
            auto alias = CreateAlias(&area, destination);
            FillBlockOutsideRect(f.top - area.top, alias.get(), f.left - area.left, RectWidth(f),
                                 RectHeight(f), uint32_t(background));
        }
    }
    return StretchBltBlock(destination, &f, source, &s);
}

// Treats the destination as a 4:3 screen whose pixels need not be square, and draws the source
// there with the given aspect and bars around it. An aspect width of 0 stretches over the whole
// destination.
void StretchBlockToAspect(int aspectWidth, int aspectHeight, CImgBlock* destination, CImgBlock* source) {
    if (!destination || !source) return;
    if (aspectWidth == 0) {
        StretchBltBlock(destination, nullptr, source, nullptr);
        return;
    }
    const int dw = destination->width, dh = destination->height;
    RECT aspect, box43, inside;
    // Just the proportions of this result matter; fitting to the source's size gives them enough
    // pixels to limit rounding.
    FitToBox(source->height, source->width, aspectWidth, aspectHeight, &aspect);
    FitToBox(dh, dw, 4, 3, &box43);
    FitToBox(RectHeight(box43), RectWidth(box43), RectWidth(aspect), RectHeight(aspect), &inside);
    const int64_t w43 = RectWidth(box43), h43 = RectHeight(box43);
    // Scales the place inside the 4:3 box back to real pixels. For 16:9 on 720 x 576 the box is
    // 720 x 540 and the picture in it runs from 67 to 472; times 576 / 540 that is 71 to 503, so
    // 432 rows are drawn.
    const RECT r{LONG(inside.left * dw / w43), LONG(inside.top * dh / h43), LONG(inside.right * dw / w43),
                 LONG(inside.bottom * dh / h43)};
    // The picture covers the whole destination, so there are no bars to fill.
    if (r.left <= 0 && r.top <= 0 && r.right >= dw && r.bottom >= dh) {
        StretchBltBlock(destination, nullptr, source, nullptr);
        return;
    }
    FillBlockOutsideRect(r.top, destination, r.left, RectWidth(r), RectHeight(r), 0);
    const RECT clipped = ClipToBlock(r, destination);
    if (IsEmpty(clipped)) return;
    // The blit turns this alias back into its parent and a rectangle, so the picture is resampled
    // into the space between the bars.
    auto alias = CreateAlias(&clipped, destination);
    StretchBltBlock(alias.get(), nullptr, source, nullptr);
}
