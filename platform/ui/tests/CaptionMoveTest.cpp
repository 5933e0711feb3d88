// Dragging a window by its caption: a left-button-down on the caption (WM_NCLBUTTONDOWN with HTCAPTION) moves
// the top-level window with the pointer until the button is released; Escape puts it back. The input is
// queued first, then the move loop plays it.
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

class CaptionMove : public UiTest {
  protected:
    RECT RectOf(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
    void StartDrag(HWND hwnd, WPARAM hitTest, int x, int y) {
        SendMessageA(hwnd, WM_NCLBUTTONDOWN, hitTest, MAKELPARAM(x, y));
    }
};

TEST_F(CaptionMove, TheWindowFollowsThePointerUntilTheButtonIsReleased) {
    HWND popup = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, popup);
    headless::MoveMouse(150, 110);
    Drain();
    headless::MoveMouse(200, 150);
    headless::MoveMouse(260, 190);
    headless::ReleaseButton(WM_LBUTTONUP, 260, 190);
    headless::MoveMouse(400, 400);  // after the release: the window stays
    // Started from a child, the top-level window moves.
    StartDrag(child, HTCAPTION, 150, 110);
    const RECT moved = RectOf(popup);
    EXPECT_EQ(moved.left, 210);
    EXPECT_EQ(moved.top, 180);
    EXPECT_EQ(moved.right - moved.left, 200);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CaptionMove, EscapePutsTheWindowBack) {
    HWND popup = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    SetFocus(popup);
    headless::MoveMouse(150, 110);
    Drain();
    headless::MoveMouse(300, 300);
    headless::PressKey(VK_ESCAPE);
    StartDrag(popup, HTCAPTION, 150, 110);
    EXPECT_EQ(RectOf(popup).left, 100);
    EXPECT_EQ(RectOf(popup).top, 100);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CaptionMove, OtherHitTestsMoveNothing) {
    HWND popup = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    headless::MoveMouse(150, 110);
    Drain();
    StartDrag(popup, HTCLIENT, 150, 110);
    headless::MoveMouse(300, 300);
    Drain();
    EXPECT_EQ(RectOf(popup).left, 100);
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
