// Eight lines across an edge at a time in 16-bit lanes: a vertical edge's lines are transposed into the
// lanes (8 x 8 samples), a horizontal edge's columns are lanes already. Each lane takes the filter its own
// bS selects, so any mix of bS values gives the plain form's result.
#include "h264/pipeline/EdgeFiltersVector.h"

#include "h264/pipeline/EdgeFiltersAvx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "h264/pipeline/ChromaColumnsSse2.h"
#include "h264/pipeline/DeblockTables.h"
#include "h264/pipeline/Transpose8x8Sse2.h"

namespace {

// The eight sample positions p3 p2 p1 p0 q0 q1 q2 q3, one register each, lanes = lines.
struct Positions {
    __m128i s[8];
};

__m128i Load8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

void Store8(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
}

__m128i AbsDiff(__m128i a, __m128i b) {
    return _mm_max_epi16(_mm_sub_epi16(a, b), _mm_sub_epi16(b, a));
}

__m128i Clip(__m128i low, __m128i high, __m128i v) {
    return _mm_min_epi16(_mm_max_epi16(v, low), high);
}

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// All ones in the lanes that are filtered: bS above 0 and the samples within the alpha and beta limits.
__m128i FilteredLanes(__m128i p1, __m128i p0, __m128i q0, __m128i q1, __m128i bS, int32_t alpha,
                      __m128i betaV) {
    const __m128i alphaV = _mm_set1_epi16(static_cast<int16_t>(alpha));
    return _mm_and_si128(
        _mm_and_si128(_mm_cmpgt_epi16(bS, _mm_setzero_si128()), _mm_cmplt_epi16(AbsDiff(p0, q0), alphaV)),
        _mm_and_si128(_mm_cmplt_epi16(AbsDiff(p1, p0), betaV), _mm_cmplt_epi16(AbsDiff(q1, q0), betaV)));
}

// p1 (or q1) of the bS < 4 filter: x1 + Clip3(-tC0, tC0, (x2 + average - 2 x1) >> 1) where `use` is set.
__m128i WeakOuter(__m128i x2, __m128i x1, __m128i average, __m128i tc0, __m128i use) {
    const __m128i step = _mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(x2, average), _mm_slli_epi16(x1, 1)), 1);
    return Select(use, _mm_add_epi16(x1, Clip(_mm_sub_epi16(_mm_setzero_si128(), tc0), tc0, step)), x1);
}

struct StrongSide {
    __m128i x0, x1, x2;
};

// One side of the bS 4 filter, x3..x0 on this side and y0, y1 across the edge: the 5-, 4- and 5-tap forms
// where `smooth` is set, else only x0 by the 3-tap form.
StrongSide Strong(__m128i x3, __m128i x2, __m128i x1, __m128i x0, __m128i y0, __m128i y1, __m128i smooth) {
    const __m128i two = _mm_set1_epi16(2), four = _mm_set1_epi16(4);
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(x1, x0), y0);
    const __m128i tap5 =
        _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(x2, _mm_slli_epi16(sum, 1)), _mm_add_epi16(y1, four)), 3);
    const __m128i tap3 =
        _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(x1, 1), x0), _mm_add_epi16(y1, two)), 2);
    const __m128i outer = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(x2, sum), two), 2);
    const __m128i third = _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(x3, 1), _mm_mullo_epi16(x2, _mm_set1_epi16(3))),
                      _mm_add_epi16(sum, four)),
        3);
    return {Select(smooth, tap5, tap3), Select(smooth, outer, x1), Select(smooth, third, x2)};
}

