// The tree list: the visible-row table, drop places and the drops refused, opening and closing rows in the
// deque (selection and first row following), the scroll bar hidden for few rows, and wheel and hit tests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browse/lists/TreeListRows.h"
#include "browse/lists/TreeListView.h"
#include "browse/tests/nav_list_host_fake.h"
#include "core/db/DateTable.h"
#include "platform/ui/Afx.h"
#include "tests/support/HeadlessScreen.h"

namespace {

using namespace treelist;

TEST(TreeListRows, VisibleRowsCountAPartRowAboveHalf) {
    const std::pair<int, int> table[] = {{0, 0},  {12, 0}, {13, 1}, {24, 1}, {36, 1},
                                         {37, 2}, {60, 2}, {61, 3}, {72, 3}, {85, 4}};
    for (const auto& [height, rows] : table)
        EXPECT_EQ(VisibleRowsFor(height), rows) << height;
}

TEST(TreeListRows, FirstRowKeepsTheLastPageFull) {
    EXPECT_EQ(ClampFirstRow(8, 5, 10), 5);
    EXPECT_EQ(ClampFirstRow(3, 5, 10), 3);
    EXPECT_EQ(ClampFirstRow(3, 5, 2), 0);
    EXPECT_EQ(ClampFirstRow(4, 5, 0), 4);  // no rows: left alone
}

TEST(TreeListRows, DropPlaceFromThePointInARow) {
    struct Case {
        int y, first, count, row, mode;
    };
    const Case cases[] = {{0, 0, 3, 0, kDropAbove},   {6, 0, 3, 0, kDropAbove},  {7, 0, 3, 0, kDropOnto},
                          {17, 0, 3, 0, kDropOnto},   {18, 0, 3, 0, kDropBelow}, {30, 2, 5, 3, kDropAbove},
                          {100, 0, 3, 2, kDropBelow}, {5, 0, 0, -1, 0}};
    for (const Case& c : cases) {
        const DropTarget t = DropTargetAt(c.y, c.first, c.count);
        EXPECT_EQ(t.row, c.row) << c.y;
        EXPECT_EQ(t.mode, c.mode) << c.y;
    }
}

// A tag tree: root "all" (row 0), A with children A1 and A2, then B.
struct TagTree {
    TagTree() {
        for (int i = 0; i < 5; ++i) {
            nodes.push_back(std::make_unique<CTagTree>(TRUE));
            nodes.back()->id = i + 1;
        }
        all()->subNodes = new CTagTree::NodeList{a(), b()};
        a()->subNodes = new CTagTree::NodeList{a1(), a2()};
        a()->parent = b()->parent = all();
        a1()->parent = a2()->parent = a();
        a()->next = b();
        b()->previous = a();
        a1()->next = a2();
        a2()->previous = a1();
        all()->expanded = a()->expanded = TRUE;
        rows = {all(), a(), a1(), a2(), b()};
    }
    CTagTree* all() { return nodes[0].get(); }
    CTagTree* a() { return nodes[1].get(); }
    CTagTree* a1() { return nodes[2].get(); }
    CTagTree* a2() { return nodes[3].get(); }
    CTagTree* b() { return nodes[4].get(); }

