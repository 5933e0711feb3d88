// Row and plane kernels that turn planar and packed YUV into B,G,R(,X) pixels, pack and unpack YUV rows for
// the JPEG codec, and blend adjacent rows of video planes. Each table has one entry per CPU SIMD level:
// [0] portable, [1] SSE2, [2] MMX-class (64-bit wide); some entries repeat the portable form or are empty.
#pragma once

#include <cstdint>

// Which colour equations a 4:2:0 frame is converted with: pictures decoded from JPEG files are full range
// (JFIF), video frames are in the video range (luma 16..235). The caller knows which; one call, one range.
enum class YuvRange { Full, Video };

using YuvPlanesToRgbKernel = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                                      int height, uint8_t* target, int targetStride, int lumaStride);
using Yuv420ToBgrx32Kernel = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                                      int height, uint8_t* target, int targetStride, int lumaStride,
                                      YuvRange range);
using BlendAdjacentRowsKernel = void (*)(uint8_t* target, const uint8_t* source, int width, int height,
                                         int stride);
using PackYuvRowToYuy2Kernel = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                                        uint8_t* out);
using DoubleChromaRowsKernel = void (*)(const uint8_t* u, const uint8_t* v, uint8_t* uOut, uint8_t* vOut,
                                        int width);
using YuvRowToRgbKernel = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                                   uint8_t* out);

extern const YuvPlanesToRgbKernel g_yuv444ToBgrx32[3];
extern const YuvPlanesToRgbKernel g_yuv444ToBgr24[3];
extern const Yuv420ToBgrx32Kernel g_yuv420ToBgrx32[3];
extern const YuvPlanesToRgbKernel g_yuv420ToBgr24[3];
extern const BlendAdjacentRowsKernel g_blendAdjacentRows[3];
extern const PackYuvRowToYuy2Kernel g_packYuvRowToYuy2[3];
extern const DoubleChromaRowsKernel g_doubleChromaRows[3];
// Entry 0 is empty: the JPEG decoder then uses its own general colour converter.
extern const YuvRowToRgbKernel g_convertYuvRowToBgrx32[3];
// Entries 0 and 2 are empty.
extern const YuvRowToRgbKernel g_convertYuvRowToBgr24[3];

// Full-range 8-bit equations per pixel. out advances 4 bytes with fourBytes (the fourth is not written),
// else 3; with fullChroma u and v advance every pixel, otherwise after each odd-numbered pixel.
void ConvertYuvRowToBgr(uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, int count,
                        bool fourBytes, bool fullChroma);
// Each grey byte into B, G and R (the fourth byte, with fourBytes, is not written).
void ExpandGreyRowToBgr(uint8_t* out, const uint8_t* grey, int width, bool fourBytes);
// Packed Y0,U,Y1,V quadruples into full-width planes; width / 2 quadruples (an odd last pixel is dropped).
void UnpackYuy2Row(const uint8_t* packed, uint8_t* yOut, uint8_t* uOut, uint8_t* vOut, int width);

// The individual forms, exposed for the tables above and for the block layer.
namespace yuvkernels {
void Yuv444ToBgrx32Portable(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void Yuv444ToBgrx32Sse2(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void Yuv444ToBgrx32Mmx(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void Yuv444ToBgr24Portable(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void Yuv444ToBgr24Sse2(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void Yuv420ToBgrx32Portable(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int,
                            YuvRange);
void Yuv420ToBgrx32Sse2(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int,
                        YuvRange);
void Yuv420ToBgrx32Mmx(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int,
                       YuvRange);
void Yuv420ToBgr24Portable(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void Yuv420ToBgr24Sse2(const uint8_t*, const uint8_t*, const uint8_t*, int, int, uint8_t*, int, int);
void BlendAdjacentRowsPortable(uint8_t*, const uint8_t*, int, int, int);
void BlendAdjacentRowsMmx(uint8_t*, const uint8_t*, int, int, int);
void PackYuvRowToYuy2Portable(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);
void PackYuvRowToYuy2Sse2(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);
void PackYuvRowToYuy2Mmx(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);
void DoubleChromaRowsPortable(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int);
void DoubleChromaRowsSse2(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int);
void DoubleChromaRowsMmx(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int);
void ConvertYuvRowToBgrx32Sse2(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);
void ConvertYuvRowToBgrx32Mmx(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);
void ConvertYuvRowToBgr24Sse2(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);

// One 2 x 2 block of a 4:2:0 picture (pixels (0,0),(1,0) of row0 and of row1; columns beyond pixels are
// not written) with the 16-bit full-range set or the video-range set, fourth byte untouched.
void Yuv420BlockToBgrx(const uint8_t* y0, const uint8_t* y1, uint8_t u, uint8_t v, uint8_t* out0,
                       uint8_t* out1, int pixels, int rows, YuvRange range);
// Odd-size helpers of the 4:2:0 BGR24 converter: the chroma row of luma row `row` (an odd last row reuses
// the last chroma row) and the last, unpaired pixel of an odd width.
const uint8_t* Yuv420ChromaRow(const uint8_t* plane, int row, int height, int lumaStride);
void Yuv420Bgr24OddPixel(const uint8_t* yRow, const uint8_t* uRow, const uint8_t* vRow, int width,
                         uint8_t* outRow);
}  // namespace yuvkernels
