// Drawing image blocks onto device contexts: blocks at a position or stretched, solid bands around a
// picture, a block centred in an area, the drawing target of skinned windows, and blocks made into bitmaps
// and drag cursors. Colours are 0x00RRGGBB.
#pragma once

#include <cstdint>

#include "media/image/ImgBlock.h"
#include "platform/ui/WinGdi.h"

// The header of a top-down device-independent bitmap over the block's pixels.
BITMAPINFOHEADER MakeDibHeader(CImgBlock* block);

// The block (or its source rectangle) at (x, y) on the DC. Blocks of 8 bits or less are converted to the
// DC's depth, video blocks to 32-bit RGB first.
void DrawBlockToDC(CImgBlock* block, const RECT* sourceRect, HDC hdc, int x, int y);
// The whole block stretched into the rectangle.
void StretchBlockToDC(CImgBlock* block, const RECT* destinationRect, HDC hdc);
void FillRectOnDC(uint32_t colour, int width, HDC hdc, int x, int y, int height);
// The four bands of the area around the inner rectangle.
void FillOutsideRect(const RECT* inner, uint32_t colour, HDC hdc, int areaWidth, int areaHeight);
// The block centred in the area with black around it; all black without a block.
void DrawBlockCentered(CImgBlock* block, HDC hdc, int areaWidth, int areaHeight);

// A drawing target of skinned windows: the window's DC, cut to the clip region when one is set.
class CWindowCanvas {
  public:
    CWindowCanvas() = default;
    CWindowCanvas(HWND window, HRGN clip) : hwnd(window), clipRegion(clip) {}
    virtual ~CWindowCanvas() = default;
    virtual void Present(CImgBlock* block, int x, int y, const RECT* sourceRect);

    HWND hwnd = nullptr;
    HRGN clipRegion = nullptr;
};

// A device-dependent bitmap with the block's pixels, or null.
HBITMAP CreateBitmapFromBlock(CImgBlock* block);
// A cursor from a mask and a colour block with its hot spot at (16, 16).
HCURSOR CreateDragCursor(CImgBlock* mask, CImgBlock* colour);
