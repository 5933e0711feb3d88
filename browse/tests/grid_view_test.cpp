// The grid window on the headless screen: what it draws, how it scrolls (composed strips equal a fresh
// render), and how clicks, Shift, Ctrl, the rubber band, the wheel, the keys and a double click select.
#include "browse/tests/grid_view_support.h"

namespace gridtest {
BEGIN_MESSAGE_MAP(RecordingWnd, CWnd)
ON_MESSAGE(WM_OPEN_FOCUSED_MEDIA, OnOpen)
ON_COMMAND(103, OnClose)
END_MESSAGE_MAP()
}  // namespace gridtest

namespace {

using namespace gridtest;
using Positions = std::vector<GridPosition>;

class GridViewWindow : public GridWindow {};

TEST_F(GridViewWindow, LaysOutGroupsAndSetsTheScrollRange) {
    // 7, 0, 12, 30 and 3 media in 5 columns: 316 + 0 + 456 + 876 + 176 = 1824 high.
    EXPECT_EQ(grid.Layout().Columns(), 5);
    EXPECT_EQ(grid.Layout().TotalHeight(), 1824);
    EXPECT_EQ(grid.ScrollBar().Maximum(), 1824 - kHeight);
}

TEST_F(GridViewWindow, DrawsHeadersBackgroundAndThumbnailsInTheirCells) {
    const auto shot = Shot();
    EXPECT_EQ(shot.At(5, 5), 0xD5D5D5u);  // the first group's header
    EXPECT_EQ(shot.At(10, 100), 0xE6E6E6u);
    // Cell (0, 0) at (23, 36), its 128-pixel thumbnail centred in it.
    EXPECT_EQ(shot.At(23 + 66, 36 + 66), ColourOf(list[0]->children->at(0)->EntryId()));
    EXPECT_EQ(shot.At(23 + 155 + 66, 36 + 66), ColourOf(list[0]->children->at(1)->EntryId()));
    // The second group with media (index 2) starts at 316 with its header.
    EXPECT_EQ(shot.At(5, 316 + 5), 0xD5D5D5u);
    EXPECT_EQ(shot.At(23 + 66, 316 + 36 + 66), ColourOf(list[2]->children->at(0)->EntryId()));
}

TEST_F(GridViewWindow, ComposedScrollingShowsWhatAFreshRenderShows) {
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"row down", [&] { grid.ScrollByRow(true); }},
        {"row down again", [&] { grid.ScrollByRow(true); }},
        {"row up", [&] { grid.ScrollByRow(false); }},
        {"near cell",
         [&] {
             const GridPosition p{3, 12};
             BOOL scrolled = FALSE;
             grid.ScrollToItem(&scrolled, &p, true);
         }},
        {"group up", [&] { grid.ScrollToGroup(list[2].get(), false); }},
        {"page down", [&] { grid.ScrollByPage(true); }},
        {"end", [&] { grid.ScrollToEnd(true); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        const auto composed = Shot();
        const int position = grid.ScrollBar().Position();
        grid.SyncRenderedPosition();
        const auto fresh = Shot();
        ASSERT_EQ(grid.ScrollBar().Position(), position) << name;
        EXPECT_TRUE(composed.pixels == fresh.pixels) << name << " at " << position;
    }
}

TEST_F(GridViewWindow, RowsMoveOnePitchAndStopAtTheEnds) {
    EXPECT_FALSE(grid.ScrollByRow(false));
    EXPECT_TRUE(grid.ScrollByRow(true));
    EXPECT_EQ(grid.ScrollBar().Position(), 140);
    Settle();
    EXPECT_FALSE(grid.ScrollingInProgress());
}

TEST_F(GridViewWindow, ScrollingRunsNoNestedMessageLoop) {
    RecordingWnd other;
    other.CreateEx(0, AfxRegisterWndClass(0), "other", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    other.PostMessage(WM_OPEN_FOCUSED_MEDIA, 0, 0);
    // Row, cell and group moves animate on timers: each returns with the message still queued.
    EXPECT_TRUE(grid.ScrollByRow(true));
    const GridPosition p{2, 8};
    BOOL scrolled = FALSE;
    grid.ScrollToItem(&scrolled, &p, true);
    grid.ScrollToGroup(list[2].get(), false);  // less than a window away: animated
    EXPECT_TRUE(grid.ScrollingInProgress());
    EXPECT_EQ(other.opened, 0);
    Settle();
    EXPECT_EQ(other.opened, 1);
    EXPECT_FALSE(grid.ScrollingInProgress());
    other.DestroyWindow();
}

TEST_F(GridViewWindow, ContinuousScrollingStopsWhereItIsWhenReleased) {
    grid.SetScrollDirection(true);
    grid.SetScrollStep(20);
    EXPECT_TRUE(grid.ScrollContinuously());
    test_support::PumpUntil([&] { return grid.ScrollBar().Position() >= 100; }, 60);
    grid.StopScrolling();
    Settle();
    const int stopped = grid.ScrollBar().Position();
    EXPECT_GE(stopped, 100);
    EXPECT_LT(stopped, grid.ScrollBar().Maximum());
    EXPECT_EQ(stopped % 20, 0);
    // Its timer (10 ms) would have ticked again before a later one.
    test_support::PumpPastTimers(10);
    EXPECT_EQ(grid.ScrollBar().Position(), stopped);
}

TEST_F(GridViewWindow, TheWheelScrollsOneRowPerMessageWhateverTheDelta) {
    grid.SetFocus();
    headless::MoveMouse(400, 300);
    headless::TurnWheel(-360, 400, 300);
    Settle();
    EXPECT_EQ(grid.ScrollBar().Position(), 140);
    headless::TurnWheel(120, 400, 300);
    Settle();
    EXPECT_EQ(grid.ScrollBar().Position(), 0);
}

TEST_F(GridViewWindow, ClickShiftClickAcrossGroupsAndCtrlClick) {
    ClickOn({0, 5});
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 5}}));
    ClickOn({2, 1}, VK_SHIFT);
    // Group 1 has no media: (0, 5), (0, 6), then (2, 0), (2, 1); the focus stays at the anchor.
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 5}, {0, 6}, {2, 0}, {2, 1}}));
    EXPECT_EQ(grid.Selection().Focus(), (GridPosition{0, 5}));
    ClickOn({0, 6}, VK_CONTROL);
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 5}, {2, 0}, {2, 1}}));
    std::vector<CMedia*> items;
    ASSERT_TRUE(grid.GetSelectedItems(&items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1], list[2]->children->at(0));
}

