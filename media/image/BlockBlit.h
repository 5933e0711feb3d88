// Copies of pixels between image blocks with or without scaling, the geometry that fits pictures into
// boxes, and the composites built on them. Rectangles are left, top, right, bottom; right and bottom are
// exclusive.
#pragma once

#include <memory>

#include "media/image/ImgBlock.h"

// ---- geometry ----

// The picture fitted into the box, centred, shrinking only (a picture that fits keeps its size). Width and
// height are at least 1; a picture larger than the box in one dimension gets negative offsets. Returns right.
int ShrinkToBox(int boxHeight, int boxWidth, int sourceWidth, int sourceHeight, RECT* out);
// The same, but always scaled up or down to touch the box in one dimension.
void FitToBox(int boxHeight, int boxWidth, int sourceWidth, int sourceHeight, RECT* out);
// The JPEG decoder's reduction (1 / 2^code) for a target size; the target becomes the decoded size.
int ChooseDecodeScale(int sourceWidth, int sourceHeight, int* targetWidth, int* targetHeight);
// Bytes of the first plane's row for a pixel-format code (0 for grey and unknown codes).
int GetRowBytesForFormat(int format, int width);

// ---- copies at a position (no scaling) ----
// Everything is clipped to both blocks: parts of a source or position outside them are not copied.

int CopyBlockAt(CImgBlock* source, CImgBlock* destination, int x, int y, const RECT* sourceRect);
void CopyRowsAt(int bytesPerPixel, int rows, uint8_t* destination, int destinationStride, int x, int y,
                int width, const uint8_t* source, int sourceStride);
int CopyConvertAt(CImgBlock* source, CImgBlock* destination, int x, int y);
int CopyPlanesAt(CYUV* source, CYUV* destination, int x, int y);
// Fills the whole destination from the source starting at (x, y) of the source.
int CopyBlockRegion(CImgBlock* destination, CImgBlock* source, int x, int y);
std::unique_ptr<CImgBlock> CropBlock(CImgBlock* source, int x, int y, int width, int height);

// ---- the central blit ----

// Copies, converts or resamples the source (rectangle) onto the destination (rectangle). 1 on success.
int StretchBltBlock(CImgBlock* destination, const RECT* destinationRect, CImgBlock* source,
                    const RECT* sourceRect);

// ---- composites ----

// A new block of the block's size shrunk into the box (a clone when no shrinking is needed); null on failure.
std::unique_ptr<CImgBlock> ResizeBlockToFit(CImgBlock* block, int boxWidth, int boxHeight);
// Draws the source shrunk and centred into the rectangle of the destination; with a background colour of 0
// or more (0x00RRGGBB) the rest of the rectangle is filled with it. Returns the blit's result.
int DrawBlockFitted(const RECT* destinationRect, CImgBlock* destination, CImgBlock* source, int background);
// Stretches a video frame over the destination at a display aspect (0: the whole destination), black bands
// around it.
void StretchBlockToAspect(int aspectWidth, int aspectHeight, CImgBlock* destination, CImgBlock* source);
