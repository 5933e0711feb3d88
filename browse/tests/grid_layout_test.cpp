// The grid's layout arithmetic: gaps and columns for a width and a size, group tops and heights, cells.
#include <gtest/gtest.h>

#include "browse/grid/GridLayout.h"
#include "browse/tests/grid_test_util.h"

namespace {

struct MetricsCase {
    int width;
    int size;
    int spacing;
    int hgap;
    int columns;
};

class GridMetricsTable : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(GridMetricsTable, GapsAndColumns) {
    const MetricsCase c = GetParam();
    const GridMetrics m = ComputeGridMetrics(c.width, c.size);
    EXPECT_EQ(m.spacing, c.spacing);
    EXPECT_EQ(m.vgap, c.spacing);
    EXPECT_EQ(m.hgap, c.hgap);
    EXPECT_EQ(m.columns, c.columns);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, GridMetricsTable,
    ::testing::Values(
        // 800 at 132: s = (int)(7.92 + 0.5) = 8, pitch 140, w' 792, 8 + 92 / 6 = 23, 792 / 155 = 5.
        MetricsCase{800, 132, 8, 23, 5},
        // Narrower than one pitch (w' 131 < 140): one column, no horizontal gap.
        MetricsCase{139, 132, 8, 0, 1},
        // Exactly one pitch plus the spacing: one column, the rest spread over two gaps.
        MetricsCase{148, 132, 8, 8, 1},
        // 1920 at 132: w' 1912, 1912 mod 140 = 92, / 14 = 6: gap 14, 1912 / 146 = 13.
        MetricsCase{1920, 132, 8, 14, 13},
        // s = (int)(5.4 + 0.5) = 5 for 90; w' 395, pitch 95, 395 mod 95 = 15, / 5 = 3: gap 8, 395 / 98 = 4.
        MetricsCase{400, 90, 5, 8, 4}));

TEST(GridLayout, CellsStartAtTheLeftEdgeInOneColumn) {
    GridLayout layout;
    layout.SetThumbSize(132);
    layout.LayoutCounts(100, {3});
    const RECT cell = layout.CellRect({0, 2});
    EXPECT_EQ(cell.left, 0);
    EXPECT_EQ(cell.top, 2 * 140 + 28 + 8);
}

TEST(GridLayout, GroupsStackWithHeaderAndGapAndEmptyGroupsTakeNoSpace) {
    GridLayout layout;
    layout.SetThumbSize(132);
    layout.LayoutCounts(800, {7, 0, 5, 10});
    // 7 media in 5 columns: 2 rows -> 2 x 140 + 28 + 8 = 316.
    EXPECT_EQ(layout.Box(0).top, 0);
    EXPECT_EQ(layout.Box(0).rows, 2);
    EXPECT_EQ(layout.Box(0).height, 316);
    EXPECT_EQ(layout.Box(1).height, 0);
    EXPECT_EQ(layout.Box(1).top, 316);
    EXPECT_EQ(layout.Box(2).top, 316);
    EXPECT_EQ(layout.Box(2).height, 176);
    EXPECT_EQ(layout.Box(3).top, 492);
    EXPECT_EQ(layout.Box(3).height, 316);
    EXPECT_EQ(layout.TotalHeight(), 808);
    // The empty group is never the group at a y.
    EXPECT_EQ(layout.GroupAt(316), 2);
    EXPECT_EQ(layout.GroupAt(315), 0);
    EXPECT_EQ(layout.GroupAt(808), -1);
}

TEST(GridLayout, CellPositionFollowsColumnAndRow) {
    GridLayout layout;
    layout.SetThumbSize(132);
    layout.LayoutCounts(800, {4, 12});
    // Group 1 starts at 176; item 6 is row 1, column 1.
    const RECT cell = layout.CellRect({1, 6});
    EXPECT_EQ(cell.left, 1 * (23 + 132) + 23);
    EXPECT_EQ(cell.top, 176 + 28 + 140 + 8);
    EXPECT_EQ(cell.right - cell.left, 132);
    EXPECT_EQ(layout.ItemTop({1, 6}), 176 + 28 + 140);
}

TEST(GridLayout, PositionsOutsideTheListAreInvalid) {
    GridLayout layout;
    layout.SetThumbSize(132);
    layout.LayoutCounts(800, {2, 0});
    EXPECT_TRUE(layout.IsValid({0, 1}));
    EXPECT_FALSE(layout.IsValid({0, 2}));
    EXPECT_FALSE(layout.IsValid({1, 0}));
    EXPECT_FALSE(layout.IsValid({2, 0}));
    EXPECT_FALSE(layout.IsValid({-1, 0}));
    EXPECT_FALSE(layout.IsValid({0, -1}));
}

TEST(GridLayout, NodeListGivesCountsAndIndexes) {
    CTagTable::NodeList list = gridtest::MakeGroups({0, 2, 4});
    GridLayout layout;
    layout.SetThumbSize(132);
    layout.Layout(800, &list);
    EXPECT_EQ(layout.Counts(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list[2]->index, 2);
    EXPECT_EQ(GroupMediaAt(list[2].get(), 3)->mediaId, 2004);
    EXPECT_EQ(GroupMediaAt(list[2].get(), 4), nullptr);
}

}  // namespace
