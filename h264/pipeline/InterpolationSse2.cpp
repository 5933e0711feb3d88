// SSE2 forms of the luma kernels of 16 and 8 samples and the chroma kernels of 8 and 4: eight samples per
// step in 16-bit lanes (the half-sample sums lie in -2550 .. 10710), the centre taps in 32-bit lanes.
#include "h264/pipeline/Interpolation.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

#include "h264/pipeline/LumaInterpolationCases.h"

namespace {

using luma_mc::kMaxWidth;

// Interleaving with zero widens each byte without sign. Exactly eight bytes are read, at any
// alignment.
__m128i Load8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// The unsigned saturation of the pack is the clip to 0 .. 255, so callers may pass negative or too
// large lanes. Only the low eight bytes are written; the second copy of words just fills the
// register.
void Store8(uint8_t* p, __m128i words) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

// e - 5f + 20g + 20h - 5i + j over 16-bit lanes.
__m128i Taps(__m128i e, __m128i f, __m128i g, __m128i h, __m128i i, __m128i j) {
    // Samples with equal weights are added first, which leaves two multiplications instead of
    // four. With byte samples the terms reach at most 510, 2550 and 10200, so no step leaves the
    // signed 16-bit range.
    const __m128i outer = _mm_add_epi16(e, j);
    const __m128i middle = _mm_add_epi16(f, i);
    const __m128i inner = _mm_add_epi16(g, h);
    const __m128i twenty = _mm_mullo_epi16(inner, _mm_set1_epi16(20));
    const __m128i five = _mm_mullo_epi16(middle, _mm_set1_epi16(5));
    return _mm_add_epi16(_mm_sub_epi16(outer, five), twenty);
}

// Six loads, each one sample further on, put s[x - 2] .. s[x + 3] into lane x of the six operands.
// The row is read from s - 2 to s + 10.
__m128i HorizontalTaps(const uint8_t* s) {
    return Taps(Load8(s - 2), Load8(s - 1), Load8(s), Load8(s + 1), Load8(s + 2), Load8(s + 3));
}

// The shift must be arithmetic: a sum of -2550 becomes -80, which Store8 clips to 0, while a
// logical shift would make it a large positive value and so 255.
__m128i Round5(__m128i sum) {
    return _mm_srai_epi16(_mm_add_epi16(sum, _mm_set1_epi16(16)), 5);
}

// Every operation except Copy works in steps of eight columns, so width must be a multiple of 8; a
// smaller one would write past the row.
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
    // Down each strip of eight columns, the five rows above the next output row stay in registers.
    template <int width>
    static void HalfVRows(uint8_t* out, int32_t outStride, const uint8_t* s, int32_t st, int32_t rows) {
        for (int x = 0; x < width; x += 8) {
            // c points two rows above the block, so r0 .. r4 start as rows -2 .. 2 relative to the
            // first output row.
            const uint8_t* c = s + x - 2 * st;
            __m128i r0 = Load8(c), r1 = Load8(c + st), r2 = Load8(c + 2 * st), r3 = Load8(c + 3 * st),
                    r4 = Load8(c + 4 * st);
            for (int y = 0; y < rows; ++y) {
                // Counted from c, row y + 5 is source row y + 3, the lowest tap of output row y.
                // It is the only load per row.
                const __m128i r5 = Load8(c + (y + 5) * st);
                Store8(out + y * outStride + x, Round5(Taps(r0, r1, r2, r3, r4, r5)));
                // The order matters: each register must be copied upwards before it is overwritten
                // by the next.
                r0 = r1;
                r1 = r2;
                r2 = r3;
                r3 = r4;
                r4 = r5;
            }
        }
    }
    template <int width>
    static void HalfHRaw(int16_t* out, const uint8_t* s) {
        // The aligned store needs out on a 16-byte boundary; steps of eight 16-bit values keep it
        // there.
        for (int x = 0; x < width; x += 8)
            _mm_store_si128(reinterpret_cast<__m128i*>(out + x), HorizontalTaps(s + x));
    }
    template <int width>
    static void Centre(uint8_t* out, const int16_t* r) {
        for (int x = 0; x < width; x += 8) {
            __m128i row[6];
            // These loads are aligned too, so r must lie on a 16-byte boundary and kMaxWidth must
            // be a multiple of 8. Row 0 is two rows above the output row, as in HalfVRows.
            for (int k = 0; k < 6; ++k)
                row[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(r + x + k * kMaxWidth));
            // Pair sums fit 16 bits (at most 2 x 10710); the weighted sum needs 32.
            const __m128i outer = _mm_add_epi16(row[0], row[5]);
            const __m128i middle = _mm_add_epi16(row[1], row[4]);
            const __m128i inner = _mm_add_epi16(row[2], row[3]);
            // The arguments run from the highest lane down, so 20 falls on the even lanes and -5
            // on the odd ones, matching the interleaving of inner and middle below. Each
            // multiply-add then yields 20 * inner - 5 * middle in 32 bits.
            const __m128i weights = _mm_set_epi16(-5, 20, -5, 20, -5, 20, -5, 20);
            const __m128i rounding = _mm_set1_epi32(512);
            __m128i halves[2];
            for (int half = 0; half < 2; ++half) {
                const __m128i im =
                    half ? _mm_unpackhi_epi16(inner, middle) : _mm_unpacklo_epi16(inner, middle);
                // Doubling each lane puts its value in the upper 16 bits of a 32-bit lane, from
                // where the shift brings it down with its sign.
                const __m128i o = half ? _mm_unpackhi_epi16(outer, outer) : _mm_unpacklo_epi16(outer, outer);
                const __m128i outer32 = _mm_srai_epi32(o, 16);  // sign-extended
                // For a flat area of 100 each raw value is 3200 and each pair sum 6400: 128000 -
                // 32000 + 6400 + 512 = 102912, and >> 10 gives 100 again.
                halves[half] = _mm_srai_epi32(
                    _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(im, weights), outer32), rounding), 10);
            }
            // The low half goes first to keep the column order. The values fit 16 bits easily by
            // now, and Store8 does the clipping.
            Store8(out + x, _mm_packs_epi32(halves[0], halves[1]));
        }
    }
    template <int width>
    static void Average(uint8_t* out, const uint8_t* a, const uint8_t* b) {
        for (int x = 0; x < width; x += 8) {
            // Gives (a + b + 1) >> 1 per byte without overflow, as PlainOps::Average does: 254 and
            // 255 give 255.
            const __m128i average = _mm_avg_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + x)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), average);
        }
    }
};