TEST_F(GridViewWindow, SelectedCellsAreFramed) {
    ClickOn({0, 1});
    const auto shot = Shot();
    // The outer frame on the picture's edge: the cell at (178, 36), picture from (180, 38).
    EXPECT_EQ(shot.At(180 + 50, 38), 0x54DFF7u);
    EXPECT_EQ(shot.At(180 + 50, 39), 0xDCF9FFu);
    EXPECT_NE(shot.At(25 + 50, 38), 0x54DFF7u);
}

TEST_F(GridViewWindow, RubberBandSelectsTheCellsItMeets) {
    ClickOn({3, 0});
    headless::PressButton(WM_LBUTTONDOWN, 10, 10);  // on the header: no cell
    test_support::DispatchQueued();
    headless::MoveMouse(200, 100);
    test_support::DispatchQueued();
    headless::MoveMouse(350, 200);
    test_support::DispatchQueued();
    EXPECT_TRUE(grid.RubberBandActive());
    headless::ReleaseButton(WM_LBUTTONUP, 350, 200);
    Settle();
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 0}, {0, 1}, {0, 2}, {0, 5}, {0, 6}}));
    // Nothing under the pointer: the first selected takes the focus.
    EXPECT_EQ(grid.Selection().Focus(), (GridPosition{0, 0}));
}

TEST_F(GridViewWindow, ARubberBandAboveTheWindowScrollsUpRowByRow) {
    grid.ResetAndScrollTo(420);
    Settle();
    // Group 2's header is at 316 - 420 < 0; press between the cells of a row (a gap: no cell).
    headless::PressButton(WM_LBUTTONDOWN, 170, 300);
    test_support::DispatchQueued();
    headless::MoveMouse(250, 200);
    test_support::DispatchQueued();
    headless::MoveMouse(400, -20);
    test_support::PumpUntil([&] { return grid.ScrollBar().Position() <= 140; }, 60);
    // Each tick of the timer moves one row up while the pointer stays above the window.
    EXPECT_EQ((420 - grid.ScrollBar().Position()) % 140, 0);
    EXPECT_LE(grid.ScrollBar().Position(), 140);
    const int top = grid.ScrollBar().Position() - 20;
    headless::ReleaseButton(WM_LBUTTONUP, 400, -20);
    Settle();
    EXPECT_FALSE(grid.RubberBandActive());
    // The band ran from the press (content y 720) up to the pointer above the window, over columns 1 and 2:
    // every cell of those columns between was selected, the rows scrolled in on the way too.
    for (const GridPosition& p : grid.Selection().Positions()) {
        const RECT cell = grid.Layout().CellRect(p);
        EXPECT_TRUE(cell.left == 178 || cell.left == 333) << p.group << "," << p.item;
        EXPECT_GT(cell.bottom, top);
        EXPECT_LT(cell.top, 720);
    }
    EXPECT_TRUE(grid.Selection().IsSelected({0, 6}));  // row 1 of group 0, scrolled in by the timer
    EXPECT_TRUE(grid.Selection().IsSelected({2, 7}));
}

