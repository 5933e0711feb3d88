// Skin images brought to other sizes without scaling: one column (or row) is repeated at a split position, so
// rounded ends and borders keep their shape. Results are new blocks with the source's depth (24 or 32 bits).
#pragma once

#include <memory>

#include "media/image/BlockDrawing.h"
#include "media/image/ImgBlock.h"

// The image brought to newLength along one axis (width when horizontal, else height). A split that is
// negative or not inside the image becomes the middle; it moves left so that at least three pixels follow it,
// and the image is cut or widened there. Null for an empty image or a length below 1 or past kSkinMaxLength.
std::unique_ptr<CDIB> StretchSkinImage(CImgBlock* image, bool horizontal, int newLength, int split);
// count columns, each a copy of source column `column` (the last column when past the end).
std::unique_ptr<CDIB> StretchImageColumn(CImgBlock* image, int column, int count);
// count rows, each a copy of source row `row` (the last row when past the end).
std::unique_ptr<CDIB> StretchImageRow(CImgBlock* image, int row, int count);

// Draws the image at (x, y) stretched to targetWidth x targetHeight along its axis, the extra length going
// into the gap at split1, or split between split1 and split2 (-1: none) half and half.
void DrawSkinImageStretched(CWindowCanvas* canvas, CImgBlock* image, int x, int y, int targetWidth,
                            int targetHeight, bool horizontal, int split1, int split2);
