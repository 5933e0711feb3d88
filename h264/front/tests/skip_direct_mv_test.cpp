// The P_Skip vector and the spatial-direct reference indices and vectors from the neighbours A (cell 11),
// B (cell 4), C (cell 8) and D (cell 3, in place of a missing C).
#include <gtest/gtest.h>

#include "h264/front/SkipAndDirectMv.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace {

// The neighbour setup copies D into cell 2 as well (the up-left cell of block 0's row).
constexpr int kA = 11, kB = 4, kC = 8, kD = 3, kDCopy = 2;

struct Neighbour {
    int8_t refIdx;
    int32_t x, y;
};

MotionCaches Caches(int list, Neighbour a, Neighbour b, Neighbour c, Neighbour d = {kRefNotAvailable, 0, 0}) {
    MotionCaches caches;
    for (auto& refs : caches.refIdx)
        refs.fill(kRefNotAvailable);
    const std::pair<int, Neighbour> cells[] = {{kA, a}, {kB, b}, {kC, c}, {kD, d}, {kDCopy, d}};
    for (const auto& [cell, n] : cells) {
        caches.refIdx[list][cell] = n.refIdx;
        caches.mv[list][cell] = PackMv(n.x, n.y);
    }
    return caches;
}

TEST(PredictSkipMv, MedianOfThreeNeighboursUsingIndexZero) {
    EXPECT_EQ(PredictSkipMv(Caches(0, {0, 4, 0}, {0, 8, -2}, {0, 2, 6})), PackMv(4, 0));
}

TEST(PredictSkipMv, OnlyNeighbourWithIndexZeroGivesItsVector) {
    EXPECT_EQ(PredictSkipMv(Caches(0, {1, 40, 40}, {0, -3, 5}, {2, 90, 90})), PackMv(-3, 5));
    EXPECT_EQ(PredictSkipMv(Caches(0, {-1, 0, 0}, {0, -3, 5}, {1, 90, 90})), PackMv(-3, 5));
}

TEST(PredictSkipMv, DTakesCsPlaceWhenCIsMissing) {
    // C missing: D (index 0, vector (7, 7)) is the only match.
    EXPECT_EQ(PredictSkipMv(Caches(0, {1, 1, 1}, {2, 2, 2}, {kRefNotAvailable, 50, 50}, {0, 7, 7})),
              PackMv(7, 7));
    // With D as the third neighbour the median takes D's vector, never C's cell.
    EXPECT_EQ(PredictSkipMv(Caches(0, {0, 1, 1}, {0, 9, 9}, {kRefNotAvailable, 50, 50}, {0, 5, 5})),
              PackMv(5, 5));
}

TEST(PredictSpatialDirect, SmallestUsedIndexAndItsPrediction) {
    const auto p = PredictSpatialDirect(Caches(0, {2, 10, 10}, {-1, 20, 20}, {1, 30, -30}));
    EXPECT_EQ(p.refIdx[0], 1);
    EXPECT_EQ(p.mv[0], PackMv(30, -30)) << "only C uses index 1";
    EXPECT_EQ(p.refIdx[1], -1) << "no neighbour uses list 1";
    EXPECT_EQ(p.mv[1], 0);
}

TEST(PredictSpatialDirect, ListsAreDerivedSeparately) {
    MotionCaches caches = Caches(1, {0, 3, 3}, {0, 5, 1}, {0, -1, 9});
    caches.refIdx[0][kA] = 1;
    caches.refIdx[0][kB] = 0;
    caches.mv[0][kB] = PackMv(-8, 2);
    const auto p = PredictSpatialDirect(caches);
    EXPECT_EQ(p.refIdx[0], 0);
    EXPECT_EQ(p.mv[0], PackMv(-8, 2));
    EXPECT_EQ(p.refIdx[1], 0);
    EXPECT_EQ(p.mv[1], PackMv(3, 3));
}

TEST(PredictSpatialDirect, MissingCUsesDsIndex) {
    const auto p =
        PredictSpatialDirect(Caches(0, {3, 1, 1}, {-1, 0, 0}, {kRefNotAvailable, 0, 0}, {2, 6, 6}));
    EXPECT_EQ(p.refIdx[0], 2);
    EXPECT_EQ(p.mv[0], PackMv(6, 6));
}

TEST(PredictSpatialDirect, NoNeighbourUsesEitherList) {
    const auto p = PredictSpatialDirect(Caches(0, {-1, 4, 4}, {kRefNotAvailable, 0, 0}, {-1, 0, 0}));
    EXPECT_EQ(p.refIdx[0], -1);
    EXPECT_EQ(p.refIdx[1], -1);
    EXPECT_EQ(p.mv[0], 0);
    EXPECT_EQ(p.mv[1], 0);
}

}  // namespace