// The luma filter of 8.7.2.3 and 8.7.2.4 on every lane; bS and tC0 per lane. False, with nothing changed,
// when no lane passes the alpha and beta tests (common at low quantisers): the caller then stores nothing.
bool FilterLanes(Positions& x, __m128i bS, __m128i tc0, int32_t alpha, int32_t beta) {
    __m128i& p3 = x.s[0];
    __m128i& p2 = x.s[1];
    __m128i& p1 = x.s[2];
    __m128i& p0 = x.s[3];
    __m128i& q0 = x.s[4];
    __m128i& q1 = x.s[5];
    __m128i& q2 = x.s[6];
    __m128i& q3 = x.s[7];
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), two = _mm_set1_epi16(2),
                  four = _mm_set1_epi16(4);
    const __m128i betaV = _mm_set1_epi16(static_cast<int16_t>(beta));
    const __m128i edge = FilteredLanes(p1, p0, q0, q1, bS, alpha, betaV);
    if (_mm_movemask_epi8(edge) == 0) return false;
    const __m128i ap = _mm_cmplt_epi16(AbsDiff(p2, p0), betaV);
    const __m128i aq = _mm_cmplt_epi16(AbsDiff(q2, q0), betaV);

    // bS < 4 (the masks are -1 where set).
    const __m128i tc = _mm_sub_epi16(_mm_sub_epi16(tc0, ap), aq);
    const __m128i rawDelta = _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(q0, p0), 2), _mm_sub_epi16(p1, q1)), four),
        3);
    const __m128i delta = Clip(_mm_sub_epi16(zero, tc), tc, rawDelta);
    const __m128i max = _mm_set1_epi16(255);
    const __m128i p0Weak = Clip(zero, max, _mm_add_epi16(p0, delta));
    const __m128i q0Weak = Clip(zero, max, _mm_sub_epi16(q0, delta));
    const __m128i average = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(p0, q0), one), 1);
    const __m128i p1Weak = WeakOuter(p2, p1, average, tc0, ap);
    const __m128i q1Weak = WeakOuter(q2, q1, average, tc0, aq);

    // bS 4.
    const __m128i strongStep = _mm_cmplt_epi16(
        AbsDiff(p0, q0), _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(alpha >> 2)), two));
    const __m128i sp = _mm_and_si128(ap, strongStep), sq = _mm_and_si128(aq, strongStep);
    const StrongSide pStrong = Strong(p3, p2, p1, p0, q0, q1, sp);
    const StrongSide qStrong = Strong(q3, q2, q1, q0, p0, p1, sq);

    const __m128i strong = _mm_and_si128(edge, _mm_cmpeq_epi16(bS, four));
    const __m128i weak = _mm_andnot_si128(strong, edge);
    p2 = Select(strong, pStrong.x2, p2);
    q2 = Select(strong, qStrong.x2, q2);
    p1 = Select(strong, pStrong.x1, Select(weak, p1Weak, p1));
    q1 = Select(strong, qStrong.x1, Select(weak, q1Weak, q1));
    p0 = Select(strong, pStrong.x0, Select(weak, p0Weak, p0));
    q0 = Select(strong, qStrong.x0, Select(weak, q0Weak, q0));
    return true;
}

// Eight lines from q0, the next line lineStep bytes on; across the edge samples lie acrossStep apart (1 for
// a vertical edge, whose lines are transposed into lanes; the pitch for a horizontal edge, where lineStep
// is 1). bS and tC0 per line.
void FilterEightLines(uint8_t* q0, ptrdiff_t lineStep, ptrdiff_t acrossStep, __m128i bS, __m128i tc0,
                      int32_t alpha, int32_t beta) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(bS, _mm_setzero_si128())) == 0xFFFF) return;
    Positions x;
    if (acrossStep == 1) {
        for (int line = 0; line < 8; ++line)
            x.s[line] = Load8(q0 + line * lineStep - 4);
        Transpose8x8(x.s);
    } else {
        for (int k = 0; k < 8; ++k)
            x.s[k] = Load8(q0 + (k - 4) * acrossStep);
    }
    if (!FilterLanes(x, bS, tc0, alpha, beta)) return;
    if (acrossStep == 1) {
        Transpose8x8(x.s);
        for (int line = 0; line < 8; ++line)
            Store8(q0 + line * lineStep - 4, x.s[line]);
    } else {
        for (int k = 1; k < 7; ++k)
            Store8(q0 + (k - 4) * acrossStep, x.s[k]);
    }
}

