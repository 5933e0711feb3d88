// Weighted sample prediction (8.4.2.3) of one block in place, with one prediction or two.
#pragma once

#include <cstdint>

// Each sample s becomes Clip1(((w s + rounding) >> shift) + offset), in 32-bit arithmetic (rounding 0 and
// shift 0 for logWD 0).
using WeightUniKernel = void (*)(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding,
                                 int32_t shift, int32_t offset, int32_t rows);
// dst holds the list-0 prediction; each sample becomes
// Clip1(((w0 dst + w1 second + 2^logWD) >> (logWD + 1)) + offset), the sum formed exactly.
using WeightBiKernel = void (*)(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride,
                                int32_t w0, int32_t w1, int32_t logWD, int32_t offset, int32_t rows);

// Widths 16, 8, 4 and, for the chroma of 4-wide partitions, 2.
template <int width>
void WeightUniPlain(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                    int32_t offset, int32_t rows);
template <int width>
void WeightBiPlain(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                   int32_t w1, int32_t logWD, int32_t offset, int32_t rows);

#if defined(__SSE2__)
// Widths 16, 8 and 4.
template <int width>
void WeightUniSse2(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                   int32_t offset, int32_t rows);
template <int width>
void WeightBiSse2(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                  int32_t w1, int32_t logWD, int32_t offset, int32_t rows);
#endif
