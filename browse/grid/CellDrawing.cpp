/*
 * Works out where a grid cell's picture lands on the surface and paints the picture's decorations
 * and shadow. ClipToSurface cuts the target rectangle and reports cut top and bottom edges; those
 * flags pass through DrawCellOverlays to DrawSelectionFrame, so the frame is left open there. The
 * overlays go onto the picture copy made by CopyIntoScratch, while the shadow and the background
 * fill go straight onto the surface. FillCellArea and DrawCellShadow share kShadowDepth, so the
 * fill covers what the shadow painted. No state is kept between calls.
 */
#include "browse/grid/CellDrawing.h"

#include <algorithm>

#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/BlockBlit.h"
#include "media/image/ImgBlock.h"
#include "media/image/PixelOps.h"
#include "media/text/BlockFrames.h"

namespace {

constexpr std::uint32_t kFrameOuter = 0x54DFF7;
constexpr std::uint32_t kFrameInner = 0xDCF9FF;
constexpr std::uint32_t kShadowInner = 0x9C9C9C;
constexpr int kShadowDepth = 4;

// Mixes each of the three colour bytes on its own with integer division, so steps must not be 0.
// From 9C (156) to FF (255), step 1 of 4 gives 156 + 99 / 4 = 180.
std::uint32_t Blend(std::uint32_t from, std::uint32_t to, int step, int steps) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((from >> shift) & 0xFF);
        const int b = static_cast<int>((to >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(a + (b - a) * step / steps) << shift;
    }
    return out;
}

}  // namespace

RECT OffsetRectBy(const RECT& rect, int dy) {
    return OffsetRectBy(rect, 0, dy);
}

RECT OffsetRectBy(const RECT& rect, int dx, int dy) {
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

bool RectsMeet(const RECT& a, const RECT& b) {
    // The comparisons are strict, so rectangles that only share an edge do not meet: one ending at
    // 10 and one starting at 10 give false.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ClippedBlit ClipToSurface(const RECT& target, int imageWidth, int imageHeight, int surfaceWidth,
                          int surfaceHeight) {
    ClippedBlit out;
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    // The divisions below need a width and height above 0; an empty target comes back with visible
    // still false.
    if (width <= 0 || height <= 0) return out;
    out.destination = target;
    out.source = RECT{0, 0, imageWidth, imageHeight};
    if (target.left < 0) {
        out.destination.left = 0;
        // The cut is scaled from target to picture pixels: a target 100 wide at left -25 with a
        // picture 200 wide starts at source column 50.
        out.source.left = -target.left * imageWidth / width;
    }
    if (target.top < 0) {
        out.destination.top = 0;
        out.source.top = -target.top * imageHeight / height;
        out.topCut = true;
    }
    if (target.right > surfaceWidth) {
        out.destination.right = surfaceWidth;
        out.source.right = imageWidth - (target.right - surfaceWidth) * imageWidth / width;
    }
    if (target.bottom > surfaceHeight) {
        out.destination.bottom = surfaceHeight;
        out.source.bottom = imageHeight - (target.bottom - surfaceHeight) * imageHeight / height;
        out.bottomCut = true;
    }
    // A target wholly off the surface ends with its edges crossed, and a picture without width or
    // height gives an empty source; both count as not visible.
    out.visible = out.destination.left < out.destination.right &&
                  out.destination.top < out.destination.bottom && out.source.left < out.source.right &&
                  out.source.top < out.source.bottom;
    return out;
}

bool CopyIntoScratch(std::unique_ptr<CDIB>& scratch, CImgBlock* image) {
    if (!image || image->width < 1 || image->height < 1) return false;
    // The scratch is kept while the size stays the same and remade when either dimension differs,
    // so it fits the picture exactly.
    if (!scratch || scratch->width != image->width || scratch->height != image->height) {
        scratch = std::make_unique<CDIB>(32, image->width, image->height, false);
    }
    const RECT all{0, 0, image->width, image->height};
    return StretchBltBlock(scratch.get(), &all, image, &all) == 1;
}

void DrawSelectionFrame(CImgBlock* block, const RECT& rect, bool topCut, bool bottomCut) {
    RECT outer = rect;
    // Rows -2 and, for the inner frame, -1 lie above the block, so neither line shows at the cut
    // edge. This counts on the rectangle starting at row 0.
    if (topCut) outer.top = -2;
    if (bottomCut) outer.bottom += 2;
    DrawRectFrame(&outer, block, SwapRedBlue(kFrameOuter));
    const RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    DrawRectFrame(&inner, block, SwapRedBlue(kFrameInner));
}

void DrawCellOverlays(CImgBlock* picture, const CellLook& look, bool topCut, bool bottomCut,
                      const std::function<CImgBlock*(int)>& overlayImage) {
    const int width = picture->width;
    const int height = picture->height;
    if (look.selected) DrawSelectionFrame(picture, RECT{0, 0, width, height}, topCut, bottomCut);
    if (look.status & 4) {
        if (CImgBlock* mark = overlayImage(0)) {
            AlphaBlendAt((width - mark->width) / 2, picture, (height - mark->height) / 2, mark);
        }
    }
    if (look.mediaType == 1) {
        CImgBlock* tag = overlayImage(1);
        if (tag && tag->width + 3 <= width && tag->height + 3 <= height) AlphaBlendAt(3, picture, 3, tag);
    }
    if ((look.status & 0x1000) && look.placeOverlay) {
        if (CImgBlock* icon = overlayImage(2)) {
            AlphaBlendAt(width - 3 - icon->width, picture, height - 3 - icon->height, icon);
        }
    }
}

void DrawCellShadow(CImgBlock* surface, const RECT& rect, std::uint32_t background) {
    for (int i = 0; i < kShadowDepth; ++i) {
        // Step 0 is the full shadow colour and step 3 is still short of the background: over white
        // the greys are 156, 180, 205 and 230.
        const std::uint32_t colour = Blend(kShadowInner, background, i, kShadowDepth);
        // Right side (offset down by the step so the corner fades), then the bottom side.
        FillBlockRect(rect.right + i, rect.top + i + 1, 1, rect.bottom - rect.top, colour, surface);
        FillBlockRect(rect.left + i + 1, rect.bottom + i, rect.right - rect.left, 1, colour, surface);
    }
}

void FillCellArea(CImgBlock* surface, const RECT& cell, std::uint32_t background) {
    // The shadow's last column is right + 3 and its last row bottom + 3, so the fill must reach
    // the full depth or old shadow pixels remain.
    FillBlockRect(cell.left, cell.top, cell.right - cell.left + kShadowDepth,
                  cell.bottom - cell.top + kShadowDepth, background, surface);
}

std::unique_ptr<CImgBlock> DecodeJpegThumbnail(const std::uint8_t* data, int size, int box) {
    if (!data || size <= 0) return nullptr;
    CMemStream stream(const_cast<std::uint8_t*>(data), size);
    return LoadJpegScaled(box, box, 32, true, &stream, nullptr);
}
