// Direct-mode motion of B macroblocks in frames: the co-located fetch and the spatial and temporal
// derivations, on real frame stores (2 x 2 macroblocks) whose motion arrays the tests fill.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "h264/front/DecodedPicture.h"
#include "h264/front/DirectMotion.h"
#include "h264/front/PictureMotionRows.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace {

struct DirectFixture {
    explicit DirectFixture(int32_t spatial, int32_t inference = 1) {
        for (auto* store : {&current, &col, &ref0, &ref1}) {
            *store = CreateFrameStore(PictureGeometry{32, 32, 16, 16, false});
            EXPECT_NE(*store, nullptr);
        }
        Frame(col).RefPicId = 2 * 8;
        Frame(col).PicOrderCnt = 8;
        Frame(ref0).RefPicId = 2 * 0;
        Frame(ref1).RefPicId = 2 * 2;
        Frame(ref1).PicOrderCnt = 2;
        Frame(current).PicOrderCnt = 4;
        list0 = {&Frame(ref0), &Frame(ref1), &Frame(col)};
        list1 = {&Frame(col), &Frame(ref0)};
        ClearMotion(Frame(current));
        ClearMotion(Frame(col));
        rows = std::make_unique<PictureMotionRows>(Frame(current));
        slice.spatial = spatial;
        slice.direct8x8Inference = inference;
        slice.currentPoc = 4;
        slice.numRefIdxL0Active = 3;
        slice.frameLists = {RefPicListView{list0.data(), 3}, RefPicListView{list1.data(), 2}};
        for (DecodedPicture* p : list0)
            scale.push_back(TemporalScaleFactor(4, p->PicOrderCnt, 8));
        slice.scaleFactors = {scale.data(), nullptr, nullptr};
        slice.current = rows->Motion();
        for (auto& refs : caches.refIdx)
            refs.fill(kRefNotAvailable);
        // The macroblock at (1, 1): 4x4 position (4, 4).
        work.mb_x = work.mb_y = 1;
        work.x4 = work.y4 = 4;
        work.CurrMbAddr = 3;
    }
    static DecodedPicture& Frame(std::unique_ptr<FrameStore>& store) { return *store->Frame; }
    static void ClearMotion(DecodedPicture& p) {
        for (int list = 0; list < 2; ++list) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    p.RefIdx[list][r][c] = -1;
                    p.RefId[list][r][c] = 0;
                }
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    p.Mv[list][r][c] = 0;
        }
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.FieldMb[r][c] = 0;
    }
    // Sets the co-located picture's 8x8 block (x8, y8) in list `list`, with one vector for its 4x4 blocks.
    void SetCol(int list, int x8, int y8, int8_t refIdx, int32_t refId, int32_t mv) {
        DecodedPicture& c = Frame(col);
        c.RefIdx[list][y8][x8] = refIdx;
        c.RefId[list][y8][x8] = refId;
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                c.Mv[list][2 * y8 + r][2 * x8 + k] = mv;
    }
    // Runs both steps for a B_Skip macroblock.
    int Derive(int32_t shape = 0) {
        mb.subKind = {kSubDirect, kSubDirect, kSubDirect, kSubDirect};
        EXPECT_EQ(SelectColocated(slice, mb, work, colocated), 0);
        return DeriveDirectMotion(slice, caches, work, shape, colocated, mb);
    }
    int32_t Mv(int list, int x4, int y4) { return Frame(current).Mv[list][4 + y4][4 + x4]; }
    int8_t RefIdx(int list, int q) { return Frame(current).RefIdx[list][2 + q / 2][2 + q % 2]; }
    int32_t RefId(int list, int q) { return Frame(current).RefId[list][2 + q / 2][2 + q % 2]; }

    std::unique_ptr<FrameStore> current, col, ref0, ref1;
    std::vector<DecodedPicture*> list0, list1;
    std::vector<int32_t> scale;
    std::unique_ptr<PictureMotionRows> rows;
    DirectSlice slice;
    MotionCaches caches;
    MbWorkArea work;
    MbInfo mb;
    ColocatedMotion colocated;
};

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