// The chroma block's samples as 16-bit lanes: eight of one plane per row, or, for 4-wide blocks, four of each
// plane side by side, so that one pass computes both planes.
template <int width>
struct ChromaLanes {
    // With width 8 only the Cb pointers are used, and they carry whichever plane is being
    // computed; the Cr pointers may then be null.
    const uint8_t* srcCb;
    const uint8_t* srcCr;
    uint8_t* dstCb;
    uint8_t* dstCr;
    int32_t srcStride, dstStride, average;

    // The samples at column x of row y of the source.
    __m128i Load(int32_t y, int32_t x) const {
        const int32_t at = y * srcStride + x;
        if constexpr (width == 8) {
            return Load8(srcCb + at);
        } else {
            // Copying four bytes through an integer reads no further than the row needs and asks
            // for no alignment. Cb ends up in lanes 0 .. 3 and Cr in lanes 4 .. 7, the order Store
            // relies on.
            int32_t cb, cr;
            std::memcpy(&cb, srcCb + at, 4);
            std::memcpy(&cr, srcCr + at, 4);
            const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(cb), _mm_cvtsi32_si128(cr));
            return _mm_unpacklo_epi8(both, _mm_setzero_si128());
        }
    }
    // Writes row y from 16-bit lanes, averaging with what is there when asked.
    void Store(int32_t y, __m128i words) const {
        __m128i value = _mm_packus_epi16(words, words);
        if constexpr (width == 8) {
            uint8_t* out = dstCb + y * dstStride;
            // The destination is read before it is overwritten, so it must already hold the first
            // prediction when average is set.
            if (average) value = _mm_avg_epu8(value, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), value);
        } else {
            uint8_t* outCb = dstCb + y * dstStride;
            uint8_t* outCr = dstCr + y * dstStride;
            if (average) {
                int32_t cb, cr;
                std::memcpy(&cb, outCb, 4);
                std::memcpy(&cr, outCr, 4);
                value = _mm_avg_epu8(value, _mm_unpacklo_epi32(_mm_cvtsi32_si128(cb), _mm_cvtsi32_si128(cr)));
            }
            const int32_t cb = _mm_cvtsi128_si32(value);
            // After the pack, bytes 0 .. 3 are Cb and 4 .. 7 are Cr; the shift by four bytes
            // brings Cr to the bottom.
            const int32_t cr = _mm_cvtsi128_si32(_mm_srli_si128(value, 4));
            std::memcpy(outCb, &cb, 4);
            std::memcpy(outCr, &cr, 4);
        }
    }
};

