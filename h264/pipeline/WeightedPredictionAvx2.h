// The AVX2 forms of the weighted prediction of 16-wide and 8-wide blocks (WeightedPredictionAvx2.cpp), with
// the signatures of WeightedPrediction.h: the same results as the plain forms for every input. Only
// declarations: the file that defines them is compiled for AVX2, and the kernel table calls them only where
// the processor has it.
#pragma once

#include <cstdint>

#include "h264/pipeline/Avx2Build.h"

#if defined(VISTRELLE_H264_AVX2)
void WeightUni16Avx2(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                     int32_t offset, int32_t rows);
void WeightBi16Avx2(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                    int32_t w1, int32_t logWD, int32_t offset, int32_t rows);
// Blocks of an even number of rows.
void WeightUni8Avx2(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                    int32_t offset, int32_t rows);
void WeightBi8Avx2(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                   int32_t w1, int32_t logWD, int32_t offset, int32_t rows);
#endif
