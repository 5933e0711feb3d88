// YUY2 kernels: frame packer (portable, SSE2, MMX-class), RGB <-> YUY2 rows and the 8-bit bilinear resampler.
#include "media/image/kernels/Yuy2Kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

#include "core/services/CpuLevel.h"
#include "media/image/kernels/PixelMath.h"

namespace yuy2kernels {
namespace {

// Pixels [first, width) of one luma row with their chroma row; exactly 2 x (width - first) bytes.
void PackRowTail(const uint8_t* y, const uint8_t* u, const uint8_t* v, int first, int width, uint8_t* out) {
    // The start must be even so that x / 2 names the chroma of a whole pair. For width 5 the last
    // pass writes only Y4 and U2, and V2 is dropped.
    for (int x = first; x < width; x += 2) {
        uint8_t* pair = out + 2 * x;
        pair[0] = y[x];
        pair[1] = u[x / 2];
        if (x + 1 < width) {
            pair[2] = y[x + 1];
            pair[3] = v[x / 2];
        }
    }
}

// Rows are packed in passes of two sharing one chroma row; an odd last row is packed alone.
template <typename RowPacker>
void PackFrame(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, uint8_t* dest,
               int destPitch, int yPitch, RowPacker packRows) {
    const int chromaPitch = yPitch / 2;
    // The chroma planes have half the luma pitch and need (height + 1) / 2 rows: a height of 5
    // uses chroma rows 0, 1 and 2, the last with rows = 1. The callback must not touch a second
    // row in that case.
    for (int row = 0; row < height; row += 2) {
        const uint8_t* cu = u + ptrdiff_t(row / 2) * chromaPitch;
        const uint8_t* cv = v + ptrdiff_t(row / 2) * chromaPitch;
        const int rows = std::min(2, height - row);
        packRows(y + ptrdiff_t(row) * yPitch, yPitch, cu, cv, rows, dest + ptrdiff_t(row) * destPitch);
    }
}

inline void Store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace

void PackYuv420FrameToYuy2Portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                                   int height, uint8_t* dest, int destPitch, int yPitch) {
    // The lambda keeps width and destPitch by reference, which is sound because PackFrame calls it
    // before returning.
    PackFrame(
        y, u, v, width, height, dest, destPitch, yPitch,
        [&](const uint8_t* luma, int pitch, const uint8_t* cu, const uint8_t* cv, int rows, uint8_t* out) {
            for (int r = 0; r < rows; ++r)
                PackRowTail(luma + ptrdiff_t(r) * pitch, cu, cv, 0, width, out + ptrdiff_t(r) * destPitch);
        });
}

void PackYuv420FrameToYuy2Mmx(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                              uint8_t* dest, int destPitch, int yPitch) {
    // Steps are 8 pixels, but the SIMD part ends at a multiple of 16. For width 24 the loop does
    // 16 pixels and PackRowTail the other 8.
    const int simd = width & ~15;
    PackFrame(
        y, u, v, width, height, dest, destPitch, yPitch,
        [&](const uint8_t* luma, int pitch, const uint8_t* cu, const uint8_t* cv, int rows, uint8_t* out) {
            for (int x = 0; x < simd; x += 8) {
                // Four U and four V bytes become U, V pairs. Interleaving these with eight luma
                // bytes gives sixteen output bytes, and both rows reuse the same chroma.
                const __m128i chroma = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(LoadU32(cu + x / 2))),
                                                         _mm_cvtsi32_si128(int(LoadU32(cv + x / 2))));
                for (int r = 0; r < rows; ++r) {
                    const __m128i l =
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + ptrdiff_t(r) * pitch + x));
                    Store16(out + ptrdiff_t(r) * destPitch + 2 * x, _mm_unpacklo_epi8(l, chroma));
                }
            }
            for (int r = 0; r < rows; ++r)
                PackRowTail(luma + ptrdiff_t(r) * pitch, cu, cv, simd, width, out + ptrdiff_t(r) * destPitch);
        });
}

void PackYuv420FrameToYuy2Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                               uint8_t* dest, int destPitch, int yPitch) {
    // The fallback copies the same samples to the same places, so the pitch decides the speed and
    // not the result.
    if (yPitch % 16 != 0) {
        PackYuv420FrameToYuy2Mmx(y, u, v, width, height, dest, destPitch, yPitch);
        return;
    }
    const int simd = width & ~15;
    PackFrame(
        y, u, v, width, height, dest, destPitch, yPitch,
        [&](const uint8_t* luma, int pitch, const uint8_t* cu, const uint8_t* cv, int rows, uint8_t* out) {
            for (int x = 0; x < simd; x += 16) {
                const __m128i chroma =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cu + x / 2)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cv + x / 2)));
                for (int r = 0; r < rows; ++r) {
                    const __m128i l =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + ptrdiff_t(r) * pitch + x));
                    uint8_t* o = out + ptrdiff_t(r) * destPitch + 2 * x;
                    Store16(o, _mm_unpacklo_epi8(l, chroma));
                    Store16(o + 16, _mm_unpackhi_epi8(l, chroma));
                }
            }
            for (int r = 0; r < rows; ++r)
                PackRowTail(luma + ptrdiff_t(r) * pitch, cu, cv, simd, width, out + ptrdiff_t(r) * destPitch);
        });
}

