// AVX2 forms of the weighted prediction of 16-wide and 8-wide blocks: a whole row of 16, or two rows of 8,
// per step in sixteen 16-bit lanes. The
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

__m128i Pack16(__m256i words) {
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

void Store16(uint8_t* p, __m256i words) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Pack16(words));
}

// Rows 0 and 1 of an 8-wide block: row 0 in the low eight lanes.
__m256i LoadTwoRows(const uint8_t* p, int32_t stride) {
    const __m128i rows =
        _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                                      reinterpret_cast<const double*>(p + stride)));
    return _mm256_cvtepu8_epi16(rows);
}

void StoreTwoRows(uint8_t* p, int32_t stride, __m256i words) {
    const __m128i rows = Pack16(words);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), rows);
    _mm_storeh_pd(reinterpret_cast<double*>(p + stride), _mm_castsi128_pd(rows));
}

// A block of 16-bit lanes, sixteen per step: one row of 16 samples or two rows of 8.
template <int width>
struct Steps {
    static_assert(width == 16 || width == 8);
    static constexpr int kRows = 16 / width;  // rows per step; an 8-wide block has an even number of rows
    static __m256i Load(const uint8_t* p, int32_t stride) {
        if constexpr (width == 16)
            return Load16(p);
        else
            return LoadTwoRows(p, stride);
    }
    static void Store(uint8_t* p, int32_t stride, __m256i words) {
        if constexpr (width == 16)
            Store16(p, words);
        else
            StoreTwoRows(p, stride, words);
    }
};

template <int width>
void WeightUniAvx2(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                   int32_t offset, int32_t rows) {
    using S = Steps<width>;
    const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(weight));
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>(rounding));
    const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(offset));
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (int y = 0; y < rows; y += S::kRows, dst += S::kRows * stride) {
        const __m256i scaled =
            _mm256_sra_epi16(_mm256_add_epi16(_mm256_mullo_epi16(S::Load(dst, stride), w), r), count);
        S::Store(dst, stride, _mm256_adds_epi16(scaled, o));
    }
}

template <int width>
void WeightBiAvx2(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                  int32_t w1, int32_t logWD, int32_t offset, int32_t rows) {
    using S = Steps<width>;
    const __m256i weights = _mm256_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(w1) << 16) | (static_cast<uint32_t>(w0) & 0xffffu)));
    const __m256i rounding = _mm256_set1_epi32(1 << logWD);
    const __m128i count = _mm_cvtsi32_si128(logWD + 1);
    const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(offset));
    for (int y = 0; y < rows; y += S::kRows, dst += S::kRows * dstStride, second += S::kRows * secondStride) {
        const __m256i a = S::Load(dst, dstStride), b = S::Load(second, secondStride);
        const __m256i lo = _mm256_sra_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), rounding), count);
        const __m256i hi = _mm256_sra_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), rounding), count);
        S::Store(dst, dstStride, _mm256_adds_epi16(_mm256_packs_epi32(lo, hi), o));
    }
}

}  // namespace

void WeightUni16Avx2(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                     int32_t offset, int32_t rows) {
    WeightUniAvx2<16>(dst, stride, weight, rounding, shift, offset, rows);
}

void WeightBi16Avx2(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                    int32_t w1, int32_t logWD, int32_t offset, int32_t rows) {
    WeightBiAvx2<16>(dst, dstStride, second, secondStride, w0, w1, logWD, offset, rows);
}

void WeightUni8Avx2(uint8_t* dst, int32_t stride, int32_t weight, int32_t rounding, int32_t shift,
                    int32_t offset, int32_t rows) {
    WeightUniAvx2<8>(dst, stride, weight, rounding, shift, offset, rows);
}

void WeightBi8Avx2(uint8_t* dst, int32_t dstStride, const uint8_t* second, int32_t secondStride, int32_t w0,
                   int32_t w1, int32_t logWD, int32_t offset, int32_t rows) {
    WeightBiAvx2<8>(dst, dstStride, second, secondStride, w0, w1, logWD, offset, rows);
}

#endif
