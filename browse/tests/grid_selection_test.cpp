// The grid's selection model: click, Shift ranges across groups, Ctrl toggles, rubber band and keys.
#include <gtest/gtest.h>

#include "browse/grid/GridSelection.h"

namespace {

using Positions = std::vector<GridPosition>;

// The second argument of ExtendTo is the number of media in each group. With no focus there is no
// anchor, so the range shrinks to the target, which takes the focus.
TEST(GridSelection, ShiftClickWithoutFocusSelectsOnlyTheTarget) {
    GridSelection s;
    EXPECT_TRUE(s.ExtendTo({1, 2}, {5, 5}));
    EXPECT_EQ(s.Positions(), (Positions{{1, 2}}));
    EXPECT_EQ(s.Focus(), (GridPosition{1, 2}));
}

TEST(GridSelection, ShiftRangeRunsAcrossGroupsAndSkipsEmptyOnes) {
    GridSelection s;
    s.SelectOnly({0, 5});
    // Group 0 has 7 media, so the range runs to item 6, passes the empty group 1 and ends at the
    // target. The focus stays at the anchor for the next Shift click.
    EXPECT_TRUE(s.ExtendTo({2, 1}, {7, 0, 4}));
    EXPECT_EQ(s.Positions(), (Positions{{0, 5}, {0, 6}, {2, 0}, {2, 1}}));
    EXPECT_EQ(s.Focus(), (GridPosition{0, 5}));
}

TEST(GridSelection, ShiftRangeBackwardsIsListedInOrder) {
    GridSelection s;
    s.SelectOnly({1, 1});
    // The target lies before the anchor, yet the positions are listed in ascending order.
    s.ExtendTo({0, 2}, {4, 3});
    EXPECT_EQ(s.Positions(), (Positions{{0, 2}, {0, 3}, {1, 0}, {1, 1}}));
    EXPECT_EQ(s.Focus(), (GridPosition{1, 1}));
}

TEST(GridSelection, ShiftClickOnASelectedCellOnlyMovesTheFocus) {
    GridSelection s;
    s.SelectOnly({0, 0});
    s.ExtendTo({0, 3}, {5});
    // False means the set of selected cells did not change, although the focus did.
    EXPECT_FALSE(s.ExtendTo({0, 2}, {5}));
    EXPECT_EQ(s.Positions().size(), 4u);
    EXPECT_EQ(s.Focus(), (GridPosition{0, 2}));
}

TEST(GridSelection, CtrlClickOnTheOnlySelectedCellLeavesNothing) {
    GridSelection s;
    s.SelectOnly({0, 3});
    EXPECT_TRUE(s.Toggle({0, 3}));
    EXPECT_TRUE(s.Empty());
    EXPECT_FALSE(s.HasFocus());
}

TEST(GridSelection, CtrlClickAddsAndRemovesMovingTheFocus) {
    GridSelection s;
    s.SelectOnly({0, 1});
    s.Toggle({1, 0});
    EXPECT_EQ(s.Positions(), (Positions{{0, 1}, {1, 0}}));
    EXPECT_EQ(s.Focus(), (GridPosition{1, 0}));
    // Removing a cell that does not hold the focus leaves the focus where it was.
    s.Toggle({0, 1});
    EXPECT_EQ(s.Positions(), (Positions{{1, 0}}));
    EXPECT_EQ(s.Focus(), (GridPosition{1, 0}));
    // A negative group is no cell, so nothing is toggled.
    EXPECT_FALSE(s.Toggle({-1, 0}));
}

TEST(GridSelection, PressOnASelectedCellKeepsAMultiSelection) {
    GridSelection s;
    s.SelectOnly({0, 0});
    s.Toggle({0, 2});
    // A press on one of several selected cells must not reduce the selection, only move the focus;
    // a press on an unselected cell replaces it.
    EXPECT_FALSE(s.Press({0, 0}));
    EXPECT_EQ(s.Positions().size(), 2u);
    EXPECT_EQ(s.Focus(), (GridPosition{0, 0}));
    EXPECT_TRUE(s.Press({0, 1}));
    EXPECT_EQ(s.Positions(), (Positions{{0, 1}}));
}

TEST(GridSelection, RubberBandFocusesTheCellUnderThePointerElseTheFirst) {
    GridSelection s;
    s.FinishBand({{0, 1}, {0, 2}, {1, 0}}, GridPosition{0, 2});
    EXPECT_EQ(s.Focus(), (GridPosition{0, 2}));
    GridSelection t;
    t.FinishBand({{0, 1}, {0, 2}}, std::nullopt);
    EXPECT_EQ(t.Focus(), (GridPosition{0, 1}));
    GridSelection empty;
    // An empty band has no first cell to fall back on, so no focus results.
    empty.FinishBand({}, std::nullopt);
    EXPECT_FALSE(empty.HasFocus());
}

TEST(GridSelection, RubberBandWithACellAlreadySelectedListsItOnce) {
    GridSelection s;
    s.SelectOnly({0, 1});
    s.FinishBand({{0, 1}, {0, 2}}, std::nullopt);
    EXPECT_EQ(s.Positions(), (Positions{{0, 1}, {0, 2}}));
}

// An expected nullopt means there is no cell to step to.
struct StepCase {
    GridPosition start;
    bool forward;
    std::optional<GridPosition> expected;
};

class GridStepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(GridStepTable, KeyboardStep) {
    const StepCase c = GetParam();
    // Groups: 3 media, none, 2 media.
    EXPECT_EQ(GridSelection::Step(c.start, c.forward, {3, 0, 2}), c.expected);
}

// From (0, 2), the last of three, a step forward passes the empty group 1 to (2, 0), and back
// again from there. Both ends and the position (-1, -1) give nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridStepTable,
    ::testing::Values(StepCase{{0, 0}, true, GridPosition{0, 1}}, StepCase{{0, 2}, true, GridPosition{2, 0}},
                      StepCase{{2, 0}, false, GridPosition{0, 2}}, StepCase{{2, 1}, true, std::nullopt},
                      StepCase{{0, 0}, false, std::nullopt}, StepCase{{-1, -1}, true, std::nullopt}));

TEST(GridSelection, FirstAndLastSkipEmptyGroups) {
    EXPECT_EQ(GridSelection::FirstOrLast(false, {0, 2, 3, 0}), (GridPosition{1, 0}));
    // Group 3 is empty, so the last medium is index 2 of the three in group 2.
    EXPECT_EQ(GridSelection::FirstOrLast(true, {0, 2, 3, 0}), (GridPosition{2, 2}));
    EXPECT_EQ(GridSelection::FirstOrLast(true, {0, 0}), std::nullopt);
}

TEST(GridSelection, InsertedGroupShiftsLaterPositions) {
    GridSelection s;
    s.SelectOnly({0, 1});
    s.Add({2, 0});
    // Groups at or after the inserted index move up by one: (2, 0) becomes (3, 0) while group 0
    // stays. Inserting at 0 then moves both.
    s.OnGroupInserted(1);
    EXPECT_EQ(s.Positions(), (Positions{{0, 1}, {3, 0}}));
    EXPECT_EQ(s.Focus(), (GridPosition{0, 1}));
    s.OnGroupInserted(0);
    EXPECT_EQ(s.Positions(), (Positions{{1, 1}, {4, 0}}));
}

}  // namespace