TEST_F(GridViewWindow, KeysStepOverEmptyGroupsAndStopAtTheEnds) {
    ClickOn({0, 6});
    headless::PressKey(VK_RIGHT);
    Settle();
    EXPECT_EQ(grid.Selection().Focus(), (GridPosition{2, 0}));
    headless::PressKey(VK_END);
    Settle();
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{4, 2}}));
    EXPECT_EQ(grid.ScrollBar().Position(), grid.ScrollBar().Maximum());
    headless::PressKey(VK_RIGHT);
    Settle();
    EXPECT_EQ(grid.Selection().Focus(), (GridPosition{4, 2}));
    headless::PressKey(VK_HOME);
    Settle();
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 0}}));
    EXPECT_EQ(grid.ScrollBar().Position(), 0);
    headless::PressKey(VK_LEFT);
    Settle();
    EXPECT_EQ(grid.Selection().Focus(), (GridPosition{0, 0}));
}

TEST_F(GridViewWindow, DoubleClickOpensTheSingleViewAndPostsTheFocusedMedium) {
    RecordingWnd single;
    single.CreateEx(0, AfxRegisterWndClass(0), "single", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    frame.single = &single;
    frame.hasBrowser = true;
    const CPoint p = CentreOf({2, 3});
    headless::Click(p.x, p.y);
    headless::Click(p.x, p.y);
    Settle();
    EXPECT_TRUE(frame.singleShown);
    EXPECT_EQ(single.opened, 1);
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{2, 3}}));
    // Without the single view the status line follows the focus instead.
    frame.singleShown = false;
    ClickOn({0, 2});
    EXPECT_EQ(frame.lastStatus, list[0]->children->at(2));
    single.DestroyWindow();
}

// The keys the grid's users reach for: Enter opens the focused medium in the single view (the shortcut its
// context menu shows), Ctrl+A selects every medium, Escape drops the selection, and with the single view open
// Escape closes it.
TEST_F(GridViewWindow, EnterCtrlAAndEscapeOpenSelectAllAndLeave) {
    RecordingWnd single;
    single.CreateEx(0, AfxRegisterWndClass(0), "single", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    frame.single = &single;
    frame.hasBrowser = true;
    ClickOn({2, 3});

    headless::PressKey(VK_CONTROL);
    headless::PressKey('A');
    test_support::DispatchQueued();
    headless::ReleaseKey('A');
    headless::ReleaseKey(VK_CONTROL);
    Settle();
    EXPECT_EQ(grid.Selection().Positions().size(), 7u + 12u + 30u + 3u);
    EXPECT_TRUE(grid.Selection().IsSelected({0, 0}));
    EXPECT_TRUE(grid.Selection().IsSelected({4, 2}));
    EXPECT_EQ(grid.Selection().Focus(), (GridPosition{2, 3}));

    headless::PressKey(VK_ESCAPE);
    Settle();
    EXPECT_TRUE(grid.Selection().Empty());
    EXPECT_FALSE(grid.Selection().HasFocus());
    EXPECT_FALSE(frame.singleShown);

    ClickOn({2, 4});
    headless::PressKey(VK_RETURN);
    Settle();
    EXPECT_TRUE(frame.singleShown) << "Enter did not open the single view";
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{2, 4}}));

    headless::PressKey(VK_ESCAPE);
    Settle();
    EXPECT_EQ(single.closed, 1) << "Escape did not close the single view";
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{2, 4}}));
    single.DestroyWindow();
}

TEST_F(GridViewWindow, ASizeChangeKeepsTheFirstVisibleRowAtTheTop) {
    const GridPosition p{3, 5};
    BOOL scrolled = FALSE;
    grid.ScrollToItem(&scrolled, &p, false);
    Settle();
    ASSERT_TRUE(scrolled);
    grid.MoveWindow(0, 0, 600, 500);
    Settle();
    // 600 wide: 4 columns; item 5 is in row 1 of group 3.
    ASSERT_EQ(grid.Layout().Columns(), 4);
    EXPECT_EQ(grid.ScrollBar().Position(), grid.Layout().Box(3).top + 28 + 140);
}

// A size change from the top, the middle and the bottom, to a larger and a smaller window. Groups of 7, 0,
// 12, 30 and 3 media; 800 wide 5 columns (group tops 0, 316, 772), 1000 wide 7 (0, 176, 492), 600 wide 4
// (0, 316, 772); the pitch is 140 and the end 1224, 704 and 1604.
struct SizeChange {
    const char* name;
    int scrolledTo;  // the position before
    int width;
    int height;
    int expected;      // the position after
    bool headerShown;  // a group's header at the top of the window
};

