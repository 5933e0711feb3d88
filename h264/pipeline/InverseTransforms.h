// Inverse transforms: dequantised coefficient blocks (column by column, element (x, y) at 4x + y or 8x + y)
// become residuals that are added to the prediction already in the picture, clipped to 0..255; each kernel
// clears the coefficients it consumed so the macroblock's coefficient store is zero for the next one.
#pragma once

#include <cstdint>

using HadamardKernel = void (*)(int16_t* block);
using TransformAddKernel = void (*)(uint8_t* dst, int32_t stride, int16_t* block);
// Two coded 4x4 blocks side by side: `left` adds at dst, `right` at dst + 4, as two 4x4 calls would.
using TransformAddPairKernel = void (*)(uint8_t* dst, int32_t stride, int16_t* left, int16_t* right);

// The 16 luma DC values of an Intra 16x16 macroblock, in place: read column by column, written row by row
// (the DC of the block at block column bx, block row by lands at 4 by + bx). No scaling.
void InverseHadamard4x4LumaDcPlain(int16_t* block);
void InverseTransformAdd4x4Plain(uint8_t* dst, int32_t stride, int16_t* block);
void InverseTransformAdd4x4PairPlain(uint8_t* dst, int32_t stride, int16_t* left, int16_t* right);
// The block starts on a 16-byte boundary.
void InverseTransformAdd8x8Plain(uint8_t* dst, int32_t stride, int16_t* block);
// The same transforms without the prediction: the residual (h + 32) >> 6 itself, unclipped, written as rows
// of `stride` values (for a consumer that adds the prediction elsewhere).
void InverseTransformResidual4x4Plain(int16_t* dst, int32_t stride, int16_t* block);
void InverseTransformResidual8x8Plain(int16_t* dst, int32_t stride, int16_t* block);
// A block whose only non-zero coefficient is element 0: adds (block[0] + 32) >> 6 and clears element 0 only.
void DcOnlyAdd4x4Plain(uint8_t* dst, int32_t stride, int16_t* block);

#if defined(__SSE2__)
#define VISTRELLE_H264_SSE2 1
// Vector forms: the same results as the plain forms for every input.
void InverseHadamard4x4LumaDcSse2(int16_t* block);
void InverseTransformAdd4x4Sse2(uint8_t* dst, int32_t stride, int16_t* block);
// Both blocks in the two halves of each register, one row of eight samples per step.
void InverseTransformAdd4x4PairSse2(uint8_t* dst, int32_t stride, int16_t* left, int16_t* right);
void InverseTransformAdd8x8Sse2(uint8_t* dst, int32_t stride, int16_t* block);
void DcOnlyAdd4x4Sse2(uint8_t* dst, int32_t stride, int16_t* block);
#endif
