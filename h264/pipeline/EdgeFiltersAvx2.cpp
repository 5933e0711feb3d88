// Sixteen luma lines across an edge at a time in the 16-bit lanes of 256-bit registers: a vertical edge's
// lines are transposed into the lanes as two 8 x 8 blocks, a horizontal edge's columns are lanes already.
// Each lane takes the filter its own bS selects, as in the SSE2 form. This file alone is compiled for AVX2
// (see h264/CMakeLists.txt) and includes no header with inline functions of external linkage, so no AVX2
// copy of one can stand in for another file's on a processor without AVX2.
#include "h264/pipeline/EdgeFiltersAvx2.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cstring>

#include "h264/pipeline/ChromaColumnsSse2.h"

namespace {

__m128i LoadBytes8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Transposes the 8 x 8 blocks of 16-bit values in the low and in the high halves of eight registers at once
// (the unpacks work within each half).
void TransposeHalves8x8(__m256i* r) {
    const __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    r[0] = _mm256_unpacklo_epi64(b0, b4);
    r[1] = _mm256_unpackhi_epi64(b0, b4);
    r[2] = _mm256_unpacklo_epi64(b1, b5);
    r[3] = _mm256_unpackhi_epi64(b1, b5);
    r[4] = _mm256_unpacklo_epi64(b2, b6);
    r[5] = _mm256_unpackhi_epi64(b2, b6);
    r[6] = _mm256_unpacklo_epi64(b3, b7);
    r[7] = _mm256_unpackhi_epi64(b3, b7);
}

__m256i AbsDiff(__m256i a, __m256i b) {
    return _mm256_abs_epi16(_mm256_sub_epi16(a, b));
}

__m256i Clip(__m256i low, __m256i high, __m256i v) {
    return _mm256_min_epi16(_mm256_max_epi16(v, low), high);
}

__m256i Select(__m256i mask, __m256i yes, __m256i no) {
    return _mm256_blendv_epi8(no, yes, mask);
}

__m256i Less(__m256i a, __m256i b) {
    return _mm256_cmpgt_epi16(b, a);
}

// All ones in the lanes that are filtered: bS above 0 and the samples within the alpha and beta limits.
__m256i FilteredLanes(__m256i p1, __m256i p0, __m256i q0, __m256i q1, __m256i bS, int32_t alpha,
                      __m256i betaV) {
    const __m256i alphaV = _mm256_set1_epi16(static_cast<int16_t>(alpha));
    return _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi16(bS, _mm256_setzero_si256()), Less(AbsDiff(p0, q0), alphaV)),
        _mm256_and_si256(Less(AbsDiff(p1, p0), betaV), Less(AbsDiff(q1, q0), betaV)));
}

// p1 (or q1) of the bS < 4 filter: x1 + Clip3(-tC0, tC0, (x2 + average - 2 x1) >> 1) where `use` is set.
__m256i WeakOuter(__m256i x2, __m256i x1, __m256i average, __m256i tc0, __m256i use) {
    const __m256i step =
        _mm256_srai_epi16(_mm256_sub_epi16(_mm256_add_epi16(x2, average), _mm256_slli_epi16(x1, 1)), 1);
    return Select(use, _mm256_add_epi16(x1, Clip(_mm256_sub_epi16(_mm256_setzero_si256(), tc0), tc0, step)),
                  x1);
}

struct StrongSide {
    __m256i x0, x1, x2;
};

// One side of the bS 4 filter, x3..x0 on this side and y0, y1 across the edge: the 5-, 4- and 5-tap forms
// where `smooth` is set, else only x0 by the 3-tap form.
StrongSide Strong(__m256i x3, __m256i x2, __m256i x1, __m256i x0, __m256i y0, __m256i y1, __m256i smooth) {
    const __m256i two = _mm256_set1_epi16(2), four = _mm256_set1_epi16(4);
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(x1, x0), y0);
    const __m256i tap5 = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(x2, _mm256_slli_epi16(sum, 1)), _mm256_add_epi16(y1, four)), 3);
    const __m256i tap3 = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(x1, 1), x0), _mm256_add_epi16(y1, two)), 2);
    const __m256i outer = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(x2, sum), two), 2);
    const __m256i third = _mm256_srai_epi16(
        _mm256_add_epi16(
            _mm256_add_epi16(_mm256_slli_epi16(x3, 1), _mm256_mullo_epi16(x2, _mm256_set1_epi16(3))),
            _mm256_add_epi16(sum, four)),
        3);
    return {Select(smooth, tap5, tap3), Select(smooth, outer, x1), Select(smooth, third, x2)};
}

