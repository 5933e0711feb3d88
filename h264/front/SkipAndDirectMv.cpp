#include "h264/front/SkipAndDirectMv.h"

#include <algorithm>

#include "h264/pipeline/MvPrediction.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace {

// The macroblock's neighbour cells: A left of block 0, B above it, C above-right of the macroblock's top
// row, D above-left.
constexpr int kCellA = 11, kCellB = 4, kCellC = 8, kCellD = 3;

// The smaller index when both are used, else the one that is used (negative when neither is).
int8_t MinPositive(int8_t x, int8_t y) {
    if (x >= 0 && y >= 0) return std::min(x, y);
    return x < 0 ? y : x;
}

}  // namespace

int32_t PredictSkipMv(const MotionCaches& caches) {
    return PredictMv(caches, 0, 0, 4, 0);
}

SpatialDirectPrediction PredictSpatialDirect(const MotionCaches& caches) {
    SpatialDirectPrediction prediction;
    for (int list = 0; list < 2; ++list) {
        const auto& ref = caches.refIdx[list];
        const int8_t refC = ref[kCellC] == kRefNotAvailable ? ref[kCellD] : ref[kCellC];
        const int8_t refIdx = MinPositive(MinPositive(ref[kCellA], ref[kCellB]), refC);
        if (refIdx < 0) continue;
        prediction.refIdx[list] = refIdx;
        prediction.mv[list] = PredictMv(caches, refIdx, 0, 4, list);
    }
    return prediction;
}
