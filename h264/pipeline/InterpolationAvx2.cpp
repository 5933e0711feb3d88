// AVX2 forms of the luma kernels of 16 and 8 samples and the chroma kernel of 8: a whole 16-sample luma row,
// or an 8-sample row of both chroma planes, per step in the sixteen 16-bit lanes of one register (an 8-sample
// luma row in eight); the centre taps in 32-bit lanes. This file alone is compiled for AVX2 (see
// h264/CMakeLists.txt), so it includes no header with inline functions shared with other files: a copy
// compiled here could stand in for theirs on a processor without AVX2. The table takes these forms only when
// the processor and the system offer AVX2.
#include "h264/pipeline/InterpolationAvx2.h"

#if defined(VISTRELLE_H264_AVX2)
#include <immintrin.h>

#include <type_traits>

#include "h264/pipeline/LumaInterpolationCases.h"

namespace {

using luma_mc::kMaxWidth;

__m256i Load16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__m128i Pack16(__m256i words) {
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

void Store16(uint8_t* p, __m256i words) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Pack16(words));
}

// e - 5f + 20g + 20h - 5i + j over the 16-bit lanes of a 128-bit or 256-bit register, wrapping as the
// vector adds and multiplies do.
template <class V>
V Taps(V e, V f, V g, V h, V i, V j) {
    using Lanes = std::conditional_t<sizeof(V) == 32, __v16hi, __v8hi>;
    const auto lanes = [](V v) { return __builtin_bit_cast(Lanes, v); };
    const Lanes sum = (lanes(e) + lanes(j)) - 5 * (lanes(f) + lanes(i)) + 20 * (lanes(g) + lanes(h));
    return __builtin_bit_cast(V, sum);
}

// (sum + 16) >> 5 over 16-bit lanes.
template <class V>
V Round5(V sum) {
    using Lanes = std::conditional_t<sizeof(V) == 32, __v16hi, __v8hi>;
    return __builtin_bit_cast(V, (__builtin_bit_cast(Lanes, sum) + 16) >> 5);
}

// The vertical half samples of `rows` rows, the five rows above the next output row kept in registers; load
// widens a row of samples to 16-bit lanes, store packs them back.
template <class V, V (*load)(const uint8_t*), void (*store)(uint8_t*, V)>
void VerticalHalfRows(uint8_t* out, int32_t outStride, const uint8_t* s, int32_t st, int32_t rows) {
    const uint8_t* c = s - 2 * st;
    V r0 = load(c), r1 = load(c + st), r2 = load(c + 2 * st), r3 = load(c + 3 * st), r4 = load(c + 4 * st);
    for (int y = 0; y < rows; ++y) {
        const V r5 = load(c + (y + 5) * st);
        store(out + y * outStride, Round5(Taps(r0, r1, r2, r3, r4, r5)));
        r0 = r1;
        r1 = r2;
        r2 = r3;
        r3 = r4;
        r4 = r5;
    }
}

// The six taps along a row for 16 samples as byte multiply-adds over neighbour pairs: (s[x-2], s[x-1]) by
// (1, -5), (s[x], s[x+1]) by (20, 20), (s[x+2], s[x+3]) by (-5, 1); each pair sum and the total fit 16 bits.
// The low half takes samples 0..7 from the bytes at s - 2, the high half samples 8..15 from those at s + 3,
// so the row is read from s - 2 to s + 18 and no further.
__m256i HorizontalTaps(const uint8_t* s) {
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s - 2))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3)), 1);
    // Pair k of sample i starts at byte i + 2k of the low half and at byte i + 2k - 5 + 8 of the high half.
    const auto pairs = [&](int k) {
        const char l = static_cast<char>(2 * k), h = static_cast<char>(2 * k + 3);
        return _mm256_shuffle_epi8(
            bytes, _mm256_setr_epi8(l, l + 1, l + 1, l + 2, l + 2, l + 3, l + 3, l + 4, l + 4, l + 5, l + 5,
                                    l + 6, l + 6, l + 7, l + 7, l + 8, h, h + 1, h + 1, h + 2, h + 2, h + 3,
                                    h + 3, h + 4, h + 4, h + 5, h + 5, h + 6, h + 6, h + 7, h + 7, h + 8));
    };
    const __m256i outer = _mm256_maddubs_epi16(pairs(0), _mm256_set1_epi16(static_cast<int16_t>(0xFB01)));
    const __m256i inner = _mm256_maddubs_epi16(pairs(1), _mm256_set1_epi16(0x1414));
    const __m256i last = _mm256_maddubs_epi16(pairs(2), _mm256_set1_epi16(0x01FB));
    return _mm256_add_epi16(_mm256_add_epi16(outer, inner), last);
}

