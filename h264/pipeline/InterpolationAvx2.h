// The AVX2 forms of the interpolation kernels (InterpolationAvx2.cpp), with the signatures of
// Interpolation.h: the same results as the plain forms for every input. Only declarations: the file that
// defines them is compiled for AVX2, and the kernel table calls them only where the processor has it.
#pragma once

#include <cstdint>

#include "h264/pipeline/Avx2Build.h"

#if defined(VISTRELLE_H264_AVX2)
void LumaMc16Avx2(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                  int32_t xFrac, int32_t yFrac, int32_t average);
void LumaMc8Avx2(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                 int32_t xFrac, int32_t yFrac, int32_t average);
void ChromaMc8Avx2(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                   const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                   int32_t average);
#endif