bool Filters(int32_t indexA, int32_t indexB) {
    return kDeblockAlpha[indexA] != 0 && kDeblockBeta[indexB] != 0;
}

// The four segments' bS as one value (0: nothing to filter).
uint32_t SegmentBits(const uint8_t* bS) {
    uint32_t segments;
    std::memcpy(&segments, bS, 4);
    return segments;
}

// bS and tC0 of the 16 lines of a luma edge (four per segment) in 16-bit lanes, lines 0-7 in half 0.
struct LumaLines {
    __m128i bS[2], tc0[2];
};

// tC0 of the four segments, segment k in byte k like the bS values.
uint32_t Tc0Bytes(const uint8_t* bS, int32_t indexA) {
    const auto& tc0Row = kDeblockTc0[indexA];
    return static_cast<uint32_t>(tc0Row[bS[0]]) | static_cast<uint32_t>(tc0Row[bS[1]]) << 8 |
           static_cast<uint32_t>(tc0Row[bS[2]]) << 16 | static_cast<uint32_t>(tc0Row[bS[3]]) << 24;
}

// Byte k of fourBytes in the 16-bit lanes of lines 4k..4k+3: lines 0-7 in half[0], 8-15 in half[1].
void SpreadToLumaLines(uint32_t fourBytes, __m128i* half) {
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int32_t>(fourBytes));
    const __m128i twice = _mm_unpacklo_epi8(bytes, bytes);
    const __m128i fourTimes = _mm_unpacklo_epi16(twice, twice);
    half[0] = _mm_unpacklo_epi8(fourTimes, _mm_setzero_si128());
    half[1] = _mm_unpackhi_epi8(fourTimes, _mm_setzero_si128());
}

LumaLines LumaLinesOf(uint32_t segments, const uint8_t* bS, int32_t indexA) {
    LumaLines lines;
    SpreadToLumaLines(segments, lines.bS);
    SpreadToLumaLines(Tc0Bytes(bS, indexA), lines.tc0);
    return lines;
}

void LumaEdgeSse2(uint8_t* q0, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                  const EdgeParams& params) {
    const uint32_t segments = SegmentBits(bS);
    if (segments == 0 || !Filters(params.lumaIndexA, params.lumaIndexB)) return;
    const LumaLines lines = LumaLinesOf(segments, bS, params.lumaIndexA);
    const int32_t alpha = kDeblockAlpha[params.lumaIndexA], beta = kDeblockBeta[params.lumaIndexB];
    for (int half = 0; half < 2; ++half)
        FilterEightLines(q0 + 8 * half * lineStep, lineStep, acrossStep, lines.bS[half], lines.tc0[half],
                         alpha, beta);
}

// The chroma filter on eight lines of p1 p0 q0 q1 (16-bit lanes): bS < 4 moves p0 and q0 by the clipped
// delta (tC = tC0 + 1), bS 4 replaces them by the 3-tap forms. False, with nothing changed, when no lane
// passes the alpha and beta tests. The caller's pack to bytes clips to 0..255.
bool FilterChromaLanes(__m128i p1, __m128i& p0, __m128i& q0, __m128i q1, __m128i bS, __m128i tc0,
                       int32_t alpha, int32_t beta) {
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2), four = _mm_set1_epi16(4);
    const __m128i edge = FilteredLanes(p1, p0, q0, q1, bS, alpha, _mm_set1_epi16(static_cast<int16_t>(beta)));
    if (_mm_movemask_epi8(edge) == 0) return false;
    const __m128i tc = _mm_add_epi16(tc0, _mm_set1_epi16(1));
    const __m128i rawDelta = _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(q0, p0), 2), _mm_sub_epi16(p1, q1)), four),
        3);
    const __m128i delta = Clip(_mm_sub_epi16(zero, tc), tc, rawDelta);
    const __m128i p0Strong =
        _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(p1, 1), p0), _mm_add_epi16(q1, two)), 2);
    const __m128i q0Strong =
        _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(q1, 1), q0), _mm_add_epi16(p1, two)), 2);
    const __m128i strong = _mm_cmpeq_epi16(bS, four);
    const __m128i p0New = Select(strong, p0Strong, _mm_add_epi16(p0, delta));
    const __m128i q0New = Select(strong, q0Strong, _mm_sub_epi16(q0, delta));
    p0 = Select(edge, p0New, p0);
    q0 = Select(edge, q0New, q0);
    return true;
}

