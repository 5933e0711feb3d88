// Quarter- and half-turns of a picture into a new block that belongs to the caller.
#pragma once

#include <memory>

#include "media/image/ImgBlock.h"

// Width and height swapped (rows not padded to 16). Counter-clockwise: target (x, y) = source (width - 1 - y,
// x); clockwise: target (x, y) = source (y, height - 1 - x). Null for a null source or one without pixels.
std::unique_ptr<CDIB> RotateBlock90(CImgBlock* source, bool counterClockwise);
// Target (x, y) = source (width - 1 - x, height - 1 - y). Null for a null source or one without pixels.
std::unique_ptr<CDIB> RotateBlock180(CImgBlock* source);
