// Where the media browser host puts the bar between its panes: the pane minimums and the clamps of the
// stored split positions.
#include <gtest/gtest.h>

#include "browse/host/ViewSplits.h"

namespace {

TEST(HostViewSplits, PaneMinimumsTakeTheLargerOfTheFloorAndTheDesign) {
    EXPECT_EQ(browse::GridPanelMinimum(200, 160).width, 200);
    EXPECT_EQ(browse::GridPanelMinimum(200, 160).height, 160);
    EXPECT_EQ(browse::GridPanelMinimum(100, 100).width, 165);
    EXPECT_EQ(browse::GridPanelMinimum(100, 100).height, 148);
    EXPECT_EQ(browse::ViewerPaneMinimum(646, 486).width, 646);
    EXPECT_EQ(browse::ViewerPaneMinimum(300, 200).width, 350);
    EXPECT_EQ(browse::ViewerPaneMinimum(300, 200).height, 240);
}

TEST(HostViewSplits, MapBesideTheGrid) {
    // Client 1000 wide, a 6-pixel bar, grid minimum 200, map minimum 350: splits 200..644 are kept.
    struct Case {
        int stored, expected;
    } const cases[] = {{0, 200},   {150, 200}, {199, 200}, {200, 200},
                       {300, 300}, {644, 644}, {645, 200}, {900, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(browse::MapSplitBeside(c.stored, 1000, 6, 200, 350), c.expected);
    }
}

TEST(HostViewSplits, MapAboveTheGrid) {
    // Client 700 high, a 6-pixel bar, map minimum 240, grid minimum 160: splits 240..534 are kept; the
    // others go as low as the grid allows.
    struct Case {
        int stored, expected;
    } const cases[] = {{0, 534}, {239, 534}, {240, 240}, {400, 400}, {534, 534}, {535, 534}, {690, 534}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(browse::MapSplitAbove(c.stored, 700, 6, 240, 160), c.expected);
    }
    // A client shorter than both minimums keeps the split at the top.
    EXPECT_EQ(browse::MapSplitAbove(100, 120, 6, 240, 160), 0);
}

TEST(HostViewSplits, SingleViewSplits) {
    EXPECT_EQ(browse::SingleSplitBeside(0, 200), 200);
    EXPECT_EQ(browse::SingleSplitBeside(480, 200), 480);
    EXPECT_EQ(browse::SingleSplitAbove(700, 6, 160), 534);
    EXPECT_EQ(browse::SingleSplitAbove(100, 6, 160), 0);
}

}  // namespace
