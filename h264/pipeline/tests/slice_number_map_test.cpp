// The slice numbers that tell a macroblock's neighbours in its own slice from the rest of the picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "h264/front/syntax/ParamSetLimits.h"
#include "h264/pipeline/SliceNumberMap.h"

namespace {

// Each picture of a 3x2 picture sequence is one slice that covers everything; then a picture whose only
// slice starts on the second row (a later slice would decode the first): its above neighbours still hold
// the earlier pictures' numbers and must not count as its own slice.
TEST(SliceNumberMap, CellsOfAnEarlierPictureAreNeverInTheCurrentSlice) {
    SliceNumberMap map;
    map.Resize(3, 2);
    for (int picture = 0; picture < 3; ++picture) {
        map.StartPicture();
        map.StartSlice();
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                map.Mark(map.Cell(x, y));
    }
    map.StartPicture();
    map.StartSlice();
    for (int32_t x = 0; x < 3; ++x) {
        const int64_t cell = map.Cell(x, 1);
        map.Mark(cell);
        EXPECT_FALSE(map.InCurrentSlice(cell + map.AboveOffset())) << x;
        EXPECT_FALSE(map.InCurrentSlice(cell + map.AboveRightOffset())) << x;
        if (x > 0) {
            EXPECT_TRUE(map.InCurrentSlice(cell + map.LeftOffset())) << x;
        }
    }
}

TEST(SliceNumberMap, GuardCellsAndUndecodedCellsNeverMatch) {
    SliceNumberMap map;
    map.Resize(2, 2);
    map.StartPicture();
    EXPECT_NE(map.StartSlice(), 0u);
    const int64_t cell = map.Cell(0, 0);
    map.Mark(cell);
    EXPECT_FALSE(map.InCurrentSlice(cell + map.LeftOffset()));
    EXPECT_FALSE(map.InCurrentSlice(cell + map.AboveOffset()));
    EXPECT_FALSE(map.InCurrentSlice(cell + map.AboveLeftOffset()));
    EXPECT_FALSE(map.InCurrentSlice(map.Cell(1, 1)));
    EXPECT_TRUE(map.InCurrentSlice(cell));
}

// The position of an index comes from a multiplication in place of a division: it must agree with the
// division at both ends of every row, for every picture width the sequence parameter sets allow, at the
// greatest height each allows.
TEST(SliceNumberMap, PositionsAgreeWithDivisionForEveryAllowedPictureSize) {
    SliceNumberMap map;
    for (int32_t columns = 1; columns <= kMaxPicSideInMbs; ++columns) {
        const auto rows = static_cast<int32_t>(std::min(kMaxPicSideInMbs, kMaxFrameSizeInMbs / columns));
        map.Resize(columns, rows);
        for (int32_t y = 0; y < rows; ++y)
            for (const int32_t index : {y * columns, y * columns + columns - 1}) {
                const SliceNumberMap::Position at = map.PositionOf(index);
                ASSERT_EQ(at.x, index % columns) << columns << " columns, index " << index;
                ASSERT_EQ(at.y, index / columns) << columns << " columns, index " << index;
                ASSERT_EQ(map.CellOf(index), map.Cell(at.x, at.y));
            }
    }
}

}  // namespace
