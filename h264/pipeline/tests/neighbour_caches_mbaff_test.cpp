// The neighbour setup of MBAFF frames: which macroblock and 4x4 row of the neighbouring pairs each cache cell
// reads for every combination of frame/field pairs (6.4.12.2 and Table 6-4 of ISO/IEC 14496-10), and the
// scaling of motion taken from a neighbour of the other kind (8.4.1.3).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "h264/pipeline/tests/support/MbTestPicture.h"

namespace {

// A 3x2-pair picture; the macroblocks under test are those of pair 4 (column 1, pair row 1): addresses 8
// and 9. Left pair 3 (6, 7), above-left 0, above 1, above-right 2.
constexpr int kColumns = 3, kRows = 4, kCurrentPair = 4;

// Every 4x4 block's vector names its picture position in the x component (16 row + column); y is 0 and every
// index 0, so scaling leaves the names alone.
void NameEveryBlock(MbTestPicture& picture) {
    for (int y = 0; y < 4 * kRows; ++y)
        for (int x = 0; x < 4 * kColumns; ++x) {
            picture.SetMv(0, x, y, PackMv(16 * y + x, 0));
            picture.SetRef(0, x, y, 0);
        }
}

struct Pairs {
    bool leftField, aboveField, current;  // field pairs; the pairs above share aboveField
};

// Decodes pairs 0..3 and then the current pair's top macroblock, and its bottom one when bottom is set.
MbTestPicture Decode(const Pairs& p, bool bottom, int32_t kind) {
    MbTestPicture picture(kColumns, kRows, kSliceP);
    picture.SetMbaff();
    NameEveryBlock(picture);
    StartSliceMbs(picture.context);
    for (int pair = 0; pair < kCurrentPair; ++pair) {
        const int32_t field = pair == 3 ? p.leftField : p.aboveField;
        picture.Setup(2 * pair, kMb16x16, kPredL0, field);
        picture.Setup(2 * pair + 1, kMb16x16, kPredL0, field);
    }
    picture.Setup(2 * kCurrentPair, kind, kPredL0, p.current);
    if (bottom) picture.Setup(2 * kCurrentPair + 1, kind, kPredL0, p.current);
    return picture;
}

// Table 6-4 for xN < 0 and 0 <= yN < 16: the macroblock of the left pair (0 top, 1 bottom) and yM.
std::pair<int, int> LeftSample(bool currField, bool currBottom, bool leftField, int yN) {
    if (!currField) {
        if (!leftField) return {currBottom ? 1 : 0, yN};
        return {yN % 2, currBottom ? (yN + 16) >> 1 : yN >> 1};
    }
    if (leftField) return {currBottom ? 1 : 0, yN};
    const int yM = (yN << 1) + (currBottom ? 1 : 0);
    return yN < 8 ? std::pair{0, yM} : std::pair{1, yM - 16};
}

int NameAt(int x4, int y4) {
    return 16 * y4 + x4;
}

int CellName(const MbTestPicture& picture, int cell) {
    return MvX(picture.context.caches.mv[0][static_cast<size_t>(cell)]);
}

TEST(NeighbourCachesMbaffTest, LeftColumnAndCopyColumnFollowTable6_4) {
    const int leftX4 = 4 * 1 - 1, pairY4 = 8;
    for (int combination = 0; combination < 16; ++combination) {
        const bool currField = combination & 1, leftField = combination & 2, bottom = combination & 4;
        const bool aboveField = combination & 8;
        const MbTestPicture picture = Decode({leftField, aboveField, currField}, bottom, kMb8x8);
        const std::string what = std::string(currField ? "field" : "frame") + (bottom ? " bottom" : " top") +
                                 " macroblock, left pair " + (leftField ? "field" : "frame") + ", above " +
                                 (aboveField ? "field" : "frame");
        for (int r = 0; r < 4; ++r) {
            const auto [mb, yM] = LeftSample(currField, bottom, leftField, 4 * r);
            EXPECT_EQ(CellName(picture, 11 + 8 * r), NameAt(leftX4, pairY4 + 4 * mb + yM / 4))
                << what << " row " << r;
            if (r == 0) continue;
            const auto [upMb, upYM] = LeftSample(currField, bottom, leftField, 4 * r - 1);
            EXPECT_EQ(CellName(picture, 2 + 8 * r), NameAt(leftX4, pairY4 + 4 * upMb + upYM / 4))
                << what << " up-left of row " << r;
        }
    }
}

TEST(NeighbourCachesMbaffTest, AboveNeighboursOfTopAndBottomMacroblocks) {
    struct Case {
        Pairs pairs;
        bool bottom;
        int bY4, cY4, dX4, dY4;  // picture rows (and D's column) of B, C, D; cY4 -1: C not available
    };
    const Case cases[] = {
        // Top frame macroblock: the bottom macroblocks of the pairs above, at their last row.
        {{false, false, false}, false, 7, 7, 3, 7},
        {{false, true, false}, false, 7, 7, 3, 7},
        // Top field macroblock: the same parity when the pair above is a field pair.
        {{false, true, true}, false, 3, 3, 3, 3},
        {{false, false, true}, false, 7, 7, 3, 7},
        // Bottom field macroblock: the bottom macroblocks above.
        {{false, true, true}, true, 7, 7, 3, 7},
        {{true, false, true}, true, 7, 7, 3, 7},
        // Field pairs all around: the same parity above, 4 rows higher in the arrays than in a frame.
        {{true, true, true}, false, 3, 3, 3, 3},
        {{true, true, true}, true, 7, 7, 3, 7},
        // Bottom frame macroblock: its own top macroblock above, no C, D in the left pair.
        {{false, false, false}, true, 11, -1, 3, 11},
        {{true, false, false}, true, 11, -1, 3, 13},
    };
    for (const Case& c : cases) {
        const MbTestPicture picture = Decode(c.pairs, c.bottom, kMb16x8);
        const std::string what =
            std::string(c.pairs.current ? "field" : "frame") + (c.bottom ? " bottom" : " top") + ", above " +
            (c.pairs.aboveField ? "field" : "frame") + ", left " + (c.pairs.leftField ? "field" : "frame");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(CellName(picture, 4 + i), NameAt(4 + i, c.bY4)) << what << " B " << i;
        if (c.cY4 < 0)
            EXPECT_EQ(picture.context.caches.refIdx[0][8], kRefNotAvailable) << what;
        else
            EXPECT_EQ(CellName(picture, 8), NameAt(8, c.cY4)) << what << " C";
        EXPECT_EQ(CellName(picture, 3), NameAt(c.dX4, c.dY4)) << what << " D";
        EXPECT_EQ(CellName(picture, 2), NameAt(c.dX4, c.dY4)) << what << " D copy";
        const MbWorkArea& w = picture.context.work;
        EXPECT_EQ(w.mb_x, 1) << what;
        EXPECT_EQ(w.mb_y, c.bottom ? 3 : 2) << what;
        EXPECT_EQ(w.y4, 4 * w.mb_y) << what;
        const MbInfo& mb = picture.context.mbInfo[static_cast<size_t>(w.CurrMbAddr)];
        EXPECT_EQ(mb.mbAddrA, 6) << what;
        EXPECT_EQ(mb.mbAddrB, 2) << what;
        EXPECT_TRUE(mb.availableA && mb.availableB) << what;
    }
}

TEST(NeighbourCachesMbaffTest, MotionOfTheOtherKindIsScaled) {
    struct Case {
        bool currField;
        int8_t ref;
        int32_t y;
        int8_t seenRef;
        int32_t seenY;
    };
    const Case cases[] = {
        {true, 1, -3, 2, -1},   // field macroblock, frame neighbour: index doubled, y halved toward zero
        {true, 0, 7, 0, 3},     //
        {true, -1, -3, -1, 0},  // an unused list stays unused, with vector 0
        {false, 3, -3, 1, -6},  // frame macroblock, field neighbour: index halved, y doubled
        {false, 2, 5, 1, 10},   //
        {false, -1, 5, -1, 0},  //
    };
    for (const Case& c : cases) {
        const bool leftField = !c.currField;
        MbTestPicture picture(kColumns, kRows, kSliceP);
        picture.SetMbaff();
        for (int y = 0; y < 4 * kRows; ++y) {
            picture.SetMv(0, 3, y, PackMv(5, c.y));
            picture.SetRef(0, 3, y, c.ref);
        }
        StartSliceMbs(picture.context);
        for (int pair = 0; pair < kCurrentPair; ++pair) {
            picture.Setup(2 * pair, kMb16x16, kPredL0, pair == 3 ? leftField : c.currField);
            picture.Setup(2 * pair + 1, kMb16x16, kPredL0, pair == 3 ? leftField : c.currField);
        }
        picture.Setup(2 * kCurrentPair, kMb8x16, kPredL0, c.currField);
        const std::string what = std::string(c.currField ? "field" : "frame") + " ref " +
                                 std::to_string(c.ref) + " y " + std::to_string(c.y);
        for (const int cell : {11, 19, 27, 35, 10, 18, 26}) {
            EXPECT_EQ(picture.context.caches.refIdx[0][static_cast<size_t>(cell)], c.seenRef) << what << cell;
            EXPECT_EQ(MvY(picture.context.caches.mv[0][static_cast<size_t>(cell)]), c.seenY) << what << cell;
            EXPECT_EQ(MvX(picture.context.caches.mv[0][static_cast<size_t>(cell)]), c.ref < 0 ? 0 : 5)
                << what << cell;
        }
    }
}

TEST(NeighbourCachesMbaffTest, PairsOfAnotherSliceAreNotAvailable) {
    MbTestPicture picture(kColumns, kRows, kSliceP);
    picture.SetMbaff();
    NameEveryBlock(picture);
    StartSliceMbs(picture.context);
    for (int addr = 0; addr < 2 * kCurrentPair; ++addr) {
        if (addr == 6) StartSliceMbs(picture.context);  // the left pair starts the current slice
        picture.Setup(addr, kMb16x16, kPredL0, 0);
    }
    picture.Setup(8, kMb16x8, kPredL0, 0);
    const auto& ref = picture.context.caches.refIdx[0];
    for (const int cell : {2, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(ref[static_cast<size_t>(cell)], kRefNotAvailable) << cell;
    for (const int cell : {11, 19, 27, 35})
        EXPECT_EQ(ref[static_cast<size_t>(cell)], 0) << cell;
    const MbInfo& mb = picture.context.mbInfo[8];
    EXPECT_EQ(mb.availableA, 1);
    EXPECT_EQ(mb.availableB, 0);
}

}  // namespace

namespace {

// With constrained intra prediction, each left-column block may use its left (and top-left) samples only when
// every macroblock that Table 6-4 takes them from is intra.
TEST(NeighbourCachesMbaffTest, IntraMasksJudgeEachLeftSampleByItsMacroblock) {
    // Without constrained intra prediction every left sample of an available pair may be used.
    for (int combination = 0; combination < 64; ++combination) {
        const bool currField = combination & 1, leftField = combination & 2, bottom = combination & 4;
        const bool constrained = combination & 32;
        const bool intra[2] = {(combination & 8) != 0 || !constrained,
                               (combination & 16) != 0 || !constrained};  // left top, left bottom usable
        MbTestPicture picture(kColumns, kRows, kSliceI);
        picture.SetMbaff();
        picture.pps.constrained_intra_pred_flag = constrained;
        StartSliceMbs(picture.context);
        for (int addr = 0; addr < 2 * kCurrentPair; ++addr) {
            const bool leftPair = addr / 2 == 3;
            picture.Setup(addr, leftPair && !(combination & (8 << (addr % 2))) ? kMb16x16 : kMbIntra4x4,
                          kPredL0, leftPair ? leftField : false);
        }
        picture.Setup(8, kMbIntra4x4, kPredL0, currField);
        if (bottom) picture.Setup(9, kMbIntra4x4, kPredL0, currField);
        uint16_t left = 0xFFFF, topLeft = 0xFFFF;
        for (const int blkIdx : {0, 2, 8, 10}) {
            const int by = blkIdx / 8 * 2 + blkIdx / 2 % 2;
            const uint16_t bit = static_cast<uint16_t>(1u << (15 - blkIdx));
            for (int yN = 4 * by; yN < 4 * by + 4; ++yN)
                if (!intra[LeftSample(currField, bottom, leftField, yN).first])
                    left &= static_cast<uint16_t>(~bit);
            if (by > 0 && !intra[LeftSample(currField, bottom, leftField, 4 * by - 1).first])
                topLeft &= static_cast<uint16_t>(~bit);
        }
        const MbWorkArea& w = picture.context.work;
        const std::string what = std::string(currField ? "field" : "frame") + (bottom ? " bottom" : " top") +
                                 ", left " + (leftField ? "field" : "frame") + " pair, usable " +
                                 std::to_string(intra[0]) + std::to_string(intra[1]) +
                                 (constrained ? ", constrained" : "");
        EXPECT_EQ(w.leftMask, left) << what;
        EXPECT_EQ(w.topLeftMask & 0x7FFF, topLeft & 0x7FFF) << what;  // bit 15 is D's
    }
}

}  // namespace
