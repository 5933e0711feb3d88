// What the neighbour setup loads into the caches of a frame or field picture: motion of the neighbouring
// 4x4 blocks from the picture's arrays, the cells that are never decoded before their use, the intra
// availability masks (checked against the geometry of each 4x4 block's neighbouring samples) and the intra
// prediction-mode cache.
#include <gtest/gtest.h>

#include <string>

#include "h264/pipeline/tests/support/MbTestPicture.h"

namespace {

// Every 4x4 block of the picture gets a vector naming its position and, per 8x8 block, an index naming it.
void MarkEveryBlock(MbTestPicture& picture, int width4, int height4) {
    for (int list = 0; list < 2; ++list)
        for (int y = 0; y < height4; ++y)
            for (int x = 0; x < width4; ++x) {
                picture.SetMv(list, x, y, PackMv(x + 100 * list, y));
                picture.SetRef(list, x, y, static_cast<int8_t>((y / 2) * 10 + x / 2 + list));
            }
}

struct Expected {
    int cell;
    int x4, y4;  // the block whose motion the cell holds
};

void ExpectCells(const MbTestPicture& picture, int list, std::initializer_list<Expected> cells,
                 const std::string& what) {
    for (const Expected& e : cells) {
        const int32_t mv = picture.context.caches.mv[static_cast<size_t>(list)][static_cast<size_t>(e.cell)];
        EXPECT_EQ(MvX(mv), e.x4 + 100 * list) << what << " cell " << e.cell;
        EXPECT_EQ(MvY(mv), e.y4) << what << " cell " << e.cell;
        EXPECT_EQ(picture.context.caches.refIdx[static_cast<size_t>(list)][static_cast<size_t>(e.cell)],
                  (e.y4 / 2) * 10 + e.x4 / 2 + list)
            << what << " cell " << e.cell;
    }
}

// A 3x3 picture decoded in raster order as one slice up to the centre macroblock (address 4, at 4x4 block
// (4, 4)).
MbTestPicture CentreOfInterPicture(int32_t slice_type) {
    MbTestPicture picture(3, 3, slice_type);
    MarkEveryBlock(picture, 12, 12);
    StartSliceMbs(picture.context);
    for (int addr = 0; addr < 4; ++addr)
        picture.Setup(addr, kMb16x16);
    return picture;
}

TEST(NeighbourCachesTest, OnePartitionLoadsOnlyTheMacroblocksNeighbours) {
    for (const int32_t kind : {kMbSkipOrDirect, kMb16x16}) {
        MbTestPicture picture = CentreOfInterPicture(kSliceP);
        picture.Setup(4, kind);
        ExpectCells(picture, 0, {{4, 4, 3}, {11, 3, 4}, {8, 8, 3}, {3, 3, 3}, {2, 3, 3}},
                    "kind " + std::to_string(kind));
    }
}

TEST(NeighbourCachesTest, PartitionedMacroblockLoadsEveryNeighbourCellAndBlocksTheUndecodedOnes) {
    for (const int32_t kind : {kMb16x8, kMb8x16, kMb8x8}) {
        MbTestPicture picture = CentreOfInterPicture(kSliceP);
        picture.Setup(4, kind);
        const std::string what = "kind " + std::to_string(kind);
        ExpectCells(picture, 0,
                    {{4, 4, 3},
                     {5, 5, 3},
                     {6, 6, 3},
                     {7, 7, 3},  // above
                     {11, 3, 4},
                     {19, 3, 5},
                     {27, 3, 6},
                     {35, 3, 7},  // left
                     {10, 3, 4},
                     {18, 3, 5},
                     {26, 3, 6},
                     {2, 3, 3},  // up-left of the left-column blocks
                     {3, 3, 3},
                     {8, 8, 3}},  // above-left, above-right
                    what);
        for (const int cell : {14, 16, 24, 30, 32}) {
            EXPECT_EQ(picture.context.caches.refIdx[0][static_cast<size_t>(cell)], kRefNotAvailable)
                << what << cell;
            EXPECT_EQ(picture.context.caches.mv[0][static_cast<size_t>(cell)], 0) << what << cell;
        }
    }
}

TEST(NeighbourCachesTest, BSlicesLoadTheListsThatTheMacroblockUses) {
    struct Case {
        uint8_t predFlags;
        bool list0, list1;
    };
    for (const Case c : {Case{kPredL0, true, false}, Case{kPredL1, false, true}, Case{kPredBi, true, true}}) {
        MbTestPicture picture = CentreOfInterPicture(kSliceB);
        for (auto& list : picture.context.caches.refIdx)
            list.fill(99);
        picture.Setup(4, kMb16x16, c.predFlags);
        const std::string what = "predFlags " + std::to_string(c.predFlags);
        if (c.list0) ExpectCells(picture, 0, {{4, 4, 3}, {11, 3, 4}}, what);
        if (c.list1) ExpectCells(picture, 1, {{4, 4, 3}, {11, 3, 4}}, what);
        EXPECT_EQ(picture.context.caches.refIdx[0][4] == 99, !c.list0) << what;
        EXPECT_EQ(picture.context.caches.refIdx[1][4] == 99, !c.list1) << what;
    }
}

TEST(NeighbourCachesTest, IntraNeighboursAreAvailableButUseNoList) {
    MbTestPicture picture(3, 3, kSliceP);
    MarkEveryBlock(picture, 12, 12);
    StartSliceMbs(picture.context);
    for (int addr = 0; addr < 4; ++addr)
        picture.Setup(addr, addr == 1 ? kMbIntra16x16 : kMb16x16);
    picture.Setup(4, kMb16x8);
    for (const int cell : {4, 5, 6, 7}) {
        EXPECT_EQ(picture.context.caches.refIdx[0][static_cast<size_t>(cell)], kRefUnused) << cell;
        EXPECT_EQ(picture.context.caches.mv[0][static_cast<size_t>(cell)], 0) << cell;
    }
    ExpectCells(picture, 0, {{11, 3, 4}, {3, 3, 3}, {8, 8, 3}}, "inter neighbours");
}

TEST(NeighbourCachesTest, ABlockThatDoesNotUseTheListCountsWithVectorZero) {
    MbTestPicture picture = CentreOfInterPicture(kSliceB);
    picture.SetRef(1, 3, 4, kRefUnused);  // the left neighbour's upper 8x8 block predicts from list 0 only
    picture.Setup(4, kMb16x16, kPredBi);
    EXPECT_EQ(picture.context.caches.refIdx[1][11], kRefUnused);
    EXPECT_EQ(picture.context.caches.mv[1][11], 0) << "not the vector the array still holds";
    ExpectCells(picture, 0, {{11, 3, 4}}, "list 0");
}

// Whether the samples on one side of a 4x4 block may be used, worked out from where they lie: inside the
// macroblock (then decoded before the block in luma4x4BlkIdx order), or in neighbour A, B, C or D.
struct Usable {
    bool a, b, c, d;
};

int BlkIdxAt(int bx, int by) {
    return (by / 2) * 8 + (bx / 2) * 4 + (by % 2) * 2 + bx % 2;
}

bool SampleUsable(int blkIdx, int nx, int ny, const Usable& u) {
    if (nx >= 4) return ny < 0 && u.c;  // right of the macroblock: only above it, in C
    if (nx < 0 && ny < 0) return u.d;
    if (nx < 0) return u.a;
    if (ny < 0) return u.b;
    return BlkIdxAt(nx, ny) < blkIdx;
}

uint16_t MaskOf(const Usable& u, int dx, int dy) {
    uint16_t mask = 0;
    for (int blkIdx = 0; blkIdx < 16; ++blkIdx) {
        const int bx = (blkIdx / 4 % 2) * 2 + blkIdx % 2, by = (blkIdx / 8) * 2 + blkIdx / 2 % 2;
        if (SampleUsable(blkIdx, bx + dx, by + dy, u)) mask |= static_cast<uint16_t>(1u << (15 - blkIdx));
    }
    return mask;
}

void ExpectMasks(const MbWorkArea& w, const Usable& u, const std::string& what) {
    EXPECT_EQ(w.leftMask, MaskOf(u, -1, 0)) << what;
    EXPECT_EQ(w.topMask, MaskOf(u, 0, -1)) << what;
    EXPECT_EQ(w.topLeftMask, MaskOf(u, -1, -1)) << what;
    EXPECT_EQ(w.topRightMask, MaskOf(u, 1, -1)) << what;
}

TEST(NeighbourCachesTest, IntraAvailabilityMasksFollowTheNeighbouringSamples) {
    // The centre macroblock of a 3x3 picture with constrained intra prediction: each neighbour is intra
    // (usable) or inter (not usable).
    for (int pattern = 0; pattern < 16; ++pattern) {
        const Usable u{(pattern & 1) != 0, (pattern & 2) != 0, (pattern & 4) != 0, (pattern & 8) != 0};
        MbTestPicture picture(3, 3, kSliceP);
        picture.pps.constrained_intra_pred_flag = 1;
        StartSliceMbs(picture.context);
        const int32_t neighbourKind[4] = {u.d ? kMbIntra4x4 : kMb16x16, u.b ? kMbIntra16x16 : kMb16x16,
                                          u.c ? kMbIPCM : kMb16x16, u.a ? kMbIntra8x8 : kMb8x8};
        for (int addr = 0; addr < 4; ++addr)
            picture.Setup(addr, neighbourKind[addr]);
        picture.Setup(4, kMbIntra16x16);
        ExpectMasks(picture.context.work, u, "pattern " + std::to_string(pattern));
    }
    // Without constrained intra prediction inter neighbours are usable, but not those of another slice.
    struct SliceCase {
        int firstMbOfSlice;
        Usable u;
    };
    for (const SliceCase c :
         {SliceCase{0, {true, true, true, true}}, SliceCase{2, {true, false, true, false}},
          SliceCase{3, {true, false, false, false}}, SliceCase{4, {false, false, false, false}}}) {
        MbTestPicture picture(3, 3, kSliceP);
        StartSliceMbs(picture.context);
        for (int addr = 0; addr < 5; ++addr) {
            if (addr == c.firstMbOfSlice) StartSliceMbs(picture.context);
            picture.Setup(addr, addr == 4 ? kMbIntra4x4 : kMb16x16);
        }
        ExpectMasks(picture.context.work, c.u, "slice from " + std::to_string(c.firstMbOfSlice));
    }
}

TEST(NeighbourCachesTest, IntraModeCacheTakesSavedModesOfINxNNeighboursOnly) {
    struct Case {
        int32_t kindB, kindA;
        int constrained;
        int8_t above[4], left[4];
    };
    // Saved modes of every neighbour: right column 1, 2, 3, 4; bottom row 5, 6, 7 and then entry 3 (4).
    const Case cases[] = {
        {kMbIntra4x4, kMbIntra8x8, 1, {5, 6, 7, 4}, {1, 2, 3, 4}},
        {kMbIntra16x16, kMbIPCM, 1, {2, 2, 2, 2}, {2, 2, 2, 2}},
        {kMb16x16, kMbSkipOrDirect, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
        {kMb16x16, kMb8x8, 1, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        MbTestPicture picture(2, 2, kSliceP);
        picture.pps.constrained_intra_pred_flag = c.constrained;
        StartSliceMbs(picture.context);
        picture.Setup(0, kMb16x16);
        picture.Setup(1, c.kindB);
        picture.Setup(2, c.kindA);
        for (auto& saved : picture.context.savedIntraModes)
            saved = {1, 2, 3, 4, 5, 6, 7, 0};
        picture.Setup(3, kMbIntra4x4);
        const auto& modes = picture.context.work.intraModes;
        const std::string what = "B kind " + std::to_string(c.kindB) + ", A kind " + std::to_string(c.kindA);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(modes[static_cast<size_t>(4 + i)], c.above[i]) << what << " above " << i;
            EXPECT_EQ(modes[static_cast<size_t>(11 + 8 * i)], c.left[i]) << what << " left " << i;
        }
    }
    // A macroblock in the first row and column: nothing to predict from.
    MbTestPicture picture(2, 2, kSliceI);
    StartSliceMbs(picture.context);
    picture.Setup(0, kMbIntra4x4);
    for (const int cell : {4, 5, 6, 7, 11, 19, 27, 35})
        EXPECT_EQ(picture.context.work.intraModes[static_cast<size_t>(cell)], -1) << cell;
}

TEST(NeighbourCachesTest, SavedIntraModesAreTheRightColumnAndBottomRow) {
    MbTestPicture picture(1, 1, kSliceI);
    auto& modes = picture.context.work.intraModes;
    for (int blkIdx = 0; blkIdx < 16; ++blkIdx)
        modes[static_cast<size_t>(BlockCachePos[static_cast<size_t>(blkIdx)])] =
            static_cast<int8_t>(blkIdx % 9);
    picture.context.work.CurrMbAddr = 0;
    SaveIntraModes(picture.context);
    const SavedIntraModes& saved = picture.context.savedIntraModes[0];
    const int blocks[7] = {5, 7, 13, 15, 10, 11, 14};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(saved[static_cast<size_t>(i)], blocks[i] % 9) << i;
}

}  // namespace