TEST_F(GridViewWindow, ASizeChangeKeepsTheTopOfTheListAndTheFirstVisibleRow) {
    const SizeChange cases[] = {
        // The very top stays the very top, with the first group's header.
        {"top, larger", 0, 1000, 700, 0, true},
        {"top, smaller", 0, 600, 500, 0, true},
        // The header of group 2 at the top stays there.
        {"group header, larger", 316, 1000, 700, 176, true},
        // Item 5 of group 3 heads the window: row 0 of 7 columns, row 1 of 4.
        {"row, larger", 940, 1000, 700, 492 + 28, false},
        {"row, smaller", 940, 600, 500, 772 + 28 + 140, false},
        // A page down shows item 5 of group 2 partly at the top: its row goes to the top.
        {"inside a row, larger", 600, 1000, 700, 176 + 28, false},
        {"inside a row, smaller", 600, 600, 500, 316 + 28 + 140, false},
        // At the end item 15 of group 3 heads the window: past the larger window's end, row 3 of the smaller.
        {"end, larger", 1224, 1000, 700, 704, false},
        {"end, smaller", 1224, 600, 500, 772 + 28 + 3 * 140, false},
    };
    for (const SizeChange& c : cases) {
        parent.MoveWindow(0, 0, kWidth, kHeight);
        grid.MoveWindow(0, 0, kWidth, kHeight);
        grid.ResetAndScrollTo(c.scrolledTo);
        Settle();
        ASSERT_EQ(grid.ScrollBar().Position(), c.scrolledTo) << c.name;
        parent.MoveWindow(0, 0, c.width, c.height);
        grid.MoveWindow(0, 0, c.width, c.height);
        Settle();
        EXPECT_EQ(grid.ScrollBar().Position(), c.expected) << c.name;
        const bool header = Shot().At(5, 5) == 0xD5D5D5u;
        EXPECT_EQ(header, c.headerShown) << c.name;
    }
}

TEST_F(GridViewWindow, PagingReusesTheFrameBuffersAndMakesNoBitmapPerFrame) {
    // Once every page has been shown, paging again draws headers and cells into the buffers it has: a new
    // bitmap per frame (a copy of the band for the headers' text) costs a core and page faults when paging.
    const auto pageThrough = [&] {
        while (grid.ScrollByPage(true))
            Settle();
        while (grid.ScrollByPage(false))
            Settle();
    };
    pageThrough();
    const std::uint64_t made = headless::BitmapsMade();
    pageThrough();
    pageThrough();
    EXPECT_EQ(headless::BitmapsMade(), made);
    // The headers still show their text (dark pixels on the header colour).
    const auto shot = Shot();
    int text = 0;
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < 28; ++y)
            text += shot.At(x, y) != 0xD5D5D5u;
    EXPECT_GT(text, 20);
}

TEST_F(GridViewWindow, ServicesAnswerNullOrFalseForPositionsThatDoNotExist) {
    EXPECT_EQ(grid.GetItemAt({1, 0}), nullptr);
    EXPECT_EQ(grid.GetItemAt({9, 0}), nullptr);
    EXPECT_EQ(grid.GetItemAt({0, -1}), nullptr);
    GridPosition found;
    const std::int64_t id = list[3]->children->at(29)->EntryId();
    EXPECT_TRUE(grid.FindItemById(id, &found));
    EXPECT_EQ(found, (GridPosition{3, 29}));
    EXPECT_FALSE(grid.FindItemById(999999, &found));
    EXPECT_EQ(found, (GridPosition{}));
    BOOL scrolled = TRUE;
    const GridPosition outside{2, 12};
    EXPECT_FALSE(grid.ScrollToItem(&scrolled, &outside, true));
}

class GridEmptyWindow : public GridWindow {
  protected:
    GridEmptyWindow() : GridWindow({0, 0}) {}
};

TEST_F(GridEmptyWindow, ShowsOnlyTheNoMediaHeader) {
    const auto shot = Shot();
    EXPECT_FALSE(grid.BandShown());
    EXPECT_EQ(shot.At(400, 5), 0xD5D5D5u);
    EXPECT_EQ(shot.At(400, 40), 0xE6E6E6u);
    // "No Media" is drawn at x 10 in the header's text colour somewhere.
    bool text = false;
    for (int x = 10; x < 120 && !text; ++x)
        for (int y = 0; y < 28 && !text; ++y)
            text = shot.At(x, y) != 0xD5D5D5u;
    EXPECT_TRUE(text);
}

}  // namespace
