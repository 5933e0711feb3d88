// The grid under drags, told through its registered drop target as the window layer tells it: files from
// other programs (import or refusal), media dragged out and back, tags without the navigation list, the
// drag image and the hidden pointer, drag scrolling on the layer's clock, and Ctrl+V pasting files.
#include <string>
#include <vector>

#include "browse/grid/GridDragDrop.h"
#include "browse/tests/grid_view_support.h"
#include "platform/base/Clock.h"
#include "platform/ui/FileDrop.h"
#include "shell/popups/DragState.h"

namespace {

using namespace gridtest;
using Files = std::vector<std::string>;

// What the pointer's show count is now (0 shown, below 0 hidden).
int CursorCount() {
    const int after = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return after - 1;
}

class GridDragDrop : public GridWindow {
  protected:
    void TearDown() override {
        shell::SetMediaDragActive(false);
        shell::SetTagDragActive(false);
        platform::ui::SetClipboardFiles({});
        GridWindow::TearDown();
    }
    IDropTarget& Target() { return grid.DragDrop()->Target(); }
    static POINTL At(POINT p) { return POINTL{p.x, p.y}; }
};

enum class Kind { kFiles, kNoFiles, kMedia, kTagWithoutList };

TEST_F(GridDragDrop, EachKindOfDragGetsItsEffectOnEnterOverAndDrop) {
    const struct {
        Kind kind;
        DWORD effect;  // on enter, over and drop
        bool image;    // the grid's own drag image shows
        std::vector<Files> imports;
    } cases[] = {
        {Kind::kFiles, DROPEFFECT_COPY, false, {{"/p/a.jpg", "/p/b c.jpg"}}},
        {Kind::kNoFiles, DROPEFFECT_NONE, false, {}},
        {Kind::kMedia, DROPEFFECT_MOVE, true, {}},
        {Kind::kTagWithoutList, DROPEFFECT_NONE, false, {}},
    };
    const POINT p = CentreOf({2, 1});
    for (const auto& c : cases) {
        frame.imports.clear();
        platform::ui::FileListData data(c.kind == Kind::kFiles ? Files{"/p/a.jpg", "/p/b c.jpg"} : Files{});
        shell::SetMediaDragActive(c.kind == Kind::kMedia);
        shell::SetTagDragActive(c.kind == Kind::kTagWithoutList);
        const auto selected = grid.Selection().Positions();
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(Target().DragEnter(&data, MK_LBUTTON, At(p), &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << int(c.kind);
        EXPECT_EQ(platform::ui::GetDragImageState().window != nullptr, c.image) << int(c.kind);
        EXPECT_EQ(CursorCount() < 0, c.image) << "the pointer hides behind the drag image";
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(Target().DragOver(MK_LBUTTON, At(POINT{p.x + 3, p.y}), &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << int(c.kind);
        effect = c.effect;
        ASSERT_EQ(Target().Drop(&data, 0, At(POINT{p.x + 3, p.y}), &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << int(c.kind);
        EXPECT_EQ(frame.imports, c.imports) << int(c.kind);
        EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr) << "the drop ends the drag image";
        EXPECT_EQ(CursorCount(), 0);
        EXPECT_EQ(grid.Selection().Positions(), selected) << "a drop on the grid selects nothing";
    }
}

TEST_F(GridDragDrop, TheDragImageFollowsThePointerByItsHotSpotAndGoesOnLeave) {
    shell::SetMediaDragActive(true);
    const POINT p{300, 200};  // the grid sits at the screen's origin
    DWORD effect = DROPEFFECT_MOVE;
    Target().DragEnter(nullptr, MK_LBUTTON, At(p), &effect);
    auto image = platform::ui::GetDragImageState();
    ASSERT_NE(image.window, nullptr);
    EXPECT_TRUE(image.shown);
    EXPECT_EQ(image.rect.left, p.x - CGridDragDrop::kHotSpotX);
    EXPECT_EQ(image.rect.top, p.y - CGridDragDrop::kHotSpotY);
    EXPECT_EQ(image.rect.right - image.rect.left, 32);
    EXPECT_EQ(image.rect.bottom - image.rect.top, 32);
    Target().DragOver(MK_LBUTTON, At(POINT{350, 260}), &effect);
    image = platform::ui::GetDragImageState();
    EXPECT_EQ(image.rect.left, 350 - 20);
    EXPECT_EQ(image.rect.top, 260 - 16);
    Target().DragLeave();
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
    EXPECT_EQ(CursorCount(), 0);
}

TEST_F(GridDragDrop, RestingAtTheBottomEdgeScrollsOneRowEvery400Milliseconds) {
    grid.SetSmoothScrolling(false);
    auto clock = std::make_shared<platform::FakeClock>();
    platform::SetClock(clock);
    shell::SetMediaDragActive(true);
    const POINTL bottom{400, kHeight - 4};  // in the band along the bottom edge
    DWORD effect = DROPEFFECT_MOVE;
    Target().DragEnter(nullptr, MK_LBUTTON, bottom, &effect);
    std::vector<int> positions;
    for (int step = 0; step <= 20; ++step) {  // the layer drags over a resting pointer every 50 ms
        Target().DragOver(MK_LBUTTON, bottom, &effect);
        EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
        positions.push_back(grid.ScrollBar().Position());
        clock->Advance(50);
        test_support::DispatchQueued();
    }
    const int row = grid.Layout().Pitch();
    std::vector<int> expected(21, 0);
    for (int step = 8; step <= 20; ++step)  // the timer's first tick at 400 ms, the next 400 ms later
        expected[size_t(step)] = step >= 16 ? 2 * row : row;
    EXPECT_EQ(positions, expected);
    // Leaving stops the timer: no more steps however long the clock runs.
    Target().DragLeave();
    clock->Advance(2000);
    test_support::DispatchQueued();
    EXPECT_EQ(grid.ScrollBar().Position(), 2 * row);
    // At the top edge it scrolls back up; beside the edges (left band) it does not scroll at all.
    Target().DragEnter(nullptr, MK_LBUTTON, POINTL{4, 300}, &effect);
    for (int step = 0; step <= 9; ++step) {
        Target().DragOver(MK_LBUTTON, POINTL{4, 300}, &effect);
        clock->Advance(50);
        test_support::DispatchQueued();
    }
    EXPECT_EQ(grid.ScrollBar().Position(), 2 * row);
    Target().DragLeave();
    Target().DragEnter(nullptr, MK_LBUTTON, POINTL{400, 3}, &effect);
    for (int step = 0; step <= 9; ++step) {
        Target().DragOver(MK_LBUTTON, POINTL{400, 3}, &effect);
        clock->Advance(50);
        test_support::DispatchQueued();
    }
    EXPECT_EQ(grid.ScrollBar().Position(), row);
    Target().DragLeave();
    platform::SetClock(nullptr);
}

TEST_F(GridDragDrop, CtrlVPastesTheClipboardsFilesIntoTheImport) {
    grid.SetFocus();
    const auto pressCtrlV = [&] {
        headless::PressKey(VK_CONTROL);
        headless::PressKey('V');
        test_support::DispatchQueued();
        headless::ReleaseKey('V');
        headless::ReleaseKey(VK_CONTROL);
        Settle();
    };
    pressCtrlV();
    EXPECT_TRUE(frame.imports.empty()) << "an empty clipboard imports nothing";
    platform::ui::SetClipboardFiles({"/p/one.jpg", "/p/two.png"});
    pressCtrlV();
    EXPECT_EQ(frame.imports, (std::vector<Files>{{"/p/one.jpg", "/p/two.png"}}));
    // Another character pastes nothing.
    grid.SendMessage(WM_CHAR, 'v', 0);
    grid.SendMessage(WM_CHAR, 3, 0);
    EXPECT_EQ(frame.imports.size(), 1u);
}

// A window beside the grid that takes media drags and notes whether the media-drag flag was set.
class MediaTarget : public IDropTarget {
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
        mediaFlag.push_back(shell::IsMediaDragActive());
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
    std::vector<bool> mediaFlag;
};

TEST_F(GridDragDrop, SelectedMediaAreDraggedOutOfAnInteractiveGridOnly) {
    CWnd beside;
    beside.CreateEx(0, AfxRegisterWndClass(0), "beside", WS_POPUP | WS_VISIBLE, CRect(900, 0, 1100, 200),
                    nullptr, 0);
    MediaTarget target;
    ASSERT_EQ(RegisterDragDrop(beside.GetSafeHwnd(), &target), S_OK);
    // From another cell each time: a second press on the same one would be a double click.
    const auto dragOut = [&](GridPosition from) {
        const CPoint p = CentreOf(from);
        headless::MoveMouse(p.x, p.y);
        headless::PressButton(WM_LBUTTONDOWN, p.x, p.y);
        headless::MoveMouse(p.x + 20, p.y);  // out of the start square: the drag starts
        headless::MoveMouse(1000, 100);
        headless::MoveMouse(1001, 100);
        headless::ReleaseButton(WM_LBUTTONUP, 1001, 100);
        Settle();
    };
    dragOut({0, 1});
    EXPECT_TRUE(target.mediaFlag.empty()) << "a passive grid starts no drag";
    grid.SetInteractive(true);
    dragOut({0, 3});
    EXPECT_EQ(target.mediaFlag, std::vector<bool>{true});
    EXPECT_FALSE(shell::IsMediaDragActive()) << "the flag is set for the drag only";
    EXPECT_EQ(grid.Selection().Positions(), (std::vector<GridPosition>{{0, 3}}));
    RevokeDragDrop(beside.GetSafeHwnd());
    beside.DestroyWindow();
}

}  // namespace
