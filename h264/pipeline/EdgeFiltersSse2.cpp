// Eight lines across an edge at a time in 16-bit lanes: a vertical edge's lines are transposed into the
// lanes (8 x 8 samples), a horizontal edge's columns are lanes already. Each lane takes the filter its own
// bS selects, so any mix of bS values gives the plain form's result.
#include "h264/pipeline/EdgeFiltersVector.h"

#include "h264/pipeline/EdgeFiltersAvx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstddef>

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

// The filter of 8.7.2.3 and 8.7.2.4 on every lane; bS and tC0 per lane. False, with nothing changed, when
// no lane passes the alpha and beta tests (common at low quantisers): the caller then stores nothing.
bool FilterLanes(Positions& x, __m128i bS, __m128i tc0, int32_t alpha, int32_t beta, bool luma) {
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
    const __m128i alphaV = _mm_set1_epi16(static_cast<int16_t>(alpha));
    const __m128i betaV = _mm_set1_epi16(static_cast<int16_t>(beta));
    const __m128i edge = _mm_and_si128(
        _mm_and_si128(_mm_cmpgt_epi16(bS, zero), _mm_cmplt_epi16(AbsDiff(p0, q0), alphaV)),
        _mm_and_si128(_mm_cmplt_epi16(AbsDiff(p1, p0), betaV), _mm_cmplt_epi16(AbsDiff(q1, q0), betaV)));
    if (_mm_movemask_epi8(edge) == 0) return false;
    const __m128i ap = luma ? _mm_cmplt_epi16(AbsDiff(p2, p0), betaV) : zero;
    const __m128i aq = luma ? _mm_cmplt_epi16(AbsDiff(q2, q0), betaV) : zero;

    // bS < 4 (the masks are -1 where set).
    const __m128i tc = luma ? _mm_sub_epi16(_mm_sub_epi16(tc0, ap), aq) : _mm_add_epi16(tc0, one);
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
// is 1). bS per line.
void FilterEightLines(uint8_t* q0, ptrdiff_t lineStep, ptrdiff_t acrossStep, const uint8_t* lineBs,
                      int32_t indexA, int32_t indexB, bool luma) {
    alignas(16) int16_t bS[8], tc0[8];
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        bS[i] = lineBs[i];
        tc0[i] = kDeblockTc0[indexA][lineBs[i]];
        any = any || lineBs[i] != 0;
    }
    if (!any) return;
    Positions x;
    if (acrossStep == 1) {
        for (int line = 0; line < 8; ++line)
            x.s[line] = Load8(q0 + line * lineStep - 4);
        Transpose8x8(x.s);
    } else {
        for (int k = 0; k < 8; ++k)
            x.s[k] = Load8(q0 + (k - 4) * acrossStep);
    }
    if (!FilterLanes(x, _mm_load_si128(reinterpret_cast<const __m128i*>(bS)),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(tc0)), kDeblockAlpha[indexA],
                     kDeblockBeta[indexB], luma))
        return;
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

// bS of each of 16 luma lines (4 per segment) or 8 chroma lines (2 per segment).
void LineStrengths(const uint8_t* bS, int linesPerSegment, uint8_t* lines) {
    for (int i = 0; i < 4 * linesPerSegment; ++i)
        lines[i] = bS[i / linesPerSegment];
}

void LumaEdgeSse2(uint8_t* q0, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                  const EdgeParams& params) {
    if (!Filters(params.lumaIndexA, params.lumaIndexB)) return;
    uint8_t lines[16];
    LineStrengths(bS, 4, lines);
    for (int half = 0; half < 2; ++half)
        FilterEightLines(q0 + 8 * half * lineStep, lineStep, acrossStep, lines + 8 * half, params.lumaIndexA,
                         params.lumaIndexB, true);
}

void ChromaEdgeSse2(uint8_t* cb, uint8_t* cr, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                    const EdgeParams& params) {
    if (!Filters(params.chromaIndexA, params.chromaIndexB)) return;
    uint8_t lines[8];
    LineStrengths(bS, 2, lines);
    for (uint8_t* plane : {cb, cr})
        if (plane)
            FilterEightLines(plane, lineStep, acrossStep, lines, params.chromaIndexA, params.chromaIndexB,
                             false);
}

// Sixteen lines at once with AVX2.
void LumaEdgeAvx2(uint8_t* q0, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                  const EdgeParams& params) {
    if (!Filters(params.lumaIndexA, params.lumaIndexB)) return;
    uint8_t lines[16];
    LineStrengths(bS, 4, lines);
    alignas(32) int16_t lineBs[16], tc0[16];
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        lineBs[i] = lines[i];
        tc0[i] = kDeblockTc0[params.lumaIndexA][lines[i]];
        any = any || lines[i] != 0;
    }
    if (!any) return;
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

}  // namespace

void AddVectorEdgeFilters(DeblockKernels& kernels, bool avx2) {
    const bool sixteen = avx2 && EdgeFiltersAvx2Built();
    kernels.LumaVerticalEdge = sixteen ? LumaVerticalAvx2 : LumaVerticalSse2;
    kernels.LumaHorizontalEdge = sixteen ? LumaHorizontalAvx2 : LumaHorizontalSse2;
    kernels.ChromaVerticalEdge = ChromaVerticalSse2;
    kernels.ChromaHorizontalEdge = ChromaHorizontalSse2;
}

#else

void AddVectorEdgeFilters(DeblockKernels&, bool) {}

#endif
