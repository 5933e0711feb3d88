/*
 * Portable scalar forms of weighted prediction, which overwrite the block in `dst` row by row. The
 * one-list form scales and offsets the samples already there; the two-list form blends them with a
 * second block. Strides are in samples, and zero rows leaves the block untouched.
 */
#include "h264/pipeline/PixelArithmetic.h"
#include "h264/pipeline/WeightedPrediction.h"

template <int width>
void WeightUniPlain(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                    int32_t offset, int32_t rows) {
    // With weight 3, rounding 2, shift 2 and offset 5, a sample of 100 gives 302 >> 2 = 75, then
    // 80. The offset is added after the shift, so it is not scaled, and clipping comes last
    // because negative weights or offsets can leave 0..255.
    for (int y = 0; y < rows; ++y, dst += stride)
        for (int x = 0; x < width; ++x)
            dst[x] = Clip1(((weight * dst[x] + rounding) >> shift) + offset);
}

template <int width>
void WeightBiPlain(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                   int32_t w1, int32_t logWD, int32_t offset, int32_t rows) {
    // The extra bit of shift averages the two predictions, and 1 << logWD is half the divisor, so
    // it rounds to nearest. With logWD 5, both weights 32 and offset 0, samples 100 and 103 give
    // 6528 >> 6 = 102.
    for (int y = 0; y < rows; ++y, dst += dstStride, second += secondStride)
        for (int x = 0; x < width; ++x)
            dst[x] = Clip1(((w0 * dst[x] + w1 * second[x] + (1 << logWD)) >> (logWD + 1)) + offset);
}

// The template bodies are visible only here, so a width that other files call must be instantiated
// in this list or it will not link.
template void WeightUniPlain<16>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void WeightUniPlain<8>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void WeightUniPlain<4>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void WeightUniPlain<2>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void WeightBiPlain<16>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t);
template void WeightBiPlain<8>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t);
template void WeightBiPlain<4>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t);
template void WeightBiPlain<2>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t);