// The row operations of LumaInterpolationCases.h for blocks 16 samples wide.
struct Avx2Ops {
    template <int width>
    static void Copy(uint8_t* out, const uint8_t* src) {
        static_assert(width == 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    }
    template <int width>
    static void HalfH(uint8_t* out, const uint8_t* s) {
        Store16(out, Round5(HorizontalTaps(s)));
    }
    template <int width>
    static void HalfVRows(uint8_t* out, int32_t outStride, const uint8_t* s, int32_t st, int32_t rows) {
        VerticalHalfRows<__m256i, Load16, Store16>(out, outStride, s, st, rows);
    }
    template <int width>
    static void HalfHRaw(int16_t* out, const uint8_t* s) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), HorizontalTaps(s));
    }
    template <int width>
    static void Centre(uint8_t* out, const int16_t* r) {
        __m256i row[6];
        for (int k = 0; k < 6; ++k)
            row[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k * kMaxWidth));
        // Pair sums fit 16 bits (at most 2 x 10710); the weighted sum needs 32. The unpacks and the pack
        // work within each 128-bit half, so the samples come back in their order.
        const __m256i outer = _mm256_add_epi16(row[0], row[5]);
        const __m256i middle = _mm256_add_epi16(row[1], row[4]);
        const __m256i inner = _mm256_add_epi16(row[2], row[3]);
        const __m256i weights = _mm256_set1_epi32(static_cast<int32_t>(0xFFFB0014));  // -5 << 16 | 20
        const __m256i rounding = _mm256_set1_epi32(512);
        const auto half = [&](__m256i im, __m256i o) {
            const __m256i outer32 = _mm256_srai_epi32(o, 16);  // sign-extended
            return _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(im, weights), outer32), rounding), 10);
        };
        const __m256i low = half(_mm256_unpacklo_epi16(inner, middle), _mm256_unpacklo_epi16(outer, outer));
        const __m256i high = half(_mm256_unpackhi_epi16(inner, middle), _mm256_unpackhi_epi16(outer, outer));
        Store16(out, _mm256_packs_epi32(low, high));
    }
    template <int width>
    static void Average(uint8_t* out, const uint8_t* a, const uint8_t* b) {
        const __m128i average = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), average);
    }
};

// Blocks 8 samples wide: one row per step in the eight 16-bit lanes of a 128-bit register, with the
// horizontal taps as byte multiply-adds as for 16 samples.
__m128i Load8(const uint8_t* p) {
    return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

void Store8(uint8_t* p, __m128i words) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

// The low eight bytes hold s[-2] .. s[5], the high eight s[3] .. s[10]: the row is read from s - 2 to s + 10
// and no further. Sample t of the row sits at byte t + 2 up to t = 5 and at byte t + 5 beyond.
__m128i HorizontalTaps8(const uint8_t* s) {
    const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s - 2)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 3)));
    const auto at = [](int t) { return static_cast<char>(t <= 5 ? t + 2 : t + 5); };
    // The pair (s[x + 2k - 2], s[x + 2k - 1]) of each sample x.
    const auto pairs = [&](int k) {
        const int b = 2 * k - 2;
        return _mm_shuffle_epi8(
            bytes, _mm_setr_epi8(at(b), at(b + 1), at(b + 1), at(b + 2), at(b + 2), at(b + 3), at(b + 3),
                                 at(b + 4), at(b + 4), at(b + 5), at(b + 5), at(b + 6), at(b + 6), at(b + 7),
                                 at(b + 7), at(b + 8)));
    };
    const __m128i outer = _mm_maddubs_epi16(pairs(0), _mm_set1_epi16(static_cast<int16_t>(0xFB01)));
    const __m128i inner = _mm_maddubs_epi16(pairs(1), _mm_set1_epi16(0x1414));
    const __m128i last = _mm_maddubs_epi16(pairs(2), _mm_set1_epi16(0x01FB));
    return _mm_add_epi16(_mm_add_epi16(outer, inner), last);
}