void RgbRowToYuy2Portable(const uint8_t* rgb, int bytesPerPixel, int width, uint8_t* out) {
    // Each pass writes four bytes even for a lone last pixel, so out must hold 4 x ((width + 1) /
    // 2) bytes.
    for (int x = 0; x < width; x += 2, out += 4) {
        const uint8_t* p0 = rgb + ptrdiff_t(x) * bytesPerPixel;
        // An odd last pixel pairs with itself.
        const uint8_t* p1 = x + 1 < width ? p0 + bytesPerPixel : p0;
        const double b0 = p0[0], g0 = p0[1], r0 = p0[2];
        // The cast truncates, with no rounding term: white gives 218.9999 + 16 and is stored as
        // 234. Both chroma bytes come from the first pixel of the pair alone.
        out[0] = uint8_t(int(0.256788 * r0 + 0.504129 * g0 + 0.097906 * b0 + 16));
        out[1] = uint8_t(int(0.439216 * b0 - 0.148223 * r0 - 0.290993 * g0 + 128));
        out[2] = uint8_t(int(0.256788 * p1[2] + 0.504129 * p1[1] + 0.097906 * p1[0] + 16));
        out[3] = uint8_t(int(0.439216 * r0 - 0.367788 * g0 - 0.071427 * b0 + 128));
    }
}

void RgbRowToYuy2Fixed(const uint8_t* rgb, int bytesPerPixel, int width, uint8_t* out) {
    // 540672 is 16.5 x 32768, the offset of 16 plus one half for rounding. White gives 7716627 >>
    // 15 = 235, against 234 in the portable form, so the two are not byte-identical.
    auto luma = [](const uint8_t* p) { return (8414 * p[2] + 16519 * p[1] + 3208 * p[0] + 540672) >> 15; };
    for (int x = 0; x < width; x += 2, out += 4) {
        const uint8_t* p0 = rgb + ptrdiff_t(x) * bytesPerPixel;
        // An odd last pixel pairs with itself.
        const uint8_t* p1 = x + 1 < width ? p0 + bytesPerPixel : p0;
        const int y0 = luma(p0);
        const int y1 = luma(p1);
        // Removes the offset of 16 from both lumas and stretches their sum by 19077 / 16384, so it
        // can be subtracted from the full-range blue and red sums. Chroma is thus an average over
        // the pair.
        const int l = (y0 + y1 - 32) * 19077;
        const int du = int16_t(((p0[0] + p1[0]) * 16384 - l) >> 9);
        const int dv = int16_t(((p0[2] + p1[2]) * 16384 - l) >> 9);
        out[0] = uint8_t(y0);
        // 8421376 is 128.5 x 65536, the chroma centre plus rounding. Two pure blue pixels have
        // luma 41, so du = 14457 and U = (7329699 + 8421376) >> 16 = 240.
        out[1] = uint8_t((du * 507 + 8421376) >> 16);
        out[2] = uint8_t(y1);
        out[3] = uint8_t((dv * 642 + 8421376) >> 16);
    }
}

// Decodes from pair firstPair onwards, so a caller that has already done the earlier pairs can use
// it for the rest of a row. The source must hold whole pairs of four bytes, since V is read even
// for a lone last pixel.
void Yuy2PairsToRgb(const uint8_t* yuy2, int width, uint8_t* out, int bytesPerPixel, int firstPair) {
    const int pairs = (width + 1) / 2;
    auto put = [&](uint8_t* px, int c, int red, int green, int blue) {
        px[0] = ClampByte((c + blue) >> 14);
        px[1] = ClampByte((c + green) >> 14);
        px[2] = ClampByte((c + red) >> 14);
        if (bytesPerPixel == 4) px[3] = 0;
    };
    for (int k = firstPair; k < pairs; ++k) {
        const uint8_t* q = yuy2 + 4 * k;
        const int u = q[1] - 128;
        const int v = q[3] - 128;
        // Colours are in 14-bit fixed point and the 8192 rounds to nearest. Luma 235 with neutral
        // chroma gives 4186055 >> 14 = 255, and ClampByte handles sums outside the byte range.
        put(out + ptrdiff_t(2 * k) * bytesPerPixel, (q[0] - 16) * 19077 + 8192, 26150 * v,
            -6418 * u - 13320 * v, 33050 * u);
        if (2 * k + 1 >= width) break;
        // The second pixel lies between two chroma samples and takes their average. The next pair
        // must be complete: with width 5, pixel 3 keeps its own chroma and does not use that of
        // the half pair.
        const bool hasNext = k + 1 < width / 2;
        const int uSum = hasNext ? q[1] + q[5] - 256 : 2 * u;
        const int vSum = hasNext ? q[3] + q[7] - 256 : 2 * v;
        // The factors are half those of the first pixel because uSum and vSum add two centred
        // samples, or one sample twice at the end of the row.
        put(out + ptrdiff_t(2 * k + 1) * bytesPerPixel, (q[2] - 16) * 19077 + 8192, 13075 * vSum,
            -3209 * uSum - 6660 * vSum, 16525 * uSum);
    }
}

