// Drawing one grid cell on a block: the picture clipped to the surface, its selection frame and overlays
// (missing mark, video tag, place icon) drawn on a copy first so a cut cell shows the same pixels, and the
// soft shadow to the right and below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/Types.h"

class CImgBlock;
class CDIB;

RECT OffsetRectBy(const RECT& rect, int dy);
RECT OffsetRectBy(const RECT& rect, int dx, int dy);
bool RectsMeet(const RECT& a, const RECT& b);

// A target rectangle cut to a surface, with the part of the picture that lands there.
struct ClippedBlit {
    bool visible = false;
    bool topCut = false;
    bool bottomCut = false;
    RECT destination{};
    RECT source{};
};
ClippedBlit ClipToSurface(const RECT& target, int imageWidth, int imageHeight, int surfaceWidth,
                          int surfaceHeight);

// Copies the picture into the scratch block (made or grown as needed, 32 bits); false when it cannot.
bool CopyIntoScratch(std::unique_ptr<CDIB>& scratch, CImgBlock* image);

struct CellLook {
    bool selected = false;
    int status = 0;  // 4 missing, 0x1000 has a place
    int mediaType = 0;
    bool placeOverlay = true;
};
// Frames and overlays on the picture copy (its own width and height, not the scratch's whole block).
void DrawCellOverlays(CImgBlock* picture, const CellLook& look, bool topCut, bool bottomCut,
                      const std::function<CImgBlock*(int)>& overlayImage);
// The two selection frames (54DFF7 outside, DCF9FF inside); a cut edge is left off.
void DrawSelectionFrame(CImgBlock* block, const RECT& rect, bool topCut, bool bottomCut);
// A shadow 4 pixels deep right of and below the rectangle, from 9C9C9C to the background.
void DrawCellShadow(CImgBlock* surface, const RECT& rect, std::uint32_t background);
// The cell square with its shadow filled with the background (before a cell is drawn again).
void FillCellArea(CImgBlock* surface, const RECT& cell, std::uint32_t background);
// JPEG bytes decoded into a 32-bit block fitted into size x size; null when they do not decode.
std::unique_ptr<CImgBlock> DecodeJpegThumbnail(const std::uint8_t* data, int size, int box);
