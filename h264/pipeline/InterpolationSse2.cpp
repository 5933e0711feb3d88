// SSE2 forms of the luma kernels of 16 and 8 samples and the chroma kernels of 8 and 4: eight samples per
// step in 16-bit lanes (the half-sample sums lie in -2550 .. 10710), the centre taps in 32-bit lanes.
#include "h264/pipeline/Interpolation.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>
#include <utility>

#include "h264/pipeline/LumaInterpolationCases.h"

namespace {

using luma_mc::kMaxWidth;

__m128i Load8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

__m128i Load4(const uint8_t* p) {
    int32_t word;
    std::memcpy(&word, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
}

void Store8(uint8_t* p, __m128i words) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

// e - 5f + 20g + 20h - 5i + j over 16-bit lanes.
__m128i Taps(__m128i e, __m128i f, __m128i g, __m128i h, __m128i i, __m128i j) {
    const __m128i outer = _mm_add_epi16(e, j);
    const __m128i middle = _mm_add_epi16(f, i);
    const __m128i inner = _mm_add_epi16(g, h);
    const __m128i twenty = _mm_mullo_epi16(inner, _mm_set1_epi16(20));
    const __m128i five = _mm_mullo_epi16(middle, _mm_set1_epi16(5));
    return _mm_add_epi16(_mm_sub_epi16(outer, five), twenty);
}

__m128i HorizontalTaps(const uint8_t* s) {
    return Taps(Load8(s - 2), Load8(s - 1), Load8(s), Load8(s + 1), Load8(s + 2), Load8(s + 3));
}

__m128i Round5(__m128i sum) {
    return _mm_srai_epi16(_mm_add_epi16(sum, _mm_set1_epi16(16)), 5);
}

struct Sse2Ops {
    template <int width>
    static void Copy(uint8_t* out, const uint8_t* src) {
        std::memcpy(out, src, width);
    }
    template <int width>
    static void HalfH(uint8_t* out, const uint8_t* s) {
        for (int x = 0; x < width; x += 8)
            Store8(out + x, Round5(HorizontalTaps(s + x)));
    }
    template <int width>
    static void HalfV(uint8_t* out, const uint8_t* s, int32_t st) {
        for (int x = 0; x < width; x += 8) {
            const uint8_t* c = s + x;
            Store8(out + x, Round5(Taps(Load8(c - 2 * st), Load8(c - st), Load8(c), Load8(c + st),
                                        Load8(c + 2 * st), Load8(c + 3 * st))));
        }
    }
    template <int width>
    static void HalfHRaw(int16_t* out, const uint8_t* s) {
        for (int x = 0; x < width; x += 8)
            _mm_store_si128(reinterpret_cast<__m128i*>(out + x), HorizontalTaps(s + x));
    }
    template <int width>
    static void Centre(uint8_t* out, const int16_t* r) {
        for (int x = 0; x < width; x += 8) {
            __m128i row[6];
            for (int k = 0; k < 6; ++k)
                row[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(r + x + k * kMaxWidth));
            // Pair sums fit 16 bits (at most 2 x 10710); the weighted sum needs 32.
            const __m128i outer = _mm_add_epi16(row[0], row[5]);
            const __m128i middle = _mm_add_epi16(row[1], row[4]);
            const __m128i inner = _mm_add_epi16(row[2], row[3]);
            const __m128i weights = _mm_set_epi16(-5, 20, -5, 20, -5, 20, -5, 20);
            const __m128i rounding = _mm_set1_epi32(512);
            __m128i halves[2];
            for (int half = 0; half < 2; ++half) {
                const __m128i im =
                    half ? _mm_unpackhi_epi16(inner, middle) : _mm_unpacklo_epi16(inner, middle);
                const __m128i o = half ? _mm_unpackhi_epi16(outer, outer) : _mm_unpacklo_epi16(outer, outer);
                const __m128i outer32 = _mm_srai_epi32(o, 16);  // sign-extended
                halves[half] = _mm_srai_epi32(
                    _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(im, weights), outer32), rounding), 10);
            }
            Store8(out + x, _mm_packs_epi32(halves[0], halves[1]));
        }
    }
    template <int width>
    static void Average(uint8_t* out, const uint8_t* a, const uint8_t* b) {
        for (int x = 0; x < width; x += 8) {
            const __m128i average = _mm_avg_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + x)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), average);
        }
    }
};

template <int width>
void ChromaSse2(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb, const uint8_t* srcCr,
                int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows, int32_t average) {
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>((8 - xFrac) * (8 - yFrac)));
    const __m128i b = _mm_set1_epi16(static_cast<int16_t>(xFrac * (8 - yFrac)));
    const __m128i c = _mm_set1_epi16(static_cast<int16_t>((8 - xFrac) * yFrac));
    const __m128i d = _mm_set1_epi16(static_cast<int16_t>(xFrac * yFrac));
    const auto load = [](const uint8_t* p) { return width == 8 ? Load8(p) : Load4(p); };
    for (const auto& [dst, src] : {std::pair{dstCb, srcCb}, std::pair{dstCr, srcCr}}) {
        __m128i top = load(src), topRight = load(src + 1);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* below = src + (y + 1) * srcStride;
            const __m128i bottom = load(below), bottomRight = load(below + 1);
            __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, top), _mm_mullo_epi16(b, topRight));
            sum = _mm_add_epi16(sum,
                                _mm_add_epi16(_mm_mullo_epi16(c, bottom), _mm_mullo_epi16(d, bottomRight)));
            __m128i value = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(32)), 6);
            value = _mm_packus_epi16(value, value);
            uint8_t* out = dst + y * dstStride;
            if (width == 8) {
                if (average)
                    value = _mm_avg_epu8(value, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), value);
            } else {
                int32_t word;
                std::memcpy(&word, out, 4);
                if (average) value = _mm_avg_epu8(value, _mm_cvtsi32_si128(word));
                word = _mm_cvtsi128_si32(value);
                std::memcpy(out, &word, 4);
            }
            top = bottom;
            topRight = bottomRight;
        }
    }
}

}  // namespace

void LumaMc16Sse2(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                  int32_t xFrac, int32_t yFrac, int32_t average) {
    luma_mc::Predict<16, Sse2Ops>(dst, src, rows, dstStride, srcStride, xFrac, yFrac, average);
}

void LumaMc8Sse2(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
                 int32_t xFrac, int32_t yFrac, int32_t average) {
    luma_mc::Predict<8, Sse2Ops>(dst, src, rows, dstStride, srcStride, xFrac, yFrac, average);
}

void ChromaMc8Sse2(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                   const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                   int32_t average) {
    ChromaSse2<8>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, xFrac, yFrac, rows, average);
}

void ChromaMc4Sse2(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                   const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                   int32_t average) {
    ChromaSse2<4>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, xFrac, yFrac, rows, average);
}

#endif
