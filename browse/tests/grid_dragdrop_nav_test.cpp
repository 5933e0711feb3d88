// The grid under drags that come from the navigation list, over a library made by the project's own import:
// a tag dragged onto the grid lands (the list's drag allows copy only), and media are never dragged out of
// the dates category.
#include <gtest/gtest.h>

#include "browse/grid/GridDragDrop.h"
#include "browse/grid/MediaGridView.h"
#include "browse/tests/navlist_test_util.h"
#include "shell/app/DragState.h"
#include "tests/support/Pump.h"

namespace browsetest {
namespace {

class ListFrame : public RecordingFrame {
  public:
    CTagNavList* list = nullptr;
    CTagNavList* GetTagNavList() override { return list; }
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

    CWnd gridOwner;
    CMediaGridView grid;
    ListFrame listFrame;
};

TEST_F(GridNavDrag, ATagDraggedFromTheNavigationListLandsOnTheGrid) {
    AddTags({{"Beach", {0}}});
    OpenList();
    grid.SetTagModel(&model, false);
    {
        // Without the navigation list a tag drag is refused.
        ScopedBrowseFrame noList(&listFrame);
        EXPECT_EQ(DragTagOntoTheGrid(), DWORD(DROPEFFECT_NONE));
        listFrame.list = list.get();
        EXPECT_EQ(DragTagOntoTheGrid(), DWORD(DROPEFFECT_COPY));
    }
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
}

TEST_F(GridNavDrag, MediaAreNeverDraggedOutOfTheDatesCategory) {
    CWnd beside;
    beside.CreateEx(0, AfxRegisterWndClass(0), "beside", WS_POPUP | WS_VISIBLE, CRect(0, 450, 300, 590),
                    nullptr, 0);
    CountingTarget target;
    ASSERT_EQ(RegisterDragDrop(beside.GetSafeHwnd(), &target), S_OK);
    grid.SetInteractive(true);
    // The grid keeps showing the media by date while the model's category changes under it.
    model.SetCurrentView(kDateCategory);
    grid.SetTagModel(&model, false);
    grid.SyncWithCurrentView(true);
    CTagTable::NodeList* dates = grid.GetShownList();
    ASSERT_TRUE(dates && !dates->empty());
    grid.SetMediaList(dates);
    const auto dragOut = [&](int kind, int y) {
        model.SetCurrentView(kind);
        test_support::PumpFor(20);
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
        test_support::PumpFor(20);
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
