// Kernels between RGB pixels and packed YUY2 (Y0, U, Y1, V), the packer of planar 4:2:0 video frames into
// YUY2 rows, and the bilinear resampler of 8-bit blocks. Video range: Y 16..235, U and V 16..240.
#pragma once

#include <cstdint>

// Planar 4:2:0 frame (chroma pitch = yPitch / 2) into YUY2 rows destPitch bytes apart. Exactly 2 x width
// bytes are written per row (an odd last pixel gets its Y and U only).
using PackYuv420FrameToYuy2Kernel = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                                             int height, uint8_t* dest, int destPitch, int yPitch);
extern const PackYuv420FrameToYuy2Kernel g_packYuv420FrameToYuy2[3];

// One row of width RGB pixels (3 or 4 bytes each) into YUY2. Level 0: double-precision equations with the
// chroma of each pair taken from its first pixel; levels 1 and 2: 15-bit fixed point with the chroma of
// both pixels of a pair. Rows are written in whole pairs, (width + 1) / 2 x 4 bytes: an odd last pixel pairs
// with itself, so its V is kept.
using RgbRowToYuy2Kernel = void (*)(const uint8_t* rgb, int bytesPerPixel, int width, uint8_t* out);
extern const RgbRowToYuy2Kernel g_rgbRowToYuy2[3];

// One YUY2 row into width RGB pixels (3 or 4 bytes each; the fourth byte is written as 0 and carries no
// meaning). 14-bit fixed point, BT.601 video range; the second pixel of a pair uses the mean chroma of its
// pair and the next whole pair (the last whole pair of a row uses its own). Rows are read in whole pairs,
// (width + 1) / 2 x 4 bytes: an odd last pixel takes its own pair's U and V. Every form gives the same bytes:
// [0] and [2] portable, [1] SSE2 (4-byte output; 3-byte output through the portable form).
using Yuy2RowToRgbKernel = void (*)(const uint8_t* yuy2, int width, uint8_t* out, int bytesPerPixel);
extern const Yuy2RowToRgbKernel g_yuy2RowToRgb[3];
// Through the cached CPU level.
void ConvertYuy2RowToRgb(const uint8_t* yuy2, int width, uint8_t* out, int bytesPerPixel);

// Bilinear resampling of one-byte pixels with the corner pixels mapped onto each other; 14-bit weights.
void ResampleGrey8Bilinear(int destStride, uint8_t* dest, int destWidth, int destHeight,
                           const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride);

namespace yuy2kernels {
void PackYuv420FrameToYuy2Portable(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int,
                                   int);
void PackYuv420FrameToYuy2Sse2(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void PackYuv420FrameToYuy2Mmx(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void RgbRowToYuy2Portable(const uint8_t*, int, int, uint8_t*);
void RgbRowToYuy2Fixed(const uint8_t*, int, int, uint8_t*);
void Yuy2RowToRgbPortable(const uint8_t*, int, uint8_t*, int);
void Yuy2RowToRgbSse2(const uint8_t*, int, uint8_t*, int);
// Pairs [firstPair, (width + 1) / 2) of a row by the portable form: the remainder of the SIMD form.
void Yuy2PairsToRgb(const uint8_t* yuy2, int width, uint8_t* out, int bytesPerPixel, int firstPair);
}  // namespace yuy2kernels
