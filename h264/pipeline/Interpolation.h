// Sub-sample interpolation of one block from one reference plane: luma quarter samples with the 6-tap
// filter, chroma eighth samples bilinearly. The reference planes carry replicated borders, so a kernel reads
// around its origin without bounds tests; the caller clamps the origin once per block.
#pragma once

#include <algorithm>
#include <cstdint>

// src: the reference sample at the block's integer origin. Reads src columns -2 .. width + 2 and rows
// -2 .. rows + 2; rows is 4, 8 or 16. average 0 writes the prediction; otherwise dst = (dst + prediction + 1)
// >> 1.
using LumaMcKernel = void (*)(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride,
                              int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t average);
// Both chroma components from their clamped origins (ChromaMcOrigin); reads columns 0 .. width and rows
// 0 .. rows.
using ChromaMcKernel = void (*)(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                                const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac,
                                int32_t rows, int32_t average);

void LumaMc16Plain(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                   int32_t xFrac, int32_t yFrac, int32_t average);
void LumaMc8Plain(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                  int32_t xFrac, int32_t yFrac, int32_t average);
void LumaMc4Plain(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                  int32_t xFrac, int32_t yFrac, int32_t average);
void ChromaMc8Plain(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                    const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                    int32_t average);
void ChromaMc4Plain(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                    const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                    int32_t average);
void ChromaMc2Plain(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                    const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                    int32_t average);

// The two-list average of whole-sample predictions read straight from both references: each of `rows` rows
// of `width` samples becomes (a + b + 1) >> 1, the same as predicting from a and then averaging b in. Widths
// 16, 8, 4 and 2, indexed like the weighting kernels; rows is even.
using AverageKernel = void (*)(uint8_t* dst, int32_t dstStride, const uint8_t* a, int32_t aStride,
                               const uint8_t* b, int32_t bStride, int32_t rows);
template <int width>
void AverageBlockPlain(uint8_t* dst, int32_t dstStride, const uint8_t* a, int32_t aStride, const uint8_t* b,
                       int32_t bStride, int32_t rows);

#if defined(__SSE2__)
// Widths 16, 8 and 4.
template <int width>
void AverageBlockSse2(uint8_t* dst, int32_t dstStride, const uint8_t* a, int32_t aStride, const uint8_t* b,
                      int32_t bStride, int32_t rows);
void LumaMc16Sse2(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                  int32_t xFrac, int32_t yFrac, int32_t average);
void LumaMc8Sse2(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                 int32_t xFrac, int32_t yFrac, int32_t average);
void ChromaMc8Sse2(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                   const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                   int32_t average);
void ChromaMc4Sse2(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                   const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                   int32_t average);
#endif

// The luma origin of a block from its position in quarter samples, clamped to -18 .. width + 1 and
// -18 .. heightLimit + 1 (heightLimit: the rows of the picture, or of one field for a field macroblock of an
// MBAFF frame); beyond these a 16-wide block reads only border samples equal to the edge.
struct McOrigin {
    int32_t x, y;          // integer sample position
    int32_t xFrac, yFrac;  // taken before clamping
};
inline McOrigin LumaMcOrigin(int32_t x4, int32_t y4, int32_t width, int32_t heightLimit) {
    return {std::clamp(x4 >> 2, -18, width + 1), std::clamp(y4 >> 2, -18, heightLimit + 1), x4 & 3, y4 & 3};
}
// The chroma origin from eighth samples: -8 when a coordinate lies below -64, else at most width - 1
// (heightLimit - 1 vertically); the fractions stay as they are.
inline McOrigin ChromaMcOrigin(int32_t x8, int32_t y8, int32_t chromaWidth, int32_t heightLimit) {
    const int32_t x = x8 < -64 ? -8 : std::min(x8 >> 3, chromaWidth - 1);
    const int32_t y = y8 < -64 ? -8 : std::min(y8 >> 3, heightLimit - 1);
    return {x, y, x8 & 7, y8 & 7};
}
