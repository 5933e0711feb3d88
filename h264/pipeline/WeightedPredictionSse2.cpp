// SSE2 forms of weighted prediction, eight samples per step (four for 4-wide blocks). One-list weighting
// stays in 16-bit lanes
// (|w s| + rounding <= 128 x 255 + 64); the two-list sum is formed in 32-bit lanes, as it can exceed 16 bits.
#include "h264/pipeline/WeightedPrediction.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

namespace {

// Weights predicted blocks in place: dst holds a prediction on entry and the weighted samples on
// return, and the two-list form blends in a second block. Each row is walked in steps that widen
// bytes to 16-bit lanes, multiply, round, shift, add the offset and narrow again. The final
// unsigned pack in the store is what clips to 0..255, so the arithmetic before it may go negative
// or above 255.
__m128i Load8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

void Store8(uint8_t* p, __m128i words) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

// The step of a row: eight samples, or four in the low lanes for 4-wide blocks (the high lanes are unused).
template <int width>
__m128i LoadStep(const uint8_t* p) {
    if constexpr (width >= 8) {
        return Load8(p);
    } else {
        // Exactly four bytes are read, through memcpy because p need not be aligned for an
        // int32_t.
        int32_t four;
        std::memcpy(&four, p, sizeof four);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
    }
}

template <int width>
void StoreStep(uint8_t* p, __m128i words) {
    if constexpr (width >= 8) {
        Store8(p, words);
    } else {
        // Four bytes are written and no more, so the pixels to the right of a 4-wide block keep
        // their values.
        const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(p, &four, sizeof four);
    }
}

constexpr int StepOf(int width) {
    return width < 8 ? width : 8;
}

}  // namespace

// For a sample of 100 with weight 40, rounding 16, shift 5 and offset 3: (4000 + 16) >> 5 = 125,
// then 128. The shift is arithmetic because a negative weight gives negative products.
template <int width>
void WeightUniSse2(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                   int32_t offset, int32_t rows) {
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>(rounding));
    const __m128i o = _mm_set1_epi16(static_cast<int16_t>(offset));
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (int y = 0; y < rows; ++y, dst += stride)
        for (int x = 0; x < width; x += StepOf(width)) {
            const __m128i scaled =
                _mm_sra_epi16(_mm_add_epi16(_mm_mullo_epi16(LoadStep<width>(dst + x), w), r), count);
            StoreStep<width>(dst + x, _mm_adds_epi16(scaled, o));
        }
}

template <int width>
void WeightBiSse2(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                  int32_t w1, int32_t logWD, int32_t offset, int32_t rows) {
    // Each 32-bit lane holds w0 low and w1 high, matching the a, b order of the interleaved
    // samples, so madd yields a * w0 + b * w1. The mask matters for a negative w0, whose sign bits
    // would otherwise overwrite w1.
    const __m128i weights = _mm_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(w1) << 16) | (static_cast<uint32_t>(w0) & 0xffffu)));
    // Half of the divisor 2^(logWD + 1). With both weights 32, logWD 5 and samples 100 and 50:
    // (4800 + 32) >> 6 = 75.
    const __m128i rounding = _mm_set1_epi32(1 << logWD);
    const __m128i count = _mm_cvtsi32_si128(logWD + 1);
    const __m128i o = _mm_set1_epi16(static_cast<int16_t>(offset));
    for (int y = 0; y < rows; ++y, dst += dstStride, second += secondStride)
        for (int x = 0; x < width; x += StepOf(width)) {
            const __m128i a = LoadStep<width>(dst + x), b = LoadStep<width>(second + x);
            const __m128i lo = _mm_sra_epi32(
                _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), rounding), count);
            const __m128i hi = _mm_sra_epi32(
                _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), rounding), count);
            StoreStep<width>(dst + x, _mm_adds_epi16(_mm_packs_epi32(lo, hi), o));
        }
}

// The templates are defined in this source file, so callers elsewhere can link just the widths
// instantiated here.
template void WeightUniSse2<16>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void WeightUniSse2<8>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void WeightUniSse2<4>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void WeightBiSse2<16>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t);
template void WeightBiSse2<8>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t);

template void WeightBiSse2<4>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t);

#endif
