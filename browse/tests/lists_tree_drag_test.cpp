// Rows of the tree list dragged within it through the window layer's drag loop with queued input: above or
// below another row the tag moves there, in the table as the sqlite3 tool reads it and in the rows; the
// insert line's row and mode and the drag picture while the pointer is over the list; and the drops that are
// refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/lists/TreeListView.h"
#include "browse/tests/navlist_test_util.h"
#include "core/db/MediaDb.h"
#include "platform/base/Clock.h"
#include "platform/ui/ImageList.h"
#include "shell/popups/DragState.h"
#include "shell/skin/SkinContainer.h"

namespace browsetest {
namespace {

using namespace treelist;

void PumpQueued() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Records what the drag showed at its last move over the list.
class RecordingTreeList : public CTagListView {
  public:
    using CTagListView::CTagListView;
    int lastHover = -1;
    int lastMode = 0;
    bool imageShown = false;
    RECT imageRect{};

    bool Scroll(UINT scrollCode, bool doScroll) { return OnScroll(scrollCode, doScroll); }

  protected:
    DWORD OnDragOver(DWORD keyState, POINT point) override {
        const DWORD effect = CTagListView::OnDragOver(keyState, point);
        lastHover = HoverRow();
        lastMode = DropMode();
        const platform::ui::DragImageState image = platform::ui::GetDragImageState();
        imageShown = image.shown;
        imageRect = image.rect;
        return effect;
    }
};

class TreeListDrag : public NavList {
  protected:
    void SetUp() override {
        NavList::SetUp();
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    }
    void TearDown() override {
        view.DestroyWindow();
        shell::SetTagDragActive(false);
        SetSkinFolder("");
        NavList::TearDown();
    }

    // The tags as flat rows of the view, in list order.
    void OpenRows(const std::vector<std::string>& names) {
        std::vector<std::pair<std::string, std::vector<int>>> tags;
        for (const std::string& name : names)
            tags.push_back({name, {0}});
        AddTags(tags);
        model.SetCurrentView(kTagCategory);
        const CTagTable::NodeList* list = model.GetCategoryList(kTagCategory, true);
        ASSERT_TRUE(list);
        auto* table = dynamic_cast<CTagTable*>(model.Library().GetTable("Tbl_Event", FALSE));
        ASSERT_TRUE(table);
        CTagTree* previous = nullptr;
        for (const auto& node : *list) {
            if (!node->name) table->LoadTagName(node.get());
            node->previous = previous;
            node->next = nullptr;
            if (previous) previous->next = node.get();
            previous = node.get();
            rows.push_back(node.get());
        }
        ASSERT_TRUE(view.Create(&owner, CRect(0, 0, 200, 24 * 6), 9));
        view.ShowWindow(SW_SHOW);
        view.SetRows(&rows, kTagCategory);
        view.SetOrderTable(table, false);
        PumpQueued();
    }

    // Presses on the row, moves past the drag distance and releases at y of the view.
    void DragRow(int row, int y) {
        const int x = 80;
        const int from = row * 24 + 12;
        headless::MoveMouse(x, from);
        headless::PressButton(WM_LBUTTONDOWN, x, from);
        headless::MoveMouse(x, from + 2);  // a click still
        headless::MoveMouse(x, from + (y > from ? 6 : -6));
        headless::MoveMouse(x, y);
        headless::MoveMouse(x, y);
        headless::ReleaseButton(WM_LBUTTONUP, x, y);
        PumpQueued();
    }

    std::string Order() { return Sql("select name from Tbl_Event order by position desc;"); }
    std::string Rows() const {
        std::string text;
        for (const CTagTree* node : rows)
            text += std::string(node->name ? node->name : "") + "\n";
        return text;
    }

