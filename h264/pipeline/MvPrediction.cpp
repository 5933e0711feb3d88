#include "h264/pipeline/MvPrediction.h"

#include <algorithm>

#include "h264/pipeline/NeighbourCaches.h"

namespace {

int32_t Median3(int32_t a, int32_t b, int32_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Cells of the partition's neighbours A (left), B (above) and C (above-right, or D above-left when C is not
// available: C lies to the right of the macroblock or has not been decoded yet).
struct NeighbourCells {
    int a, b, c;
};

NeighbourCells CellsOf(const MotionCaches& caches, int blkIdx, int width, int list) {
    const int cell = BlockCachePos[blkIdx];
    NeighbourCells n{cell - 1, cell - 8, cell - 8 + width};
    if (caches.refIdx[list][n.c] == kRefNotAvailable) {
        // The up-left neighbour of a block in the macroblock's left column is in the copy column.
        const bool leftColumn = blkIdx == 0 || blkIdx == 2 || blkIdx == 8 || blkIdx == 10;
        n.c = leftColumn ? cell - 10 : cell - 9;
    }
    return n;
}

}  // namespace

int32_t MedianMv(int32_t a, int32_t b, int32_t c) {
    return PackMv(Median3(MvX(a), MvX(b), MvX(c)), Median3(MvY(a), MvY(b), MvY(c)));
}

int32_t PredictMv(const MotionCaches& caches, int refIdx, int blkIdx, int width, int list) {
    const NeighbourCells n = CellsOf(caches, blkIdx, width, list);
    const auto& ref = caches.refIdx[list];
    const auto& mv = caches.mv[list];
    // B and C both missing: A stands for all three (a missing A holds vector 0).
    if (ref[n.b] == kRefNotAvailable && ref[n.c] == kRefNotAvailable) return mv[n.a];
    const bool matchA = ref[n.a] == refIdx, matchB = ref[n.b] == refIdx, matchC = ref[n.c] == refIdx;
    if (matchA + matchB + matchC == 1) return matchA ? mv[n.a] : matchB ? mv[n.b] : mv[n.c];
    return MedianMv(mv[n.a], mv[n.b], mv[n.c]);
}

int32_t PredictMv16x8(const MotionCaches& caches, int refIdx, int blkIdx, int list) {
    // The upper partition prefers B, the lower one A (the left neighbour of its first row).
    const int preferred = blkIdx == 0 ? BlockCachePos[0] - 8 : BlockCachePos[8] - 1;
    if (caches.refIdx[list][preferred] == refIdx) return caches.mv[list][preferred];
    return PredictMv(caches, refIdx, blkIdx, 4, list);
}

int32_t PredictMv8x16(const MotionCaches& caches, int refIdx, int blkIdx, int list) {
    // The left partition prefers A, the right one C (D when C is missing).
    int preferred = BlockCachePos[0] - 1;
    if (blkIdx != 0) {
        const int above = BlockCachePos[blkIdx] - 8;  // cell 6
        preferred = caches.refIdx[list][above + 2] == kRefNotAvailable ? above - 1 : above + 2;
    }
    if (caches.refIdx[list][preferred] == refIdx) return caches.mv[list][preferred];
    return PredictMv(caches, refIdx, blkIdx, 2, list);
}