// The row operations of LumaInterpolationCases.h for blocks 8 samples wide.
struct Avx2Ops8 {
    template <int width>
    static void Copy(uint8_t* out, const uint8_t* src) {
        static_assert(width == 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)));
    }
    template <int width>
    static void HalfH(uint8_t* out, const uint8_t* s) {
        Store8(out, Round5(HorizontalTaps8(s)));
    }
    template <int width>
    static void HalfVRows(uint8_t* out, int32_t outStride, const uint8_t* s, int32_t st, int32_t rows) {
        VerticalHalfRows<__m128i, Load8, Store8>(out, outStride, s, st, rows);
    }
    template <int width>
    static void HalfHRaw(int16_t* out, const uint8_t* s) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out), HorizontalTaps8(s));
    }
    template <int width>
    static void Centre(uint8_t* out, const int16_t* r) {
        __m128i row[6];
        for (int k = 0; k < 6; ++k)
            row[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(r + k * kMaxWidth));
        // Pair sums fit 16 bits (at most 2 x 10710); the weighted sum needs 32.
        const __m128i outer = _mm_add_epi16(row[0], row[5]);
        const __m128i middle = _mm_add_epi16(row[1], row[4]);
        const __m128i inner = _mm_add_epi16(row[2], row[3]);
        const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(0xFFFB0014));  // -5 << 16 | 20
        const __m128i rounding = _mm_set1_epi32(512);
        const auto half = [&](__m128i im, __m128i o) {
            const __m128i outer32 = _mm_srai_epi32(o, 16);  // sign-extended
            return _mm_srai_epi32(
                _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(im, weights), outer32), rounding), 10);
        };
        const __m128i low = half(_mm_unpacklo_epi16(inner, middle), _mm_unpacklo_epi16(outer, outer));
        const __m128i high = half(_mm_unpackhi_epi16(inner, middle), _mm_unpackhi_epi16(outer, outer));
        Store8(out, _mm_packs_epi32(low, high));
    }
    template <int width>
    static void Average(uint8_t* out, const uint8_t* a, const uint8_t* b) {
        const __m128i average = _mm_avg_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), average);
    }
};

// The neighbour pairs (s[x], s[x + 1]) of the eight columns of one row, as bytes: Cb in the low half, Cr in
// the high half, ready for a multiply-add with two byte weights.
__m256i LoadPairs(const uint8_t* cb, const uint8_t* cr, int32_t at) {
    const auto pairs = [at](const uint8_t* plane) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + at)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + at + 1)));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(pairs(cb)), pairs(cr), 1);
}

// Two weights repeated as byte pairs (first, second), each at most 64.
__m256i WeightPair(int32_t first, int32_t second) {
    return _mm256_set1_epi16(static_cast<int16_t>(first | second << 8));
}

