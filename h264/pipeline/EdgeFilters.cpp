/*
 * Smooths samples on both sides of block edges, one line at a time, and supplies the table of
 * functions that does so. Each edge function walks its lines, picks a bS and an index pair per
 * line and hands both to FilterLine, which does all the sample arithmetic. Vertical and horizontal
 * edges share the same loops with the two steps swapped. The table starts with the scalar forms,
 * and the CPU flags decide whether vector forms replace some of them.
 */
#include "h264/pipeline/EdgeFilters.h"

#include <cstddef>
#include <cstdlib>

#include "h264/pipeline/DeblockTables.h"
#include "h264/pipeline/EdgeFiltersVector.h"

namespace {

uint8_t Clip1(int32_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

int32_t Clip3(int32_t low, int32_t high, int32_t value) {
    return value < low ? low : value > high ? high : value;
}

// One line across the edge: q0 at `q0`, the p and q samples `step` bytes apart. Every output is computed
// from the line's unfiltered samples.
void FilterLine(uint8_t* q0Ptr, ptrdiff_t step, int32_t bS, int32_t indexA, int32_t indexB, bool luma) {
    if (bS == 0) return;
    // Both indices are used unchecked, so they must be in the tables' range. A zero alpha or beta
    // switches the line off, since no absolute difference is below 0.
    const int32_t alpha = kDeblockAlpha[indexA], beta = kDeblockBeta[indexB];
    const int32_t p0 = q0Ptr[-step], p1 = q0Ptr[-2 * step], q0 = q0Ptr[0], q1 = q0Ptr[step];
    if (std::abs(p0 - q0) >= alpha || std::abs(p1 - p0) >= beta || std::abs(q1 - q0) >= beta) return;
    // Chroma never reads beyond p1 and q1; the zeros are placeholders that `ap` and `aq` ignore.
    const int32_t p2 = luma ? q0Ptr[-3 * step] : 0, q2 = luma ? q0Ptr[2 * step] : 0;
    const bool ap = luma && std::abs(p2 - p0) < beta, aq = luma && std::abs(q2 - q0) < beta;
    if (bS < 4) {
        const int32_t tc0 = kDeblockTc0[indexA][bS];
        const int32_t tc = luma ? tc0 + ap + aq : tc0 + 1;
        // With p1 p0 q0 q1 = 58 60 70 72 the raw step is (40 - 14 + 4) >> 3 = 3. For tc0 = 1, luma
        // with ap and aq set has tc = 3 and gives 63 and 67; chroma has tc = 2 and gives 62 and
        // 68.
        const int32_t delta = Clip3(-tc, tc, ((q0 - p0) * 4 + (p1 - q1) + 4) >> 3);
        q0Ptr[-step] = Clip1(p0 + delta);
        q0Ptr[0] = Clip1(q0 - delta);
        // No Clip1 is needed: the result lies between p1 and the mean of p2 and the rounded p0/q0
        // average. With p2 = 58 in the example above, (58 + 65 - 116) >> 1 = 3 is clipped to tc0 =
        // 1, so p1 becomes 59.
        if (ap)
            q0Ptr[-2 * step] =
                static_cast<uint8_t>(p1 + Clip3(-tc0, tc0, (p2 + ((p0 + q0 + 1) >> 1) - p1 * 2) >> 1));
        if (aq)
            q0Ptr[step] =
                static_cast<uint8_t>(q1 + Clip3(-tc0, tc0, (q2 + ((p0 + q0 + 1) >> 1) - q1 * 2) >> 1));
        return;
    }
    // A large step is likely real picture detail, so it gets only the short filter. For alpha = 40
    // the limit is 12: a step of 11 passes, 12 does not.
    const bool strong = std::abs(p0 - q0) < (alpha >> 2) + 2;
    if (ap && strong) {
        const int32_t p3 = q0Ptr[-4 * step];
        // The weights add up to the divisor, here 8, so these averages stay within 0..255
        // unclipped.
        q0Ptr[-step] = static_cast<uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
        q0Ptr[-2 * step] = static_cast<uint8_t>((p2 + p1 + p0 + q0 + 2) >> 2);
        q0Ptr[-3 * step] = static_cast<uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
    } else {
        q0Ptr[-step] = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
    }
    // The q side is decided separately from the p side, so one may get the long filter and the
    // other the short one.
    if (aq && strong) {
        const int32_t q3 = q0Ptr[3 * step];
        q0Ptr[0] = static_cast<uint8_t>((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
        q0Ptr[step] = static_cast<uint8_t>((p0 + q0 + q1 + q2 + 2) >> 2);
        q0Ptr[2 * step] = static_cast<uint8_t>((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
    } else {
        q0Ptr[0] = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
    }
}

// lineStep: from one line's q0 to the next; acrossStep: from q0 to q1.
void LumaEdge(uint8_t* q0, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
              const EdgeParams& params) {
    for (int line = 0; line < 16; ++line)
        FilterLine(q0 + line * lineStep, acrossStep, bS[line / 4], params.lumaIndexA, params.lumaIndexB,
                   true);
}

void ChromaEdge(uint8_t* cb, uint8_t* cr, const uint8_t* bS, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                const EdgeParams& params) {
    // The null test sits in the loop condition, so an absent plane is skipped without forming a
    // pointer from it.
    for (uint8_t* plane : {cb, cr})
        for (int line = 0; plane && line < 8; ++line)
            FilterLine(plane + line * lineStep, acrossStep, bS[line / 2], params.chromaIndexA,
                       params.chromaIndexB, false);
}

void LumaVerticalPlain(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& params) {
    LumaEdge(q0, bS, pitch, 1, params);
}
void LumaHorizontalPlain(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& params) {
    LumaEdge(q0, bS, 1, pitch, params);
}
void ChromaVerticalPlain(uint8_t* cb, uint8_t* cr, const uint8_t* bS, int32_t pitch,
                         const EdgeParams& params) {
    ChromaEdge(cb, cr, bS, pitch, 1, params);
}
void ChromaHorizontalPlain(uint8_t* cb, uint8_t* cr, const uint8_t* bS, int32_t pitch,
                           const EdgeParams& params) {
    ChromaEdge(cb, cr, bS, 1, pitch, params);
}

// The mixed-edge filters read EdgeParams as pairs: pair 0 the luma fields, pair 1 the chroma fields.
int32_t PairIndexA(const EdgeParams& pairs, int pair) {
    // In the chroma mixed filters too, pair 0 comes from the fields named luma, so callers must
    // fill the record by neighbour, not by plane.
    return pair == 0 ? pairs.lumaIndexA : pairs.chromaIndexA;
}
int32_t PairIndexB(const EdgeParams& pairs, int pair) {
    return pair == 0 ? pairs.lumaIndexB : pairs.chromaIndexB;
}

void LumaMixedFrameMb(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& pairs) {
    for (int row = 0; row < 16; ++row)
        FilterLine(q0 + row * pitch, 1, bS[row], PairIndexA(pairs, row & 1), PairIndexB(pairs, row & 1),
                   true);
}
void LumaMixedFieldMb(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& pairs) {
    for (int row = 0; row < 16; ++row)
        FilterLine(q0 + row * pitch, 1, bS[row], PairIndexA(pairs, row >= 8), PairIndexB(pairs, row >= 8),
                   true);
}
void ChromaMixedFrameMb(uint8_t* cb, uint8_t* cr, const uint8_t* bS, int32_t pitch, const EdgeParams& pairs) {
    for (uint8_t* plane : {cb, cr})
        for (int row = 0; plane && row < 8; ++row)
            FilterLine(plane + row * pitch, 1, bS[4 * (row >> 1) + (row & 1)], PairIndexA(pairs, row & 1),
                       PairIndexB(pairs, row & 1), false);
}
void ChromaMixedFieldMb(uint8_t* cb, uint8_t* cr, const uint8_t* bS, int32_t pitch, const EdgeParams& pairs) {
    for (uint8_t* plane : {cb, cr})
        for (int row = 0; plane && row < 8; ++row)
            FilterLine(plane + row * pitch, 1, bS[2 * row], PairIndexA(pairs, row >= 4),
                       PairIndexB(pairs, row >= 4), false);
}

}  // namespace

DeblockKernels PlainDeblockKernels() {
    DeblockKernels kernels;
    kernels.LumaVerticalEdge = LumaVerticalPlain;
    kernels.LumaHorizontalEdge = LumaHorizontalPlain;
    kernels.ChromaVerticalEdge = ChromaVerticalPlain;
    kernels.ChromaHorizontalEdge = ChromaHorizontalPlain;
    kernels.LumaMixedEdgeFrameMb = LumaMixedFrameMb;
    kernels.LumaMixedEdgeFieldMb = LumaMixedFieldMb;
    kernels.ChromaMixedEdgeFrameMb = ChromaMixedFrameMb;
    kernels.ChromaMixedEdgeFieldMb = ChromaMixedFieldMb;
    return kernels;
}

DeblockKernels DeblockKernelsFor(uint32_t features) {
    DeblockKernels kernels = PlainDeblockKernels();
    // The SSE and AVX2 bits of the CPU feature flags (h264/front/CpuFeatures.h).
    constexpr uint32_t kSse = 4, kAvx2 = 256;
    // Only the four ordinary edge entries can be replaced; the mixed ones stay scalar. The AVX2
    // bit counts only together with the SSE bit: 260 asks for AVX2 forms, 256 alone keeps the
    // plain table.
    if (features & kSse) AddVectorEdgeFilters(kernels, (features & kAvx2) != 0);
    return kernels;
}
