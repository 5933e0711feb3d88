// Motion-vector prediction of a partition from its neighbours in the caches (ISO/IEC 14496-10, 8.4.1.3):
// the median rule, the directional rules of 16x8 and 8x16 partitions, and the rules for neighbours that are
// not available. The median rule is inline: the readers and the direct derivation call it for every
// partition.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "h264/pipeline/NeighbourCaches.h"

namespace mv_prediction {

inline int32_t Median3(int32_t a, int32_t b, int32_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Cells of the partition's neighbours A (left), B (above) and C (above-right, or D above-left when C is not
// available: C lies to the right of the macroblock or has not been decoded yet).
struct NeighbourCells {
    int a, b, c;
};

inline NeighbourCells CellsOf(const MotionCaches& caches, int blkIdx, int width, int list) {
    const int cell = BlockCachePos[blkIdx];
    NeighbourCells n{cell - 1, cell - 8, cell - 8 + width};
    if (caches.refIdx[list][n.c] == kRefNotAvailable) {
        // The up-left neighbour of a block in the macroblock's left column is in the copy column.
        const bool leftColumn = blkIdx == 0 || blkIdx == 2 || blkIdx == 8 || blkIdx == 10;
        n.c = leftColumn ? cell - 10 : cell - 9;
    }
    return n;
}

}  // namespace mv_prediction

// Component-wise median of three packed vectors (signed 16-bit components): both components at once in
// 16-bit lanes where SSE2 is there.
inline int32_t MedianMv(int32_t a, int32_t b, int32_t c) {
#if defined(__SSE2__)
    const __m128i va = _mm_cvtsi32_si128(a), vb = _mm_cvtsi32_si128(b), vc = _mm_cvtsi32_si128(c);
    return _mm_cvtsi128_si32(_mm_max_epi16(_mm_min_epi16(va, vb), _mm_min_epi16(_mm_max_epi16(va, vb), vc)));
#else
    using mv_prediction::Median3;
    return PackMv(Median3(MvX(a), MvX(b), MvX(c)), Median3(MvY(a), MvY(b), MvY(c)));
#endif
}

// The prediction for a partition of width 4, 2 or 1 (in 4x4 blocks) whose first 4x4 block is blkIdx.
inline int32_t PredictMv(const MotionCaches& caches, int refIdx, int blkIdx, int width, int list) {
    const mv_prediction::NeighbourCells n = mv_prediction::CellsOf(caches, blkIdx, width, list);
    const auto& ref = caches.refIdx[list];
    const auto& mv = caches.mv[list];
    // B and C both missing: A stands for all three (a missing A holds vector 0).
    if (ref[n.b] == kRefNotAvailable && ref[n.c] == kRefNotAvailable) return mv[n.a];
    const bool matchA = ref[n.a] == refIdx, matchB = ref[n.b] == refIdx, matchC = ref[n.c] == refIdx;
    if (matchA + matchB + matchC == 1) return matchA ? mv[n.a] : matchB ? mv[n.b] : mv[n.c];
    return MedianMv(mv[n.a], mv[n.b], mv[n.c]);
}

// 16x8 partitions: blkIdx 0 (upper) or 8 (lower).
int32_t PredictMv16x8(const MotionCaches& caches, int refIdx, int blkIdx, int list);
// 8x16 partitions: blkIdx 0 (left) or 4 (right).
int32_t PredictMv8x16(const MotionCaches& caches, int refIdx, int blkIdx, int list);