// Rows y and y + 1 of both planes from their 16-bit lanes; one pack orders them Cb y, Cb y+1 | Cr y, Cr y+1.
void StoreTwoRows(uint8_t* cb, uint8_t* cr, int32_t stride, __m256i upper, __m256i lower, int32_t average) {
    __m256i value = _mm256_packus_epi16(upper, lower);
    if (average) {
        const auto rows = [stride](const uint8_t* plane) {
            return _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane))),
                                reinterpret_cast<const double*>(plane + stride));
        };
        const __m256i there = _mm256_insertf128_si256(_mm256_castsi128_si256(_mm_castpd_si128(rows(cb))),
                                                      _mm_castpd_si128(rows(cr)), 1);
        value = _mm256_avg_epu8(value, there);
    }
    const __m128i cbRows = _mm256_castsi256_si128(value), crRows = _mm256_extracti128_si256(value, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), cbRows);
    _mm_storeh_pd(reinterpret_cast<double*>(cb + stride), _mm_castsi128_pd(cbRows));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr), crRows);
    _mm_storeh_pd(reinterpret_cast<double*>(cr + stride), _mm_castsi128_pd(crRows));
}

// The whole-sample position, the most frequent: the rows of both planes copied, or averaged into what is
// there, straight from the reference, two rows per step.
template <bool average>
void CopyChromaRows(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                    const uint8_t* srcCr, int32_t srcStride, int32_t rows) {
    const auto row = [](uint8_t* dst, const uint8_t* src) {
        __m128i value = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        if (average) value = _mm_avg_epu8(value, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), value);
    };
    for (int y = 0; y < rows; y += 2) {
        const int32_t at = y * dstStride, from = y * srcStride;
        row(dstCb + at, srcCb + from);
        row(dstCr + at, srcCr + from);
        row(dstCb + at + dstStride, srcCb + from + srcStride);
        row(dstCr + at + dstStride, srcCr + from + srcStride);
    }
}

// The bilinear weighting of both planes at once, two rows per step. Each row's neighbour pairs meet the
// weights (8 - xFrac, xFrac) scaled by (8 - yFrac) as the upper row of a sample and by yFrac as its lower
// row, in byte multiply-adds: the sum is the four-tap sum of the standard itself, at most 64 x 255. Out of
// line, so that the whole-sample path does not set up its registers.
[[gnu::noinline]] void ChromaBilinear8(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride,
                                       const uint8_t* srcCb, const uint8_t* srcCr, int32_t srcStride,
                                       int32_t xFrac, int32_t yFrac, int32_t rows, int32_t average) {
    const __m256i upperWeights = WeightPair((8 - xFrac) * (8 - yFrac), xFrac * (8 - yFrac));
    const __m256i lowerWeights = WeightPair((8 - xFrac) * yFrac, xFrac * yFrac);
    const __m256i rounding = _mm256_set1_epi16(32);
    const auto weigh = [&](__m256i upper, __m256i lower) {
        const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(upper, upperWeights),
                                             _mm256_maddubs_epi16(lower, lowerWeights));
        return _mm256_srli_epi16(_mm256_add_epi16(sum, rounding), 6);
    };
    __m256i top = LoadPairs(srcCb, srcCr, 0);
    for (int y = 0; y < rows; y += 2) {
        const __m256i middle = LoadPairs(srcCb, srcCr, (y + 1) * srcStride);
        const __m256i bottom = LoadPairs(srcCb, srcCr, (y + 2) * srcStride);
        StoreTwoRows(dstCb + y * dstStride, dstCr + y * dstStride, dstStride, weigh(top, middle),
                     weigh(middle, bottom), average);
        top = bottom;
    }
}

}  // namespace

void LumaMc16Avx2(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                  int32_t xFrac, int32_t yFrac, int32_t average) {
    luma_mc::Predict<16, Avx2Ops>(dst, src, rows, dstStride, srcStride, xFrac, yFrac, average);
}

void LumaMc8Avx2(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                 int32_t xFrac, int32_t yFrac, int32_t average) {
    luma_mc::Predict<8, Avx2Ops8>(dst, src, rows, dstStride, srcStride, xFrac, yFrac, average);
}

// Blocks of an even number of rows.
void ChromaMc8Avx2(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                   const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                   int32_t average) {
    if ((xFrac | yFrac) != 0)
        return ChromaBilinear8(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, xFrac, yFrac, rows, average);
    if (average) return CopyChromaRows<true>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, rows);
    CopyChromaRows<false>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, rows);
}

#endif
