// The grid's scroll arithmetic: rows, pages, ends, cells, groups, animation frames and the elastic speed.
#include <gtest/gtest.h>

#include "browse/grid/GridScroll.h"

namespace {

using namespace gridscroll;

constexpr ScrollRange kRange{0, 2000};

TEST(GridScroll, RowMovesOnePitchAndAnimatesInOneStep) {
    EXPECT_EQ(ByRow(100, true, 140, 600, kRange), (ScrollMove{240, true, 140}));
    EXPECT_EQ(ByRow(100, false, 140, 600, kRange), (ScrollMove{0, true, 140}));
    EXPECT_EQ(ByRow(1950, true, 140, 600, kRange), (ScrollMove{2000, true, 140}));
    // At either end nothing moves.
    EXPECT_EQ(ByRow(2000, true, 140, 600, kRange), std::nullopt);
    EXPECT_EQ(ByRow(0, false, 140, 600, kRange), std::nullopt);
    // The step is at most the client height.
    EXPECT_EQ(ByRow(0, true, 140, 100, kRange)->step, 100);
}

TEST(GridScroll, PageRendersAfreshAndStopsAtTheEnds) {
    EXPECT_EQ(ByPage(100, true, 600, kRange), (ScrollMove{700, false, 1}));
    EXPECT_EQ(ByPage(100, false, 600, kRange), (ScrollMove{0, false, 1}));
    EXPECT_EQ(ByPage(0, false, 600, kRange), std::nullopt);
    EXPECT_EQ(ByPage(2000, true, 600, kRange), std::nullopt);
}

TEST(GridScroll, HomeAtTheTopAndEndAtTheBottomDoNothing) {
    EXPECT_EQ(ToEnd(0, false, kRange), std::nullopt);
    EXPECT_EQ(ToEnd(2000, true, kRange), std::nullopt);
    EXPECT_EQ(ToEnd(5, false, kRange), (ScrollMove{0, false, 1}));
    EXPECT_EQ(ToEnd(5, true, kRange), (ScrollMove{2000, false, 1}));
}

struct ItemCase {
    const char* name;
    int position;
    int itemTop;
    bool smooth;
    std::optional<ScrollMove> expected;
};

class GridScrollToItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(GridScrollToItem, Lands) {
    const ItemCase c = GetParam();
    // Size 132, gap 8, window 600 high.
    EXPECT_EQ(ToItem(c.position, c.itemTop, 132, 8, 600, c.smooth, kRange), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridScrollToItem,
    ::testing::Values(
        // Fully visible: nothing moves.
        ItemCase{"visible", 100, 300, true, std::nullopt},
        // Just below: overshoot = 700 + 132 + 16 - 700 = 148, smooth with step 140 / 20 = 7.
        ItemCase{"just below", 100, 700, true, ScrollMove{248, true, 7}},
        // Above by less than a window: up to the item's top, smooth.
        ItemCase{"just above", 500, 360, true, ScrollMove{360, true, 7}},
        // More than a window away: the row lands at the top, rendered afresh.
        ItemCase{"far below", 100, 1500, true, ScrollMove{1500, false, 1}},
        // Not smooth: the row lands at the top even when close.
        ItemCase{"not smooth", 100, 700, false, ScrollMove{700, false, 1}}));

TEST(GridScroll, GroupNearAnimatesAndFarJumps) {
    // 200 away: step max(10, 5) = 10.
    EXPECT_EQ(ToGroup(100, 300, false, 600, kRange), (ScrollMove{300, true, 10}));
    // 60 away: step max(3, 5) = 5.
    EXPECT_EQ(ToGroup(100, 160, false, 600, kRange), (ScrollMove{160, true, 5}));
    EXPECT_EQ(ToGroup(100, 1000, false, 600, kRange), (ScrollMove{1000, false, 1}));
    EXPECT_EQ(ToGroup(100, 300, true, 600, kRange), (ScrollMove{300, false, 1}));
    EXPECT_EQ(ToGroup(300, 300, false, 600, kRange), std::nullopt);
}

struct ResizeCase {
    const char* name;
    int position;  // before the size change
    int oldRowTop;
    int newRowTop;
    int newGroupTop;
    int expected;
};

class GridScrollKeepTopRow : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(GridScrollKeepTopRow, Lands) {
    const ResizeCase c = GetParam();
    EXPECT_EQ(KeepTopRow(c.position, c.oldRowTop, c.newRowTop, c.newGroupTop, kRange), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GridScrollKeepTopRow,
                         ::testing::Values(
                             // At the very top the first group's header stays shown, not its first row.
                             ResizeCase{"top", 0, 28, 28, 0, 0},
                             // A later group's header at the top stays at the top, at the group's new place.
                             ResizeCase{"group header", 326, 344, 232, 204, 204},
                             // Inside the rows the first row shown goes to the top.
                             ResizeCase{"row top", 940, 940, 520, 492, 520},
                             ResizeCase{"inside a row", 600, 484, 204, 176, 204},
                             // Past the new end: the end.
                             ResizeCase{"past the end", 1224, 1220, 2300, 2000, 2000}));

TEST(GridScroll, AnimationFramesReachTheDistanceExactly) {
    int done = 0;
    int frames = 0;
    while (done < 148) {
        done = NextFrame(done, 148, 7);
        ++frames;
    }
    EXPECT_EQ(done, 148);
    EXPECT_EQ(frames, 22);
    EXPECT_EQ(NextFrame(0, 10, 0), 1);
}

TEST(GridScroll, ElasticSpeedGrowsToAThirdOfTheHeight) {
    // Rest at 50 in a bar of 350, window 600: one pixel down gives 200 x 1 / 300 + 0.5 -> 1.
    EXPECT_EQ(ElasticSpeed(51, 50, 350, 600, true), 1);
    EXPECT_EQ(ElasticSpeed(350, 50, 350, 600, true), 200);
    EXPECT_EQ(ElasticSpeed(200, 50, 350, 600, true), 100);
    // Up: 200 x 25 / 50 = 100.
    EXPECT_EQ(ElasticSpeed(25, 50, 350, 600, false), 100);
    // Until the direction matches the pull, 1.
    EXPECT_EQ(ElasticSpeed(200, 50, 350, 600, false), 1);
    EXPECT_EQ(ElasticSpeed(50, 50, 350, 600, true), 1);
}

TEST(GridScroll, StepIsAtLeastOneAndAtMostTheHeight) {
    EXPECT_EQ(ClampStep(0, 600), 1);
    EXPECT_EQ(ClampStep(-4, 600), 1);
    EXPECT_EQ(ClampStep(900, 600), 600);
    EXPECT_EQ(ClampStep(12, 600), 12);
}

}  // namespace