// The luma filter of 8.7.2.3 and 8.7.2.4 on every lane of p3..q3 (x[0..7]). False, with nothing changed,
// when no lane passes the alpha and beta tests.
bool FilterLanes(__m256i* x, __m256i bS, __m256i tc0, int32_t alpha, int32_t beta) {
    __m256i& p3 = x[0];
    __m256i& p2 = x[1];
    __m256i& p1 = x[2];
    __m256i& p0 = x[3];
    __m256i& q0 = x[4];
    __m256i& q1 = x[5];
    __m256i& q2 = x[6];
    __m256i& q3 = x[7];
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1), two = _mm256_set1_epi16(2),
                  four = _mm256_set1_epi16(4);
    const __m256i betaV = _mm256_set1_epi16(static_cast<int16_t>(beta));
    const __m256i edge = FilteredLanes(p1, p0, q0, q1, bS, alpha, betaV);
    if (_mm256_testz_si256(edge, edge)) return false;
    const __m256i ap = Less(AbsDiff(p2, p0), betaV);
    const __m256i aq = Less(AbsDiff(q2, q0), betaV);

    // bS < 4 (the masks are -1 where set).
    const __m256i tc = _mm256_sub_epi16(_mm256_sub_epi16(tc0, ap), aq);
    const __m256i rawDelta = _mm256_srai_epi16(
        _mm256_add_epi16(
            _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(q0, p0), 2), _mm256_sub_epi16(p1, q1)), four),
        3);
    const __m256i delta = Clip(_mm256_sub_epi16(zero, tc), tc, rawDelta);
    const __m256i max = _mm256_set1_epi16(255);
    const __m256i p0Weak = Clip(zero, max, _mm256_add_epi16(p0, delta));
    const __m256i q0Weak = Clip(zero, max, _mm256_sub_epi16(q0, delta));
    const __m256i average = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(p0, q0), one), 1);
    const __m256i p1Weak = WeakOuter(p2, p1, average, tc0, ap);
    const __m256i q1Weak = WeakOuter(q2, q1, average, tc0, aq);

    // bS 4.
    const __m256i strongStep =
        Less(AbsDiff(p0, q0), _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(alpha >> 2)), two));
    const __m256i sp = _mm256_and_si256(ap, strongStep), sq = _mm256_and_si256(aq, strongStep);
    const StrongSide pStrong = Strong(p3, p2, p1, p0, q0, q1, sp);
    const StrongSide qStrong = Strong(q3, q2, q1, q0, p0, p1, sq);

    const __m256i strong = _mm256_and_si256(edge, _mm256_cmpeq_epi16(bS, four));
    const __m256i weak = _mm256_andnot_si256(strong, edge);
    p2 = Select(strong, pStrong.x2, p2);
    q2 = Select(strong, qStrong.x2, q2);
    p1 = Select(strong, pStrong.x1, Select(weak, p1Weak, p1));
    q1 = Select(strong, qStrong.x1, Select(weak, q1Weak, q1));
    p0 = Select(strong, pStrong.x0, Select(weak, p0Weak, p0));
    q0 = Select(strong, qStrong.x0, Select(weak, q0Weak, q0));
    return true;
}

// The chroma filter (8.7.2.3 and 8.7.2.4 with chromaEdgeFlag 1) on every lane of p1 p0 q0 q1: bS < 4 moves
// p0 and q0 by the clipped delta (tC = tC0 + 1), bS 4 replaces them by the 3-tap forms. False, with nothing
// changed, when no lane passes the alpha and beta tests. The caller's pack to bytes clips to 0..255.
bool FilterChromaLanes(__m256i p1, __m256i& p0, __m256i& q0, __m256i q1, __m256i bS, __m256i tc0,
                       int32_t alpha, int32_t beta) {
    const __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi16(2), four = _mm256_set1_epi16(4);
    const __m256i betaV = _mm256_set1_epi16(static_cast<int16_t>(beta));
    const __m256i edge = FilteredLanes(p1, p0, q0, q1, bS, alpha, betaV);
    if (_mm256_testz_si256(edge, edge)) return false;
    const __m256i tc = _mm256_add_epi16(tc0, _mm256_set1_epi16(1));
    const __m256i rawDelta = _mm256_srai_epi16(
        _mm256_add_epi16(
            _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(q0, p0), 2), _mm256_sub_epi16(p1, q1)), four),
        3);
    const __m256i delta = Clip(_mm256_sub_epi16(zero, tc), tc, rawDelta);
    const __m256i p0Strong = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(p1, 1), p0), _mm256_add_epi16(q1, two)), 2);
    const __m256i q0Strong = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(q1, 1), q0), _mm256_add_epi16(p1, two)), 2);
    const __m256i strong = _mm256_cmpeq_epi16(bS, four);
    const __m256i p0New = Select(strong, p0Strong, _mm256_add_epi16(p0, delta));
    const __m256i q0New = Select(strong, q0Strong, _mm256_sub_epi16(q0, delta));
    p0 = Select(edge, p0New, p0);
    q0 = Select(edge, q0New, q0);
    return true;
}

