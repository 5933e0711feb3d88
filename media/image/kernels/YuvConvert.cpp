// Portable forms of the YUV conversion kernels and the kernel tables.
#include "media/image/kernels/YuvConvert.h"

#include <algorithm>
#include <cstddef>

#include "media/image/kernels/PixelMath.h"

// Computes each pixel in integers with the colour factors scaled by 256, so 359 stands for about
// 1.402. With y = 100, u = 128 and v = 228, cr is 100 and the result is B = 100, G = 7300 >> 8 =
// 28, R = 61500 >> 8 = 240. Strong colours push the sums outside 0 to 255, hence ClampByte on
// every channel.
void ConvertYuvRowToBgr(uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, int count,
                        bool fourBytes, bool fullChroma) {
    const int step = fourBytes ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        const int luma = 256 * y[i];
        const int cb = *u - 128;
        const int cr = *v - 128;
        out[0] = ClampByte((luma + 454 * cb) >> 8);
        out[1] = ClampByte((luma - 88 * cb - 183 * cr) >> 8);
        out[2] = ClampByte((luma + 359 * cr) >> 8);
        out += step;
        // With halved chroma, pixels 0 and 1 share a sample, 2 and 3 the next. Pairing counts from
        // the start of this call, so a row must be entered at an even pixel.
        if (fullChroma || (i & 1)) {
            ++u;
            ++v;
        }
    }
}

void ExpandGreyRowToBgr(uint8_t* out, const uint8_t* grey, int width, bool fourBytes) {
    const int step = fourBytes ? 4 : 3;
    for (int i = 0; i < width; ++i, out += step)
        out[0] = out[1] = out[2] = grey[i];
}

void UnpackYuy2Row(const uint8_t* packed, uint8_t* yOut, uint8_t* uOut, uint8_t* vOut, int width) {
    for (int i = 0; i < width / 2; ++i, packed += 4) {
        yOut[2 * i] = packed[0];
        yOut[2 * i + 1] = packed[2];
        // Each chroma sample is repeated for both pixels, not interpolated, so the output planes
        // have full width.
        uOut[2 * i] = uOut[2 * i + 1] = packed[1];
        vOut[2 * i] = vOut[2 * i + 1] = packed[3];
    }
}

namespace yuvkernels {

// Both rows share the one chroma pair, so cb and cr are worked out once. With rows = 1 the second
// luma and output pointers are not dereferenced, and pixels = 1 handles a single column.
void Yuv420BlockToBgrx(const uint8_t* y0, const uint8_t* y1, uint8_t u, uint8_t v, uint8_t* out0,
                       uint8_t* out1, int pixels, int rows, YuvRange range) {
    const int cb = u - 128;
    const int cr = v - 128;
    const uint8_t* lumaRows[2] = {y0, y1};
    uint8_t* outRows[2] = {out0, out1};
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < pixels; ++i) {
            uint8_t* out = outRows[r] + 4 * i;
            const int luma = lumaRows[r][i];
            if (range == YuvRange::Full) {
                // Factors scaled by 65536: 91881 is about 1.402 and 116130 about 1.772. The
                // largest sums are near 31 million and fit an int.
                const int l = luma << 16;
                out[0] = ClampByte((l + 116130 * cb) >> 16);
                out[1] = ClampByte((l - 22554 * cb - 46802 * cr) >> 16);
                out[2] = ClampByte((l + 91881 * cr) >> 16);
            } else {
                // Factors scaled by 64, with luma counted from 16. Luma 16 with neutral chroma
                // gives 0, and luma 235 gives 74 * 219 >> 6 = 253.
                const int l = 74 * (luma - 16);
                out[0] = ClampByte((l + 129 * cb) >> 6);
                out[1] = ClampByte((l - 25 * cb - 52 * cr) >> 6);
                out[2] = ClampByte((l + 102 * cr) >> 6);
            }
        }
    }
}