// Eight chroma lines of one plane from q0 (two per segment of bS).
void FilterEightChromaLines(uint8_t* q0, ptrdiff_t lineStep, ptrdiff_t acrossStep, __m128i bS, __m128i tc0,
                            int32_t alpha, int32_t beta) {
    __m128i p1, p0, q0v, q1;
    if (acrossStep == 1) {
        const ChromaColumns columns = LoadChromaColumns(q0, lineStep);
        const __m128i zero = _mm_setzero_si128();
        p1 = _mm_unpacklo_epi8(columns.pSide, zero);
        p0 = _mm_unpackhi_epi8(columns.pSide, zero);
        q0v = _mm_unpacklo_epi8(columns.qSide, zero);
        q1 = _mm_unpackhi_epi8(columns.qSide, zero);
    } else {
        p1 = Load8(q0 - 2 * acrossStep);
        p0 = Load8(q0 - acrossStep);
        q0v = Load8(q0);
        q1 = Load8(q0 + acrossStep);
    }
    if (!FilterChromaLanes(p1, p0, q0v, q1, bS, tc0, alpha, beta)) return;
    if (acrossStep == 1) {
        StoreChromaColumns(q0, lineStep, _mm_packus_epi16(p0, q0v));
    } else {
        Store8(q0 - acrossStep, p0);
        Store8(q0, q0v);
    }
}

// bS and tC0 of the eight lines of a chroma edge (two per segment) in 16-bit lanes.
struct ChromaLines {
    __m128i bS, tc0;
};

// Byte k of fourBytes in the 16-bit lanes of lines 2k and 2k + 1.
__m128i SpreadToChromaLines(uint32_t fourBytes) {
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int32_t>(fourBytes));
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(bytes, bytes), _mm_setzero_si128());
}

ChromaLines ChromaLinesOf(uint32_t segments, const uint8_t* bS, int32_t indexA) {
    return {SpreadToChromaLines(segments), SpreadToChromaLines(Tc0Bytes(bS, indexA))};
}

void ChromaEdgeSse2(uint8_t* cb, uint8_t* cr, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                    const EdgeParams& params) {
    const uint32_t segments = SegmentBits(bS);
    if (segments == 0 || !Filters(params.chromaIndexA, params.chromaIndexB)) return;
    const ChromaLines lines = ChromaLinesOf(segments, bS, params.chromaIndexA);
    const int32_t alpha = kDeblockAlpha[params.chromaIndexA], beta = kDeblockBeta[params.chromaIndexB];
    for (uint8_t* plane : {cb, cr})
        if (plane) FilterEightChromaLines(plane, lineStep, acrossStep, lines.bS, lines.tc0, alpha, beta);
}