// The bilinear weighting of the lanes. With a fraction 0 the weights of one direction are 8 and 0: the sum is
// then 8 times a two-tap sum s, and (8 s + 32) >> 6 equals (s + 4) >> 3, so only two taps are read. The
// lanes come by value: the stores through their byte pointers could alias a referenced object's fields,
// which would then be reloaded for every row.
template <class Lanes>
void ChromaBilinear(const Lanes lanes, int32_t xFrac, int32_t yFrac, int32_t rows) {
    // At a whole-sample position no sample right of or below the block is read.
    if (xFrac == 0 && yFrac == 0) {
        for (int y = 0; y < rows; ++y)
            lanes.Store(y, lanes.Load(y, 0));
        return;
    }
    if (xFrac == 0 || yFrac == 0) {
        // One of the two is 0, so the sum is the other one.
        const int32_t frac = xFrac + yFrac;
        const __m128i near = _mm_set1_epi16(static_cast<int16_t>(8 - frac));
        const __m128i far = _mm_set1_epi16(static_cast<int16_t>(frac));
        // The second tap is the sample below when only yFrac is set, and the sample to the right
        // otherwise. For yFrac 3, samples 10 and 20 give (5 * 10 + 3 * 20 + 4) >> 3 = 14, as the
        // four-tap form does with (400 + 480 + 32) >> 6.
        const int32_t dy = xFrac == 0 ? 1 : 0, dx = 1 - dy;
        for (int y = 0; y < rows; ++y) {
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(near, lanes.Load(y, 0)),
                                              _mm_mullo_epi16(far, lanes.Load(y + dy, dx)));
            lanes.Store(y, _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(4)), 3));
        }
        return;
    }
    // The four weights add up to 64, so a rounded sum is at most 64 * 255 + 32 = 16352 and stays
    // within a 16-bit lane.
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>((8 - xFrac) * (8 - yFrac)));
    const __m128i b = _mm_set1_epi16(static_cast<int16_t>(xFrac * (8 - yFrac)));
    const __m128i c = _mm_set1_epi16(static_cast<int16_t>((8 - xFrac) * yFrac));
    const __m128i d = _mm_set1_epi16(static_cast<int16_t>(xFrac * yFrac));
    // The lower source row of one output row is the upper one of the next, so each is loaded once.
    // In all, rows + 1 rows and one column right of the block are read.
    __m128i top = lanes.Load(0, 0), topRight = lanes.Load(0, 1);
    for (int y = 0; y < rows; ++y) {
        const __m128i bottom = lanes.Load(y + 1, 0), bottomRight = lanes.Load(y + 1, 1);
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, top), _mm_mullo_epi16(b, topRight));
        sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_mullo_epi16(c, bottom), _mm_mullo_epi16(d, bottomRight)));
        lanes.Store(y, _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(32)), 6));
        top = bottom;
        topRight = bottomRight;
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
    // Eight samples of one plane fill the register, so the planes take a pass each, with the
    // plane's pointers in the Cb fields.
    ChromaBilinear(ChromaLanes<8>{srcCb, nullptr, dstCb, nullptr, srcStride, dstStride, average}, xFrac,
                   yFrac, rows);
    ChromaBilinear(ChromaLanes<8>{srcCr, nullptr, dstCr, nullptr, srcStride, dstStride, average}, xFrac,
                   yFrac, rows);
}

void ChromaMc4Sse2(uint8_t* dstCb, uint8_t* dstCr, int32_t dstStride, const uint8_t* srcCb,
                   const uint8_t* srcCr, int32_t srcStride, int32_t xFrac, int32_t yFrac, int32_t rows,
                   int32_t average) {
    // Four samples of each plane share the register, so both planes are finished in a single pass.
    ChromaBilinear(ChromaLanes<4>{srcCb, srcCr, dstCb, dstCr, srcStride, dstStride, average}, xFrac, yFrac,
                   rows);
}

// Two rows per step (blocks have an even number of rows); 4-wide rows through 32-bit loads.
template <int width>
void AverageBlockSse2(uint8_t* dst, int32_t dstStride, const uint8_t* a, int32_t aStride, const uint8_t* b,
                      int32_t bStride, int32_t rows) {
    // Each branch reads and writes exactly width bytes at any alignment, so nothing beside the
    // block is touched.
    const auto row = [](uint8_t* out, const uint8_t* x, const uint8_t* y) {
        if constexpr (width == 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(y))));
        } else if constexpr (width == 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                             _mm_avg_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y))));
        } else {
            static_assert(width == 4);
            int32_t u, v;
            std::memcpy(&u, x, 4);
            std::memcpy(&v, y, 4);
            const int32_t mean = _mm_cvtsi128_si32(_mm_avg_epu8(_mm_cvtsi32_si128(u), _mm_cvtsi32_si128(v)));
            std::memcpy(out, &mean, 4);
        }
    };
    // The second row is handled without a check, so an odd count would process one row too many:
    // rows 5 would write 6.
    for (int y = 0; y < rows; y += 2, dst += 2 * dstStride, a += 2 * aStride, b += 2 * bStride) {
        row(dst, a, b);
        row(dst + dstStride, a + aStride, b + bStride);
    }
}

// Other files can link only to the widths listed here. Width 2 would fail the static_assert in the
// row step; AverageBlockPlain offers it.
template void AverageBlockSse2<16>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                   int32_t);
template void AverageBlockSse2<8>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                  int32_t);
template void AverageBlockSse2<4>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                  int32_t);

#endif