// Eight bytes of Cb in the low half and of Cr in the high half, as 16-bit lanes.
__m256i Planes(__m128i cb8, __m128i cr8) {
    return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(cb8, cr8));
}

}  // namespace

bool EdgeFiltersAvx2Built() {
    return true;
}

void FilterChromaPlanesAvx2(uint8_t* cb, uint8_t* cr, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                            const int16_t* bS, const int16_t* tc0, int32_t alpha, int32_t beta) {
    __m256i p1, p0, q0, q1;
    if (acrossStep == 1) {
        const ChromaColumns cbSides = LoadChromaColumns(cb, lineStep),
                            crSides = LoadChromaColumns(cr, lineStep);
        p1 = Planes(cbSides.pSide, crSides.pSide);
        p0 = Planes(_mm_srli_si128(cbSides.pSide, 8), _mm_srli_si128(crSides.pSide, 8));
        q0 = Planes(cbSides.qSide, crSides.qSide);
        q1 = Planes(_mm_srli_si128(cbSides.qSide, 8), _mm_srli_si128(crSides.qSide, 8));
    } else {
        const auto row = [acrossStep](const uint8_t* plane, ptrdiff_t k) {
            return LoadBytes8(plane + k * acrossStep);
        };
        p1 = Planes(row(cb, -2), row(cr, -2));
        p0 = Planes(row(cb, -1), row(cr, -1));
        q0 = Planes(row(cb, 0), row(cr, 0));
        q1 = Planes(row(cb, 1), row(cr, 1));
    }
    const __m256i lineBs = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bS)));
    const __m256i lineTc0 =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tc0)));
    if (!FilterChromaLanes(p1, p0, q0, q1, lineBs, lineTc0, alpha, beta)) return;
    // Per half: p0's bytes in 0-7, q0's in 8-15.
    const __m256i bytes = _mm256_packus_epi16(p0, q0);
    const __m128i cbBytes = _mm256_castsi256_si128(bytes), crBytes = _mm256_extracti128_si256(bytes, 1);
    if (acrossStep == 1) {
        StoreChromaColumns(cb, lineStep, cbBytes);
        StoreChromaColumns(cr, lineStep, crBytes);
        return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb - acrossStep), cbBytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr - acrossStep), crBytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), _mm_srli_si128(cbBytes, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr), _mm_srli_si128(crBytes, 8));
}

void FilterSixteenLumaLinesAvx2(uint8_t* q0, ptrdiff_t lineStep, ptrdiff_t acrossStep, const int16_t* bS,
                                const int16_t* tc0, int32_t alpha, int32_t beta) {
    __m256i x[8];
    if (acrossStep == 1) {
        // Line l in the low half of register l, line l + 8 in its high half: one transpose of both halves.
        for (int line = 0; line < 8; ++line) {
            const __m128i bytes = _mm_unpacklo_epi64(LoadBytes8(q0 + line * lineStep - 4),
                                                     LoadBytes8(q0 + (line + 8) * lineStep - 4));
            x[line] = _mm256_cvtepu8_epi16(bytes);
        }
        TransposeHalves8x8(x);
    } else {
        for (int k = 0; k < 8; ++k)
            x[k] = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(q0 + (k - 4) * acrossStep)));
    }
    if (!FilterLanes(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bS)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tc0)), alpha, beta))
        return;
    if (acrossStep == 1) {
        TransposeHalves8x8(x);
        for (int line = 0; line < 8; ++line) {
            const __m256i bytes = _mm256_packus_epi16(x[line], x[line]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q0 + line * lineStep - 4),
                             _mm256_castsi256_si128(bytes));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q0 + (line + 8) * lineStep - 4),
                             _mm256_extracti128_si256(bytes, 1));
        }
    } else {
        for (int k = 1; k < 7; ++k) {
            const __m128i packed =
                _mm_packus_epi16(_mm256_castsi256_si128(x[k]), _mm256_extracti128_si256(x[k], 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q0 + (k - 4) * acrossStep), packed);
        }
    }
}

#else

bool EdgeFiltersAvx2Built() {
    return false;
}
// Never called (AddVectorEdgeFilters asks EdgeFiltersAvx2Built first).
void FilterSixteenLumaLinesAvx2(uint8_t*, ptrdiff_t, ptrdiff_t, const int16_t*, const int16_t*, int32_t,
                                int32_t) {}
void FilterChromaPlanesAvx2(uint8_t*, uint8_t*, ptrdiff_t, ptrdiff_t, const int16_t*, const int16_t*, int32_t,
                            int32_t) {}

#endif