// Cb and Cr in one pass with AVX2 (one plane alone: the SSE2 form).
void ChromaEdgeAvx2(uint8_t* cb, uint8_t* cr, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                    const EdgeParams& params) {
    if (!cr) {
        ChromaEdgeSse2(cb, cr, bS, lineStep, acrossStep, params);
        return;
    }
    const uint32_t segments = SegmentBits(bS);
    if (segments == 0 || !Filters(params.chromaIndexA, params.chromaIndexB)) return;
    const ChromaLines lines = ChromaLinesOf(segments, bS, params.chromaIndexA);
    alignas(16) int16_t lineBs[8], tc0[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lineBs), lines.bS);
    _mm_store_si128(reinterpret_cast<__m128i*>(tc0), lines.tc0);
    FilterChromaPlanesAvx2(cb, cr, lineStep, acrossStep, lineBs, tc0, kDeblockAlpha[params.chromaIndexA],
                           kDeblockBeta[params.chromaIndexB]);
}

// Sixteen lines at once with AVX2.
void LumaEdgeAvx2(uint8_t* q0, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                  const EdgeParams& params) {
    const uint32_t segments = SegmentBits(bS);
    if (segments == 0 || !Filters(params.lumaIndexA, params.lumaIndexB)) return;
    const LumaLines lines = LumaLinesOf(segments, bS, params.lumaIndexA);
    alignas(32) int16_t lineBs[16], tc0[16];
    for (int half = 0; half < 2; ++half) {
        _mm_store_si128(reinterpret_cast<__m128i*>(lineBs + 8 * half), lines.bS[half]);
        _mm_store_si128(reinterpret_cast<__m128i*>(tc0 + 8 * half), lines.tc0[half]);
    }
    FilterSixteenLumaLinesAvx2(q0, lineStep, acrossStep, lineBs, tc0, kDeblockAlpha[params.lumaIndexA],
                               kDeblockBeta[params.lumaIndexB]);
}

void LumaVerticalAvx2(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& params) {
    LumaEdgeAvx2(q0, bS, pitch, 1, params);
}
void LumaHorizontalAvx2(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& params) {
    LumaEdgeAvx2(q0, bS, 1, pitch, params);
}

void LumaVerticalSse2(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& params) {
    LumaEdgeSse2(q0, bS, pitch, 1, params);
}
void LumaHorizontalSse2(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& params) {
    LumaEdgeSse2(q0, bS, 1, pitch, params);
}
void ChromaVerticalSse2(uint8_t* cb, uint8_t* cr, const uint8_t* bS, int32_t pitch,
                        const EdgeParams& params) {
    ChromaEdgeSse2(cb, cr, bS, pitch, 1, params);
}
void ChromaHorizontalSse2(uint8_t* cb, uint8_t* cr, const uint8_t* bS, int32_t pitch,
                          const EdgeParams& params) {
    ChromaEdgeSse2(cb, cr, bS, 1, pitch, params);
}
void ChromaVerticalAvx2(uint8_t* cb, uint8_t* cr, const uint8_t* bS, int32_t pitch,
                        const EdgeParams& params) {
    ChromaEdgeAvx2(cb, cr, bS, pitch, 1, params);
}
void ChromaHorizontalAvx2(uint8_t* cb, uint8_t* cr, const uint8_t* bS, int32_t pitch,
                          const EdgeParams& params) {
    ChromaEdgeAvx2(cb, cr, bS, 1, pitch, params);
}

}  // namespace

void AddVectorEdgeFilters(DeblockKernels& kernels, bool avx2) {
    const bool avx2Forms = avx2 && EdgeFiltersAvx2Built();
    kernels.LumaVerticalEdge = avx2Forms ? LumaVerticalAvx2 : LumaVerticalSse2;
    kernels.LumaHorizontalEdge = avx2Forms ? LumaHorizontalAvx2 : LumaHorizontalSse2;
    kernels.ChromaVerticalEdge = avx2Forms ? ChromaVerticalAvx2 : ChromaVerticalSse2;
    kernels.ChromaHorizontalEdge = avx2Forms ? ChromaHorizontalAvx2 : ChromaHorizontalSse2;
}

#else

void AddVectorEdgeFilters(DeblockKernels&, bool) {}

#endif