// The three source planes are taken as tightly packed, each row width bytes after the last. The
// unnamed last parameter is there only to match the YuvPlanesToRgbKernel signature and has no
// effect.
void Yuv444ToBgrx32Portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                            uint8_t* target, int targetStride, int) {
    for (int r = 0; r < height; ++r) {
        const ptrdiff_t offset = ptrdiff_t(r) * width;
        // Row offsets are signed, so a negative targetStride writes the picture bottom-up if
        // target points at its first row.
        ConvertYuvRowToBgr(target + ptrdiff_t(r) * targetStride, y + offset, u + offset, v + offset, width,
                           true, true);
    }
}

void Yuv444ToBgr24Portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                           uint8_t* target, int targetStride, int) {
    for (int r = 0; r < height; ++r) {
        const ptrdiff_t offset = ptrdiff_t(r) * width;
        // Same walk as the 32-bit form, but three bytes per pixel.
        ConvertYuvRowToBgr(target + ptrdiff_t(r) * targetStride, y + offset, u + offset, v + offset, width,
                           false, true);
    }
}

void Yuv420ToBgrx32Portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                            uint8_t* target, int targetStride, int lumaStride, YuvRange range) {
    // Chroma rows are half as long as luma rows in memory, so the stride is derived from
    // lumaStride and not from width.
    const int chromaStride = lumaStride / 2;
    // Works in whole 2 x 2 blocks: both width and height are rounded down to even, and only those
    // pixels are written.
    for (int pair = 0; pair < height / 2; ++pair) {
        const uint8_t* y0 = y + ptrdiff_t(2 * pair) * lumaStride;
        const uint8_t* cu = u + ptrdiff_t(pair) * chromaStride;
        const uint8_t* cv = v + ptrdiff_t(pair) * chromaStride;
        uint8_t* out0 = target + ptrdiff_t(2 * pair) * targetStride;
        for (int c = 0; c < width / 2; ++c) {
            // Column c covers two luma bytes and two four-byte pixels, hence the offsets 2 * c and
            // 8 * c.
            Yuv420BlockToBgrx(y0 + 2 * c, y0 + lumaStride + 2 * c, cu[c], cv[c], out0 + 8 * c,
                              out0 + targetStride + 8 * c, 2, 2, range);
        }
    }
}

// The last, unpaired pixel of an odd row and the rows of an odd last row pair take the nearest chroma
// sample that exists, so nothing past the chroma planes is read.
void Yuv420Bgr24OddPixel(const uint8_t* yRow, const uint8_t* uRow, const uint8_t* vRow, int width,
                         uint8_t* outRow) {
    if (!(width & 1)) return;
    // For width 5 there are two chroma samples, so pixel 4 takes sample 1. For width 1 the maximum
    // keeps the index at 0 instead of -1.
    const int chroma = std::max(width / 2 - 1, 0);
    ConvertYuvRowToBgr(outRow + 3 * (width - 1), yRow + width - 1, uRow + chroma, vRow + chroma, 1, false,
                       true);
}

const uint8_t* Yuv420ChromaRow(const uint8_t* plane, int row, int height, int lumaStride) {
    // For height 5 the last chroma row is 1, so luma row 4 uses row 1 and not row 2. A height of 1
    // gives row 0.
    const int lastChromaRow = std::max(height / 2 - 1, 0);
    return plane + ptrdiff_t(std::min(row / 2, lastChromaRow)) * (lumaStride / 2);
}

void Yuv420ToBgr24Portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                           uint8_t* target, int targetStride, int lumaStride) {
    for (int r = 0; r < height; ++r) {
        const uint8_t* yRow = y + ptrdiff_t(r) * lumaStride;
        const uint8_t* uRow = Yuv420ChromaRow(u, r, height, lumaStride);
        const uint8_t* vRow = Yuv420ChromaRow(v, r, height, lumaStride);
        uint8_t* outRow = target + ptrdiff_t(r) * targetStride;
        // Only the even part of the row goes through the pairwise converter, which keeps its
        // chroma pointers within width / 2 samples. The leftover pixel of an odd width is then
        // added separately.
        ConvertYuvRowToBgr(outRow, yRow, uRow, vRow, width & ~1, false, false);
        Yuv420Bgr24OddPixel(yRow, uRow, vRow, width, outRow);
    }
}

