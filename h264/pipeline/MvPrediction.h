// Motion-vector prediction of a partition from its neighbours in the caches (ISO/IEC 14496-10, 8.4.1.3):
// the median rule, the directional rules of 16x8 and 8x16 partitions, and the rules for neighbours that are
// not available.
#pragma once

#include <cstdint>

struct MotionCaches;

// Component-wise median of three packed vectors (signed 16-bit components).
int32_t MedianMv(int32_t a, int32_t b, int32_t c);

// The prediction for a partition of width 4, 2 or 1 (in 4x4 blocks) whose first 4x4 block is blkIdx.
int32_t PredictMv(const MotionCaches& caches, int refIdx, int blkIdx, int width, int list);
// 16x8 partitions: blkIdx 0 (upper) or 8 (lower).
int32_t PredictMv16x8(const MotionCaches& caches, int refIdx, int blkIdx, int list);
// 8x16 partitions: blkIdx 0 (left) or 4 (right).
int32_t PredictMv8x16(const MotionCaches& caches, int refIdx, int blkIdx, int list);
