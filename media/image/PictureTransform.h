// The eight ways a picture can be turned and mirrored (the EXIF orientations), as where each shown pixel is
// taken from in the stored picture, and copying a block through one of them.
#pragma once

#include <memory>

#include "media/image/ImgBlock.h"

class CDDrawDisplay;

// Shown (x, y) comes from stored (sx, sy). Without transpose the shown picture has the stored size and
// sx = x, sy = y; with transpose it has the size swapped and sx = y, sy = x. Then a mirrored axis counts
// from the other end: sx = width - 1 - sx, sy = height - 1 - sy (stored width and height).
struct PictureTransform {
    bool transpose = false;
    bool mirrorX = false;
    bool mirrorY = false;

    bool IsIdentity() const { return !transpose && !mirrorX && !mirrorY; }
    bool operator==(const PictureTransform&) const = default;
};

// The transform that shows a picture stored with the EXIF orientation upright (1 to 8; anything else is 1).
PictureTransform TransformOfOrientation(int orientation);
// A quarter turn, clockwise or counter-clockwise.
PictureTransform QuarterTurn(bool counterClockwise);
// `first` applied, then `second` applied to its result.
PictureTransform Then(PictureTransform first, PictureTransform second);

// Copies the source through the transform into the target, which must have the transformed size and the
// source's depth (24 or 32 bits). 1 or 0.
int TransformBlockInto(CImgBlock* target, CImgBlock* source, PictureTransform transform);

// The picture shown upright for its EXIF orientation: the same block when nothing is to be done, else a new
// block of the display (a CDIB without one) that keeps the alpha flag. Null when the copy fails.
std::unique_ptr<CImgBlock> OrientBlock(std::unique_ptr<CImgBlock> block, int orientation,
                                       CDDrawDisplay* display);
std::unique_ptr<CDIB> OrientDib(std::unique_ptr<CDIB> block, int orientation);
