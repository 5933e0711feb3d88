// The grid under drags that come from the navigation list, over a library made by the project's own import:
// a tag dragged onto the grid lands (the list's drag allows copy only), and media are never dragged out of
// the dates category.
#include <gtest/gtest.h>

#include <algorithm>

#include "browse/grid/GridDragDrop.h"
#include "browse/grid/MediaGridView.h"
#include "browse/tests/grid_host_fake.h"
#include "browse/tests/navlist_test_util.h"
#include "shell/popups/DragState.h"
#include "tests/support/Pump.h"

namespace browsetest {
namespace {

// The grid's host with the navigation list beside the grid once a test hands it one.
class ListGridHost : public FakeGridHost {
  public:
    CTagNavList* list = nullptr;
    bool HasNavList() override { return list != nullptr; }
    std::int64_t NavSelectedTag() override { return list ? list->SelectedId() : 0; }
    const CTagTree* NavDragNode() override { return list ? list->DragNode() : nullptr; }
    const droppic::DragPicture* NavDragPicture(int* width, int* height) override {
        return list ? list->BuildDragCursor(width, height) : nullptr;
    }
};

// A media drop target beside the grid that counts the drops it gets.
class CountingTarget : public IDropTarget {
  public:
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        ++drops;
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
    int drops = 0;
};

class GridNavDrag : public NavList {
  protected:
    void SetUp() override {
        NavList::SetUp();
        if (HasFatalFailure()) return;
        gridOwner.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE, CRect(400, 0, 800, 400),
                           nullptr, 0);
        ASSERT_TRUE(grid.Create(&gridOwner, CRect(0, 0, 400, 400), 1));
    }
    void TearDown() override {
        shell::SetTagDragActive(false);
        shell::SetMediaDragActive(false);
        grid.DestroyWindow();
        gridOwner.DestroyWindow();
        NavList::TearDown();
    }
    // Plays a drag with the flag of its kind from the list's side onto the grid's centre, as the list's own
    // drag allows: copy.
    DWORD DragTagOntoTheGrid() {
        headless::MoveMouse(100, 100);
        headless::PressButton(WM_LBUTTONDOWN, 100, 100);
        test_support::DispatchQueued();
        headless::MoveMouse(600, 200);
        headless::MoveMouse(601, 200);
        headless::ReleaseButton(WM_LBUTTONUP, 601, 200);
        shell::SetTagDragActive(true);
        CDefaultDropSource source;
        DWORD effect = DROPEFFECT_NONE;
        EXPECT_EQ(DoDragDrop(nullptr, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
        shell::SetTagDragActive(false);
        return effect;
    }

    // The grid over the model shows the dates view's list and keeps it whatever view the model shows later.
    CTagTable::NodeList* ShowMediaByDate() {
        model.SetCurrentView(kDateCategory);
        grid.SetTagModel(&model, false);
        grid.SyncWithCurrentView(true);
        CTagTable::NodeList* dates = grid.GetShownList();
        grid.SetMediaList(dates);
        return dates;
    }

    CWnd gridOwner;
    ListGridHost gridHost;
    CMediaGridView grid{gridHost};
};

TEST_F(GridNavDrag, ATagDraggedFromTheNavigationListLandsOnTheGrid) {
    AddTags({{"Beach", {0}}});
    OpenList();
    grid.SetTagModel(&model, false);
    // Without the navigation list a tag drag is refused.
    EXPECT_EQ(DragTagOntoTheGrid(), DWORD(DROPEFFECT_NONE));
    gridHost.list = list.get();
    EXPECT_EQ(DragTagOntoTheGrid(), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
}

TEST_F(GridNavDrag, ATagDraggedOntoACellIsAttachedToThatMediumInTheLibrary) {
    const auto ids = AddTags({{"Beach", {0}}, {"Hike", {2}}});
    OpenList();
    // The grid shows the media by date; the list and the model stay in the tags view.
    CTagTable::NodeList* dates = ShowMediaByDate();
    ASSERT_TRUE(dates && !dates->empty());
    model.SetCurrentView(kTagCategory);
    gridHost.list = list.get();
    test_support::DispatchQueued();
    headless::PaintPending();
    // The first cell that holds a medium not yet linked to Hike.
    GridPosition first{-1, -1};
    for (int g = 0; g < static_cast<int>(dates->size()) && first.group < 0; ++g)
        for (int i = 0; i < 8 && first.group < 0; ++i)
            if (const CMedia* m = grid.GetItemAt({g, i}); m && m->mediaId != media[2])
                first = GridPosition{g, i};
    const CMedia* medium = grid.GetItemAt(first);
    ASSERT_NE(medium, nullptr);
    const std::string linked =
        "select media_id from Tbl_EventMedia where id=" + std::to_string(ids[1]) + " order by media_id;";
    const std::string before = Sql(linked);
    // Hike dragged out of the list with the pointer and dropped on the grid's first cell.
    const auto& cells = list->Cells();
    ASSERT_GE(cells.size(), 2u);
    const POINT hike{(cells[1].rect.left + cells[1].rect.right) / 2,
                     (cells[1].rect.top + cells[1].rect.bottom) / 2};
    const RECT cell = grid.Layout().CellRect(first);
    const POINT onCell{400 + cell.left + 30, cell.top + 30 - grid.ScrollBar().Position()};
    headless::MoveMouse(hike.x, hike.y);
    headless::PressButton(WM_LBUTTONDOWN, hike.x, hike.y);
    headless::MoveMouse(hike.x + 6, hike.y);
    headless::MoveMouse(onCell.x, onCell.y);
    headless::MoveMouse(onCell.x + 1, onCell.y);
    headless::ReleaseButton(WM_LBUTTONUP, onCell.x + 1, onCell.y);
    test_support::DispatchQueued();
    EXPECT_FALSE(shell::IsTagDragActive());
    std::vector<std::int64_t> wanted{media[2], medium->mediaId};
    std::sort(wanted.begin(), wanted.end());
    std::string expected;
    for (std::int64_t id : wanted)
        expected += std::to_string(id) + "\n";
    EXPECT_EQ(before, std::to_string(media[2]) + "\n");
    EXPECT_EQ(Sql(linked), expected) << "the medium under the drop point joins the tag";
}

TEST_F(GridNavDrag, MediaAreNeverDraggedOutOfTheDatesCategory) {
    CWnd beside;
    beside.CreateEx(0, AfxRegisterWndClass(0), "beside", WS_POPUP | WS_VISIBLE, CRect(0, 450, 300, 590),
                    nullptr, 0);
    CountingTarget target;
    ASSERT_EQ(RegisterDragDrop(beside.GetSafeHwnd(), &target), S_OK);
    grid.SetInteractive(true);
    // The grid keeps showing the media by date while the model's category changes under it.
    CTagTable::NodeList* dates = ShowMediaByDate();
    ASSERT_TRUE(dates && !dates->empty());
    const auto dragOut = [&](int kind, int y) {
        model.SetCurrentView(kind);
        test_support::DispatchQueued();
        headless::PaintPending();
        // In the first cell (the grid's window starts at x 400), a few pixels apart each time so that no
        // press is taken for a double click.
        const RECT cell = grid.Layout().CellRect({0, 0});
        const int x = 400 + cell.left + 30 + y, top = cell.top + 30 - grid.ScrollBar().Position();
        headless::MoveMouse(x, top);
        headless::PressButton(WM_LBUTTONDOWN, x, top);
        headless::MoveMouse(x + 30, top);
        headless::MoveMouse(100, 500);
        headless::MoveMouse(101, 500);
        headless::ReleaseButton(WM_LBUTTONUP, 101, 500);
        test_support::DispatchQueued();
    };
    dragOut(kTagCategory, 0);
    ASSERT_EQ(target.drops, 1) << "media leave the grid's other categories";
    dragOut(kDateCategory, 40);
    EXPECT_EQ(target.drops, 1);
    RevokeDragDrop(beside.GetSafeHwnd());
    beside.DestroyWindow();
}

}  // namespace
}  // namespace browsetest