    std::vector<std::unique_ptr<CTagTree>> nodes;
    RowList rows;
};

TEST(TreeListRows, DropsThatWouldChangeNothingOrBreakTheTreeAreRefused) {
    TagTree tree;
    struct Case {
        int dragged, hover, mode;
        bool allowed;
    };
    const Case cases[] = {
        {1, 1, kDropOnto, false},   // onto itself
        {2, 1, kDropOnto, false},   // onto its own parent
        {4, 0, kDropAbove, false},  // above the first row
        {4, 0, kDropBelow, false},  // below the first row
        {2, 3, kDropAbove, false},  // right above the row below it
        {3, 2, kDropBelow, false},  // right below the row above it, same parent
        {1, 4, kDropAbove, false},  // B's previous sibling is A
        {4, 1, kDropBelow, false},  // below A, whose next sibling B is
        {4, 2, kDropAbove, true},   // above A1: B goes among A's children
        {1, 2, kDropOnto, false},   // into its own subtree
        {1, 3, kDropBelow, false},  // into its own subtree
        {4, 2, kDropOnto, true},    // B onto A1
        {2, 4, kDropBelow, true},   // A1 below B
        {4, 0, kDropOnto, false},   // onto its own parent (all)
        {-1, 2, kDropOnto, false}, {2, -1, kDropOnto, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanDropAt(tree.rows, c.dragged, c.hover, c.mode), c.allowed)
            << c.dragged << " -> " << c.hover << " mode " << c.mode;
}

TEST(TreeListRows, ClosingAndOpeningRemovesAndInsertsTheOpenDescendants) {
    TagTree tree;
    EXPECT_EQ(RemoveDescendants(tree.rows, 0), 4);
    EXPECT_EQ(tree.rows.size(), 1u);
    EXPECT_FALSE(tree.a1()->shown);
    // A stays open, so opening "all" brings its children back too.
    EXPECT_EQ(InsertDescendants(tree.rows, 0), 4);
    EXPECT_EQ(FindRow(tree.rows, tree.a2()), 3);
    tree.a()->expanded = FALSE;
    EXPECT_EQ(RemoveDescendants(tree.rows, 0), 4);
    EXPECT_EQ(InsertDescendants(tree.rows, 0), 2);
    EXPECT_EQ(FindRow(tree.rows, tree.b()), 2);
    EXPECT_EQ(FindRow(tree.rows, tree.a1()), -1);
}

// The date tree: years 2024 (months 5 with days 3 and 17, 6 with day 1) and 2023 (month 12 with day 25).
struct DateTree {
    DateTree() {
        auto make = [&](int kind, int id, CTagTree* parent) {
            nodes.push_back(std::make_unique<CTagTree>(TRUE));
            CTagTree* node = nodes.back().get();
            node->kind = kind;
            node->id = id;
            node->parent = parent;
            node->childCount = 1;
            if (kind != CDateTable::kDayNode) {
                node->subNodes = new CTagTree::NodeList();
                node->expanded = TRUE;
            }
            if (parent) parent->subNodes->push_back(node);
            return node;
        };
        CTagTree* y2024 = make(0, 2024, nullptr);
        CTagTree* may = make(1, 5, y2024);
        make(2, 3, may);
        make(2, 17, may);
        CTagTree* june = make(1, 6, y2024);
        make(2, 1, june);
        CTagTree* y2023 = make(0, 2023, nullptr);
        CTagTree* december = make(1, 12, y2023);
        make(2, 25, december);
        for (auto& node : nodes)
            rows.push_back(node.get());
    }
    std::vector<std::unique_ptr<CTagTree>> nodes;
    RowList rows;
};

class TreeListView : public ::testing::Test {
  protected:
    TreeListView() {
        parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 400), nullptr,
                        0);
    }
    ~TreeListView() override {
        view.DestroyWindow();
        parent.DestroyWindow();
    }
    void Make(int height) {
        ASSERT_TRUE(view.Create(&parent, CRect(0, 0, 200, height), 7));
        view.ShowWindow(SW_SHOW);
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    CWnd parent;
    browsetest::NoLoaderPause loader;
    CTagListView view{loader};
    DateTree tree;
};

TEST_F(TreeListView, FewRowsHideTheScrollBarAndTakeTheWholeWidth) {
    Make(300);
    view.SetRows(&tree.rows, 3);
    EXPECT_EQ(view.VisibleRows(), 12);  // 300 = 12 x 24 + 12
    EXPECT_FALSE(view.ScrollBarShown());
    EXPECT_EQ(view.ContentWidth(), 200);
    view.SetWindowPos(nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(view.VisibleRows(), 4);
    EXPECT_TRUE(view.ScrollBarShown());
    EXPECT_EQ(view.ContentWidth(), 200 - kScrollBarWidth);
}

TEST_F(TreeListView, OpeningAClosedYearInsertsItsOpenMonthsAndMovesTheSelectionDown) {
    Make(300);
    view.SetRows(&tree.rows, 3);
    CTagTree* y2024 = tree.rows[0];
    CTagTree* june = tree.rows[4];
    june->expanded = TRUE;
    CTagTree* may = tree.rows[1];
    view.ExpandNode(may, 1, false, true);  // May closed: its two days go
    EXPECT_EQ(view.RowCount(), 7);
    view.SelectRow(4);  // 2023
    view.ExpandNode(y2024, 0, false, true);
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_EQ(view.SelectedRow(), 1);
    view.ExpandNode(y2024, 0, true, true);
    // May (closed) and June with its day come back.
    ASSERT_EQ(view.RowCount(), 7);
    EXPECT_EQ(FindRow(tree.rows, may), 1);
    EXPECT_EQ(FindRow(tree.rows, june), 2);
    EXPECT_EQ(view.SelectedRow(), 4);
    EXPECT_EQ((*view.Rows())[4]->id, 2023);
}

TEST_F(TreeListView, AWheelNotchScrollsThreeRowsAndAPartialOneNothing) {
    Make(48);  // two rows show
    view.SetRows(&tree.rows, 3);
    ASSERT_TRUE(view.ScrollBarShown());
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(view.FirstRow(), 3);
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(view.FirstRow(), 6);
    // The bar's last position is the row count less the page plus one: one empty line at the end.
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(view.FirstRow(), 8);
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    EXPECT_EQ(view.FirstRow(), 5);
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA / 2)), 0);
    EXPECT_EQ(view.FirstRow(), 5);
}

TEST_F(TreeListView, HitTestFindsTheExpanderOfANodeWithChildren) {
    Make(300);
    view.SetRows(&tree.rows, 3);
    // Year rows start at x 5, months at 23; the expander is 14 wide plus a 2-pixel gap.
    EXPECT_EQ(view.HitTest(CPoint(6, 5)).part, CTagListView::kPartExpander);
    EXPECT_EQ(view.HitTest(CPoint(6, 5)).row, 0);
    EXPECT_EQ(view.HitTest(CPoint(6, 30)).part, CTagListView::kPartRow);  // left of the month's expander
    EXPECT_EQ(view.HitTest(CPoint(24, 30)).part, CTagListView::kPartExpander);
    EXPECT_EQ(view.HitTest(CPoint(24, 30)).row, 1);
    EXPECT_EQ(view.HitTest(CPoint(10, 24 * 9 + 3)).row, -1);  // below the last row
    // A press on the expander closes the year.
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 5));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(6, 5));
    EXPECT_EQ(view.RowCount(), 4);  // 2024 alone, then 2023, December and its day
}

}  // namespace