// Row r becomes the rounded-up mean of source rows r - 1 and r, and row 0 that of rows 0 and 1, so
// the first two output rows are equal. A single row is averaged with itself and stays unchanged.
// Target must not be the source buffer, because row r - 1 is read again after its output has been
// written.
void BlendAdjacentRowsPortable(uint8_t* target, const uint8_t* source, int width, int height, int stride) {
    for (int r = 0; r < height; ++r) {
        const uint8_t* above = source + ptrdiff_t(r == 0 ? 0 : r - 1) * stride;
        const uint8_t* below = source + ptrdiff_t(r == 0 ? std::min(1, height - 1) : r) * stride;
        uint8_t* out = target + ptrdiff_t(r) * stride;
        for (int i = 0; i < width; ++i)
            out[i] = uint8_t((above[i] + below[i] + 1) >> 1);
    }
}

void PackYuvRowToYuy2Portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, uint8_t* out) {
    for (int first = 0; first < width; first += 2, out += 4) {
        // An odd last pixel is paired with itself, so width 3 yields two quadruples (8 bytes), the
        // second with y[2] in both luma places.
        const int second = std::min(first + 1, width - 1);
        out[0] = y[first];
        // Takes full-width chroma and averages each pair rounding down, so 10 and 11 give 10.
        out[1] = uint8_t((u[first] + u[second]) >> 1);
        out[2] = y[second];
        out[3] = uint8_t((v[first] + v[second]) >> 1);
    }
}

void DoubleChromaRowsPortable(const uint8_t* u, const uint8_t* v, uint8_t* uOut, uint8_t* vOut, int width) {
    // An odd width is rounded up, so width 5 reads 3 samples and writes 6 bytes per plane. The
    // output buffers need room for that extra byte.
    for (int i = 0; i < (width + 1) / 2; ++i) {
        uOut[2 * i] = uOut[2 * i + 1] = u[i];
        vOut[2 * i] = vOut[2 * i + 1] = v[i];
    }
}

}  // namespace yuvkernels

using namespace yuvkernels;

// A namespace-scope const has internal linkage by default; the extern declarations in the included
// header are what make these tables visible to other source files.
const YuvPlanesToRgbKernel g_yuv444ToBgrx32[3] = {Yuv444ToBgrx32Portable, Yuv444ToBgrx32Sse2,
                                                  Yuv444ToBgrx32Mmx};
// Slot 2 repeats the portable form, so a caller can index this table by level without testing for
// an empty entry.
const YuvPlanesToRgbKernel g_yuv444ToBgr24[3] = {Yuv444ToBgr24Portable, Yuv444ToBgr24Sse2,
                                                 Yuv444ToBgr24Portable};
const Yuv420ToBgrx32Kernel g_yuv420ToBgrx32[3] = {Yuv420ToBgrx32Portable, Yuv420ToBgrx32Sse2,
                                                  Yuv420ToBgrx32Mmx};
const YuvPlanesToRgbKernel g_yuv420ToBgr24[3] = {Yuv420ToBgr24Portable, Yuv420ToBgr24Sse2,
                                                 Yuv420ToBgr24Portable};
const BlendAdjacentRowsKernel g_blendAdjacentRows[3] = {BlendAdjacentRowsPortable, BlendAdjacentRowsMmx,
                                                        BlendAdjacentRowsMmx};
const PackYuvRowToYuy2Kernel g_packYuvRowToYuy2[3] = {PackYuvRowToYuy2Portable, PackYuvRowToYuy2Sse2,
                                                      PackYuvRowToYuy2Mmx};
const DoubleChromaRowsKernel g_doubleChromaRows[3] = {DoubleChromaRowsPortable, DoubleChromaRowsSse2,
                                                      DoubleChromaRowsMmx};
// Unlike the tables above, this one and the next contain null entries, so the chosen entry must be
// tested before it is called.
const YuvRowToRgbKernel g_convertYuvRowToBgrx32[3] = {nullptr, ConvertYuvRowToBgrx32Sse2,
                                                      ConvertYuvRowToBgrx32Mmx};
const YuvRowToRgbKernel g_convertYuvRowToBgr24[3] = {nullptr, ConvertYuvRowToBgr24Sse2, nullptr};
