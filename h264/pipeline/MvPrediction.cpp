#include "h264/pipeline/MvPrediction.h"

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
