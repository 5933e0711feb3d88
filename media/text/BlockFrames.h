// Two small block operations of the caption and label painting: a cross-fade of one block into another and
// a one-pixel rectangle outline.
#pragma once

#include <cstdint>

#include "media/image/ImgBlock.h"

// Blends the source into the destination in place by a 16.16 factor (0x10000: all source); both blocks have
// the same size and a depth of 24 or 32 bits. From 0xFFFF on the source is copied; negative factors count
// as 0. At the SSE2 level 32-bit blocks whose width is a multiple of 4 take the vector form, whose rounding
// differs slightly (it also blends the fourth byte).
void CrossFadeBlocks(CImgBlock* destination, CImgBlock* source, int factor);

// The row kernels, reachable for tests: `bytes` colour bytes per pixel of which the first three are blended.
void CrossFadeRowPlain(uint8_t* destination, const uint8_t* source, int pixels, int bytesPerPixel,
                       int factor);
void CrossFadeRunSse2(uint8_t* destination, const uint8_t* source, int bytes, int factor);

// Outlines the rectangle (the whole block when null) one pixel thick in a Windows colour 0x00BBGGRR. Sides
// outside the block are not drawn; 24- and 32-bit blocks only.
void DrawRectFrame(const RECT* rectangle, CImgBlock* block, uint32_t colorRef);
