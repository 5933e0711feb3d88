// What the image blocks ask of the display's surfaces. The surfaces live with the display (media/display),
// above the blocks, which define these (DDrawSurfaces.cpp): the blocks call them without knowing the display.
#pragma once

#include <memory>

#include "media/image/ImgBlock.h"

// A surface block of the display's screen format at the depth and size; null when none could be made.
std::unique_ptr<CImgBlock> CreateDisplaySurfaceBlock(CDDrawDisplay* display, int bitsPerPixel, int width,
                                                     int height);
// Fills the rectangle (null: all) of a surface block with a raw value in its pixel format; throws
// EMyDDrawError when the fill fails.
void ColorFillSurface(CImgBlock* surfaceBlock, const RECT* rect, DWORD rawValue);
// Copies (stretching) between surfaces; rectangles beyond either surface make it do nothing. A failed blit
// is ignored; a lost destination that cannot be restored throws.
void BltSurface(const RECT* destinationRect, CImgBlock* destination, CImgBlock* source,
                const RECT* sourceRect);
void BltYuvSurface(CImgBlock* destination, CImgBlock* source);
