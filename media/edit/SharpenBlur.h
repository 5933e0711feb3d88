// The photo editor's sharpness setting: a 3 x 3 sharpen and a binomial blur from a source block into a new
// block of the same size and depth. Neither works in place (a block given as both is read from a copy).
#pragma once

#include "media/image/ImgBlock.h"

// Amounts above this would overflow the 16-bit products of the inner rows; larger amounts act as it.
inline constexpr int kMaxSharpenAmount = 266;

// Amount 0 and up (the editor passes twice its slider value): centre weight 256 + 8k and -k for each of the
// 8 neighbours, k = (amount x 96) >> 8. Edge pixels repeat the outermost row or column. Nothing is done
// unless the source is wider than 15 pixels, the target taller than 15 rows, and the target at least as
// large as the source and of its depth (24 or 32 bits).
void SharpenBlock(CImgBlock* source, CImgBlock* target, int amount);

// Binomial blur with 3 taps, or 5 when strong, applied across and then down; edge pixels repeat the
// outermost row or column. A 24-bit CDIB instead gets the mean of each inner pixel and its four diagonal
// neighbours (its outermost rows and columns are copied). Nothing is done unless the source is wider and
// taller than 8 pixels and the target is at least as large and of the same depth (24 or 32 bits).
void BlurBlock(CImgBlock* source, CImgBlock* target, bool strong);
