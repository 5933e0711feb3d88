// The tooltip window on the fake clock: the initial and auto-pop delays, leaving, rectangle tools, tracking
// tips, text updates and tools whose windows go.
#include <algorithm>

#include "platform/ui/AfxControls.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

// Sets up an owner window at the screen's origin with a button and a tip, so the same numbers
// serve as screen and owner coordinates: the pointer at (50, 20) is over the button.
class ToolTipTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        ASSERT_TRUE(button.Create("b", WS_VISIBLE, CRect(10, 10, 110, 40), &owner, 1));
        ASSERT_TRUE(tip.Create(&owner));
    }
    void TearDown() override {
        // The tip goes first, while its owner still exists.
        tip.DestroyWindow();
        owner.DestroyWindow();
        UiTest::TearDown();
    }
    // Time passes in steps of the tip's 100 ms look at the pointer, as it does on a running clock.
    void Advance(int ms) {
        // The last step takes only what is left: 250 ms pass as 100, 100 and 50. Pumping after
        // each step delivers its timers before the clock moves on.
        for (int step = 0; step < ms; step += 100) {
            clock->Advance(static_cast<uint64_t>(std::min(100, ms - step)));
            Pump();
        }
    }
    bool Shown() const { return tip.IsWindowVisible(); }
    CRect TipRect() const {
        RECT r;
        tip.GetWindowRect(&r);
        return r;
    }

    CWnd owner;
    CButton button;
    CToolTipCtrl tip;
};

}  // namespace

TEST_F(ToolTipTest, ATipShowsAfterTheInitialDelayAndGoesWhenThePointerLeavesOrAfterAutoPop) {
    ASSERT_TRUE(tip.AddTool(&button, "Import pictures"));
    EXPECT_EQ(tip.GetToolCount(), 1);
    EXPECT_EQ(tip.GetText(&button), "Import pictures");
    headless::MoveMouse(50, 20);
    Pump();
    // The initial delay ends between the two checks: there is no tip after 400 ms, but there is
    // one by 600 ms.
    Advance(400);
    EXPECT_FALSE(Shown());
    Advance(200);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(tip.GetWindowText(), "Import pictures");
    // The tip takes the pointer's x and sits 20 pixels under its y of 20.
    EXPECT_EQ(TipRect().TopLeft(), CPoint(50, 40));  // below the pointer
    EXPECT_TRUE(tip.GetExStyle() & WS_EX_TOPMOST);
    // The tip is painted in the info colours.
    const COLORREF info = GetSysColor(COLOR_INFOBK);
    // The image holds red in the high byte and a COLORREF holds it in the low one, so the colour
    // is repacked before comparing.
    EXPECT_EQ(headless::CaptureWindow(tip.m_hWnd).At(2, 2),
              uint32_t(GetRValue(info)) << 16 | uint32_t(GetGValue(info)) << 8 | GetBValue(info));
    headless::MoveMouse(300, 200);
    // A single look at the pointer is enough to notice that it has left.
    Advance(100);
    EXPECT_FALSE(Shown());

    // Coming back to the button starts a new initial delay; the 5000 ms after that cover the
    // auto-pop time.
    headless::MoveMouse(60, 20);
    Advance(600);
    ASSERT_TRUE(Shown());
    Advance(5000);
    EXPECT_FALSE(Shown());
    Advance(2000);  // not again while the pointer stays
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipTest, RectangleToolsTextUpdatesAndInactiveTips) {
    const RECT area{200, 100, 300, 200};
    // The window and the number 7 together identify this tool, so later calls have to pass both.
    ASSERT_TRUE(tip.AddTool(&owner, "area", &area, 7));
    // Over the owner but left of the area, which begins at x 200.
    headless::MoveMouse(150, 150);
    Advance(700);
    EXPECT_FALSE(Shown());
    headless::MoveMouse(250, 150);
    Advance(600);
    ASSERT_TRUE(Shown());
    // The tip is showing, so the new text has to reach its window as well as the tool.
    tip.UpdateTipText("changed", &owner, 7);
    EXPECT_EQ(tip.GetText(&owner, 7), "changed");
    EXPECT_EQ(tip.GetWindowText(), "changed");
    // Deactivating hides the tip and keeps it from coming back, but the tool stays until DelTool
    // removes it.
    tip.Activate(FALSE);
    EXPECT_FALSE(Shown());
    headless::MoveMouse(260, 150);
    Advance(1000);
    EXPECT_FALSE(Shown());
    tip.DelTool(&owner, 7);
    EXPECT_EQ(tip.GetToolCount(), 0);
}

TEST_F(ToolTipTest, ATrackingTipShowsWhereItsOwnerPutsItUntilDeactivated) {
    TOOLINFOA info{};
    info.cbSize = sizeof(info);
    // A tracking tip is placed and shown by messages, not by the pointer; the absolute flag makes
    // it appear exactly at the given point.
    info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = owner.m_hWnd;
    info.uId = 3;
    info.lpszText = const_cast<LPSTR>("balloon");
    ASSERT_TRUE(tip.SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    // The position is set before activation, so the tip first appears in its place.
    tip.SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(120, 80));
    tip.SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    ASSERT_TRUE(Shown());
    EXPECT_EQ(TipRect().TopLeft(), CPoint(120, 80));
    tip.SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(130, 90));
    EXPECT_EQ(TipRect().TopLeft(), CPoint(130, 90));
    headless::MoveMouse(300, 250);
    Advance(1000);  // the pointer does not hide a tracking tip
    EXPECT_TRUE(Shown());
    tip.SendMessage(TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipTest, AToolWhoseWindowWentIsForgotten) {
    ASSERT_TRUE(tip.AddTool(&button, "gone soon"));
    headless::MoveMouse(50, 20);
    Advance(600);
    ASSERT_TRUE(Shown());
    // The tool is not removed by hand. The tip finds the window gone at its next look, 100 ms
    // later, and drops the tool and hides itself.
    button.DestroyWindow();
    Advance(100);
    EXPECT_EQ(tip.GetToolCount(), 0);
    EXPECT_FALSE(Shown());
}