    RowList rows;
    NoLoaderPause loader;
    RecordingTreeList view{loader};
};

TEST_F(TreeListDrag, ARowDroppedAboveAnotherMovesThereInTheTableAndTheRows) {
    OpenRows({"All", "Beach", "Hike", "Zoo"});
    DragRow(3, 24 * 1 + 3);  // Zoo onto the top of Hike's... row 1 is Beach
    EXPECT_EQ(view.lastHover, 1);
    EXPECT_EQ(view.lastMode, kDropAbove);
    EXPECT_TRUE(view.imageShown) << "the drag picture did not follow the pointer";
    EXPECT_EQ(Order(), "All\nZoo\nBeach\nHike\n");
    EXPECT_EQ(Rows(), Order());
    EXPECT_EQ(view.SelectedRow(), 1);
    EXPECT_FALSE(shell::IsTagDragActive());
    EXPECT_FALSE(view.DragImageShown());
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
}

TEST_F(TreeListDrag, ARowDroppedBelowTheLastRowGoesToTheEnd) {
    OpenRows({"All", "Beach", "Hike", "Zoo"});
    DragRow(1, 24 * 3 + 20);  // Beach below Zoo
    EXPECT_EQ(view.lastHover, 3);
    EXPECT_EQ(view.lastMode, kDropBelow);
    EXPECT_EQ(Order(), "All\nHike\nZoo\nBeach\n");
    EXPECT_EQ(Rows(), Order());
    DragRow(2, 24 * 1 + 20);  // Zoo below Hike: right where it is
    EXPECT_EQ(view.lastHover, -1);
    EXPECT_EQ(Order(), "All\nHike\nZoo\nBeach\n");
}

TEST_F(TreeListDrag, RefusedDropsAndDropsOntoARowChangeNothing) {
    OpenRows({"All", "Beach", "Hike", "Zoo"});
    const std::string before = Order();
    DragRow(2, 24 * 2 + 12);  // onto itself
    EXPECT_EQ(view.lastHover, -1);
    DragRow(2, 24 * 0 + 3);  // above the first row
    EXPECT_EQ(view.lastHover, -1);
    DragRow(2, 24 * 3 + 12);  // onto Zoo: no parent to store, nothing moves
    EXPECT_EQ(view.lastHover, 3);
    EXPECT_EQ(view.lastMode, kDropOnto);
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(Rows(), before);
    // The first row is never dragged.
    DragRow(0, 24 * 3 + 20);
    EXPECT_EQ(Order(), before);
}

// Near an edge during a drag the list scrolls one line per tick of its 400 ms timer: the first call only
// starts the timer.
TEST_F(TreeListDrag, TheDragScrollsOneLineEachTimeItsTimerTicks) {
    auto clock = std::make_shared<platform::FakeClock>(5000);
    platform::SetClock(clock);
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("tag " + std::to_string(i));
    OpenRows(names);
    const UINT down = (SB_LINEDOWN << 8) | 0xFF;
    const UINT up = (SB_LINEUP << 8) | 0xFF;
    ASSERT_TRUE(view.ScrollBarShown());
    EXPECT_TRUE(view.Scroll(down, false));
    EXPECT_FALSE(view.Scroll(up, false));  // already at the top
    EXPECT_TRUE(view.Scroll(down, true));
    EXPECT_EQ(view.FirstRow(), 0);  // armed only
    clock->Advance(399);
    PumpQueued();
    view.Scroll(down, true);
    EXPECT_EQ(view.FirstRow(), 0);
    clock->Advance(1);
    PumpQueued();
    view.Scroll(down, true);
    EXPECT_EQ(view.FirstRow(), 1);
    view.Scroll(down, true);
    EXPECT_EQ(view.FirstRow(), 1);  // one line per tick
    clock->Advance(400);
    PumpQueued();
    view.Scroll(down, true);
    EXPECT_EQ(view.FirstRow(), 2);
    view.DestroyWindow();
    platform::SetClock(nullptr);
}

TEST(TreeListRows, MovingARowTakesItsShownChildrenAlong) {
    std::vector<std::unique_ptr<CTagTree>> nodes;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(std::make_unique<CTagTree>(TRUE));
        nodes.back()->id = i + 1;
    }
    CTagTree* all = nodes[0].get();
    CTagTree* a = nodes[1].get();
    CTagTree* a1 = nodes[2].get();
    CTagTree* b = nodes[3].get();
    CTagTree* c = nodes[4].get();
    a->parent = b->parent = c->parent = all;
    a1->parent = a;
    a->next = b;
    b->previous = a;
    b->next = c;
    c->previous = b;
    RowList rows{all, a, a1, b, c};
    EXPECT_EQ(MoveRow(rows, 1, 4, kDropBelow), 3);  // A with A1 below C
    EXPECT_EQ(rows, (RowList{all, b, c, a, a1}));
    EXPECT_EQ(MoveRow(rows, 3, 2, kDropOnto), -1);
    EXPECT_EQ(MoveRow(rows, 3, 1, kDropAbove), 1);  // A with A1 back above B
    EXPECT_EQ(rows, (RowList{all, a, a1, b, c}));
}

}  // namespace
}  // namespace browsetest
