// Block-level conversions between planar YUV, packed YUY2 and RGB blocks, over the row kernels.
#pragma once

#include "media/image/ImgBlock.h"
#include "media/image/kernels/YuvConvert.h"

// A planar CYUV into a 24- or 32-bit RGB block at least as large, with the kernels of the given CPU level.
// Pictures decoded from files are full range; video frames pass YuvRange::Video. 1 on success, else 0.
int ConvertYuvToRgb(CImgBlock* target, CYUV* source, int level, YuvRange range = YuvRange::Full);

// A 4:4:4 CYUV into a 4:2:0 CYUV of the same size: luma copied, chroma averaged over 2 x 2 blocks.
int ConvertYuv444To420(CYUV* target, CYUV* source);

// RGB (24 or 32 bits) into a YUY2 block of the same size, by the cached CPU level's row form, and back.
int ConvertRgbBlockToYuy2(CImgBlock* destination, CImgBlock* source);
int ConvertYuy2BlockToRgb(CImgBlock* destination, CImgBlock* source);
