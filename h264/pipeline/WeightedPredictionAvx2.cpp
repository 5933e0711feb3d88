// AVX2 forms of the weighted prediction of 16-wide blocks: a whole row per step in sixteen 16-bit lanes. The
// one-list weighting stays in 16-bit lanes as in the SSE2 form; the two-list sum is formed in 32-bit lanes,
// whose unpacks and pack work within each 128-bit half, so the samples come back in their order. This file
// alone is compiled for AVX2 (see h264/CMakeLists.txt) and includes no header with inline functions of
// external linkage.
#include "h264/pipeline/WeightedPredictionAvx2.h"

#if defined(VISTRELLE_H264_AVX2)
#include <immintrin.h>

namespace {

__m256i Load16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

void Store16(uint8_t* p, __m256i words) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
}

}  // namespace

void WeightUni16Avx2(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                     int32_t offset, int32_t rows) {
    const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(weight));
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>(rounding));
    const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(offset));
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (int y = 0; y < rows; ++y, dst += stride) {
        const __m256i scaled =
            _mm256_sra_epi16(_mm256_add_epi16(_mm256_mullo_epi16(Load16(dst), w), r), count);
        Store16(dst, _mm256_adds_epi16(scaled, o));
    }
}

void WeightBi16Avx2(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                    int32_t w1, int32_t logWD, int32_t offset, int32_t rows) {
    const __m256i weights = _mm256_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(w1) << 16) | (static_cast<uint32_t>(w0) & 0xffffu)));
    const __m256i rounding = _mm256_set1_epi32(1 << logWD);
    const __m128i count = _mm_cvtsi32_si128(logWD + 1);
    const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(offset));
    for (int y = 0; y < rows; ++y, dst += dstStride, second += secondStride) {
        const __m256i a = Load16(dst), b = Load16(second);
        const __m256i lo = _mm256_sra_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), rounding), count);
        const __m256i hi = _mm256_sra_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), rounding), count);
        Store16(dst, _mm256_adds_epi16(_mm256_packs_epi32(lo, hi), o));
    }
}

#endif
