// Direct-mode motion of B macroblocks in frames: the co-located fetch and the spatial and temporal
// derivations, on real frame stores (2 x 2 macroblocks) whose motion arrays the tests fill.
#include <gtest/gtest.h>

#include "h264/front/tests/DirectFixture.h"

namespace {

using h264_test::DirectFixture;

TEST(TemporalScaleFactor, HalfwayAndZeroDistance) {
    EXPECT_EQ(TemporalScaleFactor(4, 0, 8), 128);
    EXPECT_EQ(TemporalScaleFactor(4, 8, 8), kNoScaleFactor);
    EXPECT_EQ(TemporalScaleFactor(2, 0, 8), 64);
    EXPECT_EQ(TemporalScaleFactor(100, 0, 1), 1023) << "clipped";
}

TEST(TemporalDirect, IntraColocatedUsesIndexZeroWithZeroVectors) {
    DirectFixture f(0);
    ASSERT_EQ(f.Derive(), 0);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(f.mb.predFlags[q], kPredBi);
        EXPECT_EQ(f.RefIdx(0, q), 0);
        EXPECT_EQ(f.RefIdx(1, q), 0);
        EXPECT_EQ(f.RefId(0, q), 0);
        EXPECT_EQ(f.RefId(1, q), 16);
    }
    EXPECT_EQ(f.Mv(0, 0, 0), 0);
}

TEST(TemporalDirect, HalfwayPictureScalesTheColocatedVector) {
    DirectFixture f(0);
    for (int y8 = 2; y8 < 4; ++y8)
        for (int x8 = 2; x8 < 4; ++x8)
            f.SetCol(0, x8, y8, 0, 0, PackMv(7, -3));
    ASSERT_EQ(f.Derive(), 0);
    for (int b = 0; b < 16; ++b) {
        EXPECT_EQ(f.Mv(0, b % 4, b / 4), PackMv(4, -1)) << b;
        EXPECT_EQ(f.Mv(1, b % 4, b / 4), PackMv(-3, 2)) << b;
    }
    EXPECT_EQ(f.RefIdx(0, 0), 0);
}

TEST(TemporalDirect, ReferenceFoundByIdentityAndZeroDistanceLeavesTheVector) {
    DirectFixture f(0);
    // The co-located block refers to the picture that is RefPicList0[2]: the list-1 picture itself, td = 0.
    f.SetCol(0, 2, 2, 1, 16, PackMv(6, 2));
    // Another quadrant refers to RefPicList0[1] (poc 2): DistScaleFactor (2 / 6) * 256 = 85.
    f.SetCol(0, 3, 2, 0, 4, PackMv(12, -6));
    ASSERT_EQ(f.Derive(), 0);
    EXPECT_EQ(f.RefIdx(0, 0), 2);
    EXPECT_EQ(f.RefId(0, 0), 16);
    EXPECT_EQ(f.Mv(0, 0, 0), PackMv(6, 2));
    EXPECT_EQ(f.Mv(1, 0, 0), 0);
    EXPECT_EQ(f.RefIdx(0, 1), 1);
    const int32_t factor = TemporalScaleFactor(4, 2, 8);
    EXPECT_EQ(factor, 85);
    EXPECT_EQ(f.Mv(0, 2, 0), PackMv((85 * 12 + 128) >> 8, (85 * -6 + 128) >> 8));
    EXPECT_EQ(f.Mv(1, 2, 0), PackMv(((85 * 12 + 128) >> 8) - 12, ((85 * -6 + 128) >> 8) + 6));
}

TEST(TemporalDirect, FourByFourGranularityScalesEachBlock) {
    DirectFixture f(0, 0);
    f.SetCol(0, 2, 2, 0, 0, 0);
    f.Frame(f.col).Mv[0][4][5] = PackMv(8, 8);  // block 1 of quadrant 0
    ASSERT_EQ(f.Derive(), 0);
    EXPECT_EQ(f.Mv(0, 0, 0), 0);
    EXPECT_EQ(f.Mv(0, 1, 0), PackMv(4, 4));
    EXPECT_EQ(f.Mv(1, 1, 0), PackMv(-4, -4));
}