void Yuy2RowToRgbPortable(const uint8_t* yuy2, int width, uint8_t* out, int bytesPerPixel) {
    Yuy2PairsToRgb(yuy2, width, out, bytesPerPixel, 0);
}

}  // namespace yuy2kernels

using namespace yuy2kernels;

// The tables are indexed by SIMD level in the order portable, SSE2, MMX-class, and that order must
// match in all of them.
const PackYuv420FrameToYuy2Kernel g_packYuv420FrameToYuy2[3] = {
    PackYuv420FrameToYuy2Portable, PackYuv420FrameToYuy2Sse2, PackYuv420FrameToYuy2Mmx};
// Both SIMD levels use the fixed-point form, so output can differ slightly between level 0 and the
// others.
const RgbRowToYuy2Kernel g_rgbRowToYuy2[3] = {RgbRowToYuy2Portable, RgbRowToYuy2Fixed, RgbRowToYuy2Fixed};

const Yuy2RowToRgbKernel g_yuy2RowToRgb[3] = {Yuy2RowToRgbPortable, Yuy2RowToRgbSse2, Yuy2RowToRgbPortable};

void ConvertYuy2RowToRgb(const uint8_t* yuy2, int width, uint8_t* out, int bytesPerPixel) {
    // The level is used as an index without a check, so it must lie between 0 and 2.
    g_yuy2RowToRgb[CachedCpuSimdLevel()](yuy2, width, out, bytesPerPixel);
}

void ResampleGrey8Bilinear(int destStride, uint8_t* dest, int destWidth, int destHeight,
                           const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride) {
    // An empty source or destination leaves dest untouched, and the code below may rely on at
    // least one pixel on each axis.
    if (destWidth < 1 || destHeight < 1 || sourceWidth < 1 || sourceHeight < 1) return;
    // Position of destination index i on a source axis: integer part and 14-bit fraction. A destination one
    // pixel long maps onto the first source pixel.
    auto position = [](int i, int sourceLength, int destLength, int& whole, int& fraction) {
        if (destLength < 2) {
            whole = 0;
            fraction = 0;
            return;
        }
        // Ends map to ends: with 4 source and 7 destination pixels, index 3 gives 9 / 6 = 1,
        // remainder 3, fraction 8192, halfway between pixels 1 and 2. The product is 64-bit
        // because two large lengths can exceed 32 bits.
        const int64_t scaled = int64_t(i) * (sourceLength - 1);
        whole = int(scaled / (destLength - 1));
        const int64_t remainder = scaled % (destLength - 1);
        fraction = int(((remainder << 16) / (destLength - 1)) >> 2);
    };
    for (int row = 0; row < destHeight; ++row) {
        int sy, fy;
        position(row, sourceHeight, destHeight, sy, fy);
        const uint8_t* top = source + ptrdiff_t(sy) * sourceStride;
        // The last row has fraction 0, yet its lower neighbour is still read, so the index is held
        // at the last source row. The column index is held likewise.
        const uint8_t* bottom = source + ptrdiff_t(std::min(sy + 1, sourceHeight - 1)) * sourceStride;
        uint8_t* out = dest + ptrdiff_t(row) * destStride;
        for (int col = 0; col < destWidth; ++col) {
            int sx, fx;
            position(col, sourceWidth, destWidth, sx, fx);
            const int sx1 = std::min(sx + 1, sourceWidth - 1);
            // Each weight is floored, so the four can add up to as little as 16381 and not 16384.
            // The rounding term below absorbs that: at 255 the loss is at most 765, far under
            // 8192, so flat areas keep their value.
            const int w00 = ((16384 - fx) * (16384 - fy)) >> 14;
            const int w01 = (fx * (16384 - fy)) >> 14;
            const int w10 = ((16384 - fx) * fy) >> 14;
            const int w11 = (fx * fy) >> 14;
            const int sum = top[sx] * w00 + top[sx1] * w01 + bottom[sx] * w10 + bottom[sx1] * w11;
            out[col] = ClampByte((sum + 8192) >> 14);
        }
    }
}
