// The motion of macroblocks that carry no motion-vector difference: the P_Skip vector (8.4.1.1 of
// ISO/IEC 14496-10) and the macroblock-wide reference indices and vectors of spatial direct prediction
// (8.4.1.2.2), both from the neighbours A, B and C (D in place of a missing C) in the neighbour caches.
#pragma once

#include <cstdint>

struct MotionCaches;

// The list-0 16x16 prediction for reference index 0. Whether a P_Skip macroblock takes it or the zero
// vector (a neighbour missing or still) is the caller's decision.
int32_t PredictSkipMv(const MotionCaches& caches);

struct SpatialDirectPrediction {
    int8_t refIdx[2] = {-1, -1};  // negative when the list is not used
    int32_t mv[2] = {0, 0};       // 0 for an unused list
};

// Per list: refIdx = MinPositive(MinPositive(refIdxA, refIdxB), refIdxC), and when it is not negative the
// prediction for that index.
SpatialDirectPrediction PredictSpatialDirect(const MotionCaches& caches);