TEST(SpatialDirect, StillColocatedBlocksZeroTheIndexZeroVector) {
    DirectFixture f(1);
    // Neighbours: A uses list-0 index 0 with (9, 9); list 1 unused everywhere.
    f.caches.refIdx[0][11] = 0;
    f.caches.mv[0][11] = PackMv(9, 9);
    // Quadrant 0 still (index 0, vector within 1), quadrant 1 moving, quadrants 2 and 3 intra (moving).
    f.SetCol(0, 2, 2, 0, 0, PackMv(1, -1));
    f.SetCol(0, 3, 2, 0, 0, PackMv(2, 0));
    ASSERT_EQ(f.Derive(), 0);
    EXPECT_EQ(f.Mv(0, 0, 0), 0);
    EXPECT_EQ(f.Mv(0, 1, 1), 0);
    EXPECT_EQ(f.Mv(0, 2, 0), PackMv(9, 9));
    EXPECT_EQ(f.Mv(0, 0, 2), PackMv(9, 9));
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(f.mb.predFlags[q], kPredL0);
        EXPECT_EQ(f.RefIdx(0, q), 0);
        EXPECT_EQ(f.RefIdx(1, q), -1);
    }
}

TEST(SpatialDirect, FourByFourGranularityTestsEachBlockUnlessTheShapeIsWhole) {
    // Without direct_8x8_inference_flag: the co-located quadrant 0 moves except for its block 3, still.
    for (const int32_t shape : {0, 1}) {
        DirectFixture f(1, 0);
        f.caches.refIdx[0][11] = 0;
        f.caches.mv[0][11] = PackMv(9, 9);
        f.SetCol(0, 2, 2, 0, 0, PackMv(6, 0));
        f.Frame(f.col).Mv[0][5][5] = PackMv(1, 1);
        ASSERT_EQ(f.Derive(shape), 0);
        // Shape 0 takes each block's own co-located block; a whole shape takes the quadrant's corner.
        EXPECT_EQ(f.Mv(0, 1, 1), shape == 0 ? 0 : PackMv(9, 9)) << shape;
        EXPECT_EQ(f.Mv(0, 0, 0), PackMv(9, 9)) << shape;
        EXPECT_EQ(f.Mv(0, 1, 0), PackMv(9, 9)) << shape;
        EXPECT_EQ(f.Mv(0, 0, 1), PackMv(9, 9)) << shape;
    }
}

TEST(SpatialDirect, LongTermListOnePictureKeepsTheVector) {
    DirectFixture f(1);
    f.caches.refIdx[0][11] = 0;
    f.caches.mv[0][11] = PackMv(9, 9);
    f.SetCol(0, 2, 2, 0, 0, 0);
    f.Frame(f.col).LongTerm = 1;
    ASSERT_EQ(f.Derive(), 0);
    EXPECT_EQ(f.Mv(0, 0, 0), PackMv(9, 9));
}

TEST(SpatialDirect, NeighboursUsingNeitherListGiveBothListsIndexZero) {
    DirectFixture f(1);
    f.SetCol(0, 2, 2, 0, 0, PackMv(5, 5));
    ASSERT_EQ(f.Derive(), 0);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(f.mb.predFlags[q], kPredBi);
        EXPECT_EQ(f.RefIdx(0, q), 0);
        EXPECT_EQ(f.RefIdx(1, q), 0);
    }
    EXPECT_EQ(f.Mv(0, 0, 0), 0);
    EXPECT_EQ(f.Mv(1, 3, 3), 0);
}

TEST(SpatialDirect, IndexOutsideTheListDamagesTheMacroblock) {
    DirectFixture f(1);
    f.caches.refIdx[1][11] = 5;  // RefPicList1 has two entries
    EXPECT_EQ(f.Derive(), -1);
    EXPECT_EQ(f.mb.predFlags[0], kPredBi);
    EXPECT_EQ(f.RefIdx(1, 0), 0);
}

TEST(DirectMotion, OnlyDirectQuadrantsAreWritten) {
    DirectFixture f(0);
    f.mb.subKind = {kSub8x8, kSubDirect, kSub8x8, kSub8x8};
    f.mb.predFlags = {kPredL0, 0, kPredL0, kPredL0};
    f.Frame(f.current).RefIdx[0][2][2] = 1;
    ASSERT_EQ(SelectColocated(f.slice, f.mb, f.work, f.colocated), 0);
    ASSERT_EQ(DeriveDirectMotion(f.slice, f.caches, f.work, 0, f.colocated, f.mb), 0);
    EXPECT_EQ(f.RefIdx(0, 0), 1);
    EXPECT_EQ(f.mb.predFlags[0], kPredL0);
    EXPECT_EQ(f.mb.predFlags[1], kPredBi);
    EXPECT_EQ(f.RefIdx(1, 1), 0);
}

}  // namespace
