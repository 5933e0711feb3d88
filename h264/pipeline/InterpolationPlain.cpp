/*
 * Builds H.264 inter prediction blocks with scalar arithmetic, one sample at a time. Luma
 * functions hand PlainOps to luma_mc::Predict as its row operations, while chroma functions go to
 * ChromaPlain, which weights four neighbouring samples of each plane itself. AverageBlockPlain
 * joins two finished blocks through PlainOps::Average. Nothing is kept between calls: results go
 * only to the caller's buffers.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "h264/pipeline/Interpolation.h"
#include "h264/pipeline/LumaInterpolationCases.h"
#include "h264/pipeline/PixelArithmetic.h"

namespace {

using luma_mc::kMaxWidth;

// The weights add up to 32, which is why one pass is undone by >> 5 and two passes by >> 10. Over
// bytes the result lies in -2550 .. 10710; 32 bits also hold a second pass over such sums.
int32_t Taps(int32_t e, int32_t f, int32_t g, int32_t h, int32_t i, int32_t j) {
    return e - 5 * f + 20 * g + 20 * h - 5 * i + j;
}

// Passed as a type, so member names and parameters must stay in step with Sse2Ops and Avx2Ops,
// which serve the same template.
struct PlainOps {
    template <int width>
    static void Copy(uint8_t* out, const uint8_t* src) {
        std::memcpy(out, src, width);
    }
    template <int width>
    static void HalfH(uint8_t* out, const uint8_t* s) {
        // Reads two samples left of the row and three right of it. The sum can leave the byte
        // range: with s[x] = s[x + 1] = 255 and the others 0 it gives (10200 + 16) >> 5 = 319,
        // hence Clip1.
        for (int x = 0; x < width; ++x)
            out[x] = Clip1((Taps(s[x - 2], s[x - 1], s[x], s[x + 1], s[x + 2], s[x + 3]) + 16) >> 5);
    }
    template <int width>
    static void HalfVRows(uint8_t* out, int32_t outStride, const uint8_t* s, int32_t st, int32_t rows) {
        // Needs two readable rows above the block and three below it.
        for (int y = 0; y < rows; ++y, out += outStride, s += st)
            for (int x = 0; x < width; ++x)
                out[x] = Clip1(
                    (Taps(s[x - 2 * st], s[x - st], s[x], s[x + st], s[x + 2 * st], s[x + 3 * st]) + 16) >>
                    5);
    }
    template <int width>
    static void HalfHRaw(int16_t* out, const uint8_t* s) {
        // Left unrounded and unclipped, so that Centre rounds only once, after both passes.
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<int16_t>(Taps(s[x - 2], s[x - 1], s[x], s[x + 1], s[x + 2], s[x + 3]));
    }
    template <int width>
    static void Centre(uint8_t* out, const int16_t* r) {
        // Rows of r lie kMaxWidth apart whatever the block width, and r is the row two above the
        // output row.
        constexpr int st = kMaxWidth;
        for (int x = 0; x < width; ++x)
            out[x] = Clip1(
                (Taps(r[x], r[x + st], r[x + 2 * st], r[x + 3 * st], r[x + 4 * st], r[x + 5 * st]) + 512) >>
                10);
    }
    template <int width>
    static void Average(uint8_t* out, const uint8_t* a, const uint8_t* b) {
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
    }
};

template <int width>
void ChromaPlain(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                 const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                 int32_t average) {
    // The weights add up to 64. For xFrac 2 and yFrac 4 they are 24, 8, 24, 8; samples 10, 20, 30,
    // 40 give (1440 + 32) >> 6 = 23.
    const int32_t a = (8 - xFrac) * (8 - yFrac), b = xFrac * (8 - yFrac), c = (8 - xFrac) * yFrac,
                  d = xFrac * yFrac;
    for (const auto& [dst, src] : {std::pair{dstCb, srcCb}, std::pair{dstCr, srcCr}}) {
        for (int y = 0; y < rows; ++y) {
            const uint8_t* s = src + y * srcStride;
            uint8_t* out = dst + y * dstStride;
            for (int x = 0; x < width; ++x) {
                // All four samples are read even where a weight is 0, so the column right of the
                // block and the row below it must be readable.
                const int32_t value =
                    (a * s[x] + b * s[x + 1] + c * s[x + srcStride] + d * s[x + srcStride + 1] + 32) >> 6;
                // No clip is needed, since the weights are not negative and add up to 64. When
                // averaging, out[x] must already hold the other prediction.
                out[x] = static_cast<uint8_t>(average ? (out[x] + value + 1) >> 1 : value);
            }
        }
    }
}

}  // namespace

void LumaMc16Plain(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                   int32_t xFrac, int32_t yFrac, int32_t average) {
    luma_mc::Predict<16, PlainOps>(dst, src, rows, dstStride, srcStride, xFrac, yFrac, average);
}

void LumaMc8Plain(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                  int32_t xFrac, int32_t yFrac, int32_t average) {
    luma_mc::Predict<8, PlainOps>(dst, src, rows, dstStride, srcStride, xFrac, yFrac, average);
}

void LumaMc4Plain(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                  int32_t xFrac, int32_t yFrac, int32_t average) {
    luma_mc::Predict<4, PlainOps>(dst, src, rows, dstStride, srcStride, xFrac, yFrac, average);
}

void ChromaMc8Plain(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                    const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                    int32_t average) {
    ChromaPlain<8>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, xFrac, yFrac, rows, average);
}

void ChromaMc4Plain(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                    const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                    int32_t average) {
    ChromaPlain<4>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, xFrac, yFrac, rows, average);
}

void ChromaMc2Plain(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                    const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                    int32_t average) {
    ChromaPlain<2>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, xFrac, yFrac, rows, average);
}

template <int width>
void AverageBlockPlain(uint8_t* dst, int32_t dstStride, const uint8_t* a, int32_t aStride, const uint8_t* b,
                       int32_t bStride, int32_t rows) {
    for (int y = 0; y < rows; ++y, dst += dstStride, a += aStride, b += bStride)
        PlainOps::Average<width>(dst, a, b);
}

// The template body is visible only here, so a further width needs its own instantiation.
template void AverageBlockPlain<16>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                    int32_t);
template void AverageBlockPlain<8>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                   int32_t);
template void AverageBlockPlain<4>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                   int32_t);
template void AverageBlockPlain<2>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                   int32_t);
