// The grid's scroll bar on the English skin's thumb images: it shows itself only while there is something to
// scroll, pages at once when the track is pressed, and after an elastic drag springs back to where the
// position puts the thumb. Headless, without a grid (the bar reports to a plain owner window).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browse/host/MediaScrollBar.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;

// The owner window: keeps the scroll codes the bar posts.
class ScrollOwner : public CWnd {
  public:
    std::vector<UINT> codes;

  protected:
    // Only the scroll code is kept, in arrival order; the position and the bar pointer are
    // dropped, so tests read the position from the bar itself.
    afx_msg void OnVScroll(UINT code, UINT, CScrollBar*) { codes.push_back(code); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScrollOwner, CWnd)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

void PumpPosted() {
    MSG msg;
    // A timer message ends the loop, removed but not dispatched, so a timed repeat cannot add
    // steps while a button is held.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_TIMER)
        ::DispatchMessageA(&msg);
}

class ScrollBarTest : public ::testing::Test {
  protected:
    // The bar is 17 wide and ends at the owner's right edge (183 + 17 = 200). It runs from 17 to
    // 143, leaving 17 pixels free at both ends of the 160-pixel height.
    static constexpr int kBarLeft = 183, kBarTop = 17, kBarHeight = 126;

    ScrollBarTest() {
        // Must come before LoadImages, which is given the folder read back through GetSkinFolder.
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        m_owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 160),
                         nullptr, 0);
        CDIB column(32, 17, 160, false);
        m_bar.LoadImages(GetSkinFolder().c_str(), "mediascroll", &column, 1, 30, 50);
        m_bar.SetOwnerWindow(&m_owner);
        EXPECT_TRUE(m_bar.Create(&m_owner, CRect(kBarLeft, kBarTop, kBarLeft + 17, kBarTop + kBarHeight)));
    }
    // The bar goes first, while its parent window still exists. The skin folder outlives the
    // fixture, so it is reset for the tests that follow.
    ~ScrollBarTest() override {
        m_bar.DestroyWindow();
        m_owner.DestroyWindow();
        SetSkinFolder("");
    }

    // ThumbRect is relative to the bar. Adding the bar's offset gives screen coordinates only
    // because the borderless owner sits at (0, 0).
    POINT ThumbCentreOnScreen() const {
        const RECT& t = m_bar.ThumbRect();
        return {kBarLeft + (t.left + t.right) / 2, kBarTop + (t.top + t.bottom) / 2};
    }

    // Declared first, so the headless screen exists before the windows and is destroyed after
    // them.
    test_support::ScopedFixedPitchScreen m_screen;
    ScrollOwner m_owner;
    CMediaScrollBar m_bar;
};

TEST_F(ScrollBarTest, ShowsItselfOnlyWhileTheContentIsTallerThanTheView) {
    EXPECT_FALSE(m_bar.IsWindowVisible());
    m_bar.SetRange(1000, 300, true);
    EXPECT_TRUE(m_bar.IsWindowVisible());
    EXPECT_EQ(m_bar.Maximum(), 1000);
    m_bar.SetRange(0, 300, true);
    EXPECT_FALSE(m_bar.IsWindowVisible());
}

TEST_F(ScrollBarTest, KeepsThePreviousPositionAsTheRenderedOne) {
    m_bar.SetRange(1000, 300, true);
    m_bar.SetPosition(250, true);
    m_bar.SetPosition(5000, true);
    // 5000 is cut to the maximum of 1000, while the rendered position is the 250 held before that
    // call.
    EXPECT_EQ(m_bar.Position(), 1000);
    EXPECT_EQ(m_bar.RenderedPosition(), 250);
}

TEST_F(ScrollBarTest, PressingTheTrackBelowTheThumbPagesDownAtOnce) {
    m_bar.SetRange(1000, 300, true);
    // With the thumb at the top, y 123 of the bar's 126 is track below it. One page is the view
    // height, so the position goes from 0 to 300.
    headless::PressButton(WM_LBUTTONDOWN, kBarLeft + 8, kBarTop + kBarHeight - 3);
    PumpPosted();
    EXPECT_EQ(m_bar.Position(), 300);
    ASSERT_FALSE(m_owner.codes.empty());
    EXPECT_EQ(m_owner.codes.front(), UINT(SB_PAGEDOWN));
    headless::ReleaseButton(WM_LBUTTONUP, kBarLeft + 8, kBarTop + kBarHeight - 3);
    PumpPosted();
}

TEST_F(ScrollBarTest, ThumbSpringsBackToThePositionAfterAnElasticDrag) {
    m_bar.SetRange(1000, 300, true);
    m_bar.SetPosition(0, true);
    const POINT grab = ThumbCentreOnScreen();
    // Copied before the press, because ThumbRect changes during the drag.
    const int restTop = m_bar.ThumbRect().top;
    headless::PressButton(WM_LBUTTONDOWN, grab.x, grab.y);
    PumpPosted();
    headless::MoveMouse(grab.x, grab.y + 50);
    PumpPosted();
    EXPECT_TRUE(m_bar.Moved());
    EXPECT_EQ(m_bar.RestTop(), restTop);
    EXPECT_EQ(m_bar.ThumbRect().top, restTop + 50);
    // The grid scrolls meanwhile; the thumb stays under the pointer.
    m_bar.SetPosition(400, false);
    EXPECT_EQ(m_bar.ThumbRect().top, restTop + 50);
    headless::ReleaseButton(WM_LBUTTONUP, grab.x, grab.y + 50);
    PumpPosted();
    EXPECT_FALSE(m_bar.Moved());
    EXPECT_EQ(m_bar.Position(), 400);
    EXPECT_EQ(m_bar.ThumbRect().top, m_bar.GetThumbPos(400).y);
    // Makes sure the thumb really moved on release: position 400 must not happen to lie where the
    // drag left it.
    EXPECT_NE(m_bar.ThumbRect().top, restTop + 50);
}

TEST_F(ScrollBarTest, ThumbStaysOnTheBarWhenPulledPastItsEnd) {
    m_bar.SetRange(1000, 300, true);
    const POINT grab = ThumbCentreOnScreen();
    headless::PressButton(WM_LBUTTONDOWN, grab.x, grab.y);
    PumpPosted();
    headless::MoveMouse(grab.x, grab.y + 400);
    PumpPosted();
    // The pull of 400 pixels far exceeds the bar, so the thumb stops with its bottom edge at 126.
    EXPECT_EQ(m_bar.ThumbRect().bottom, kBarHeight);
    headless::ReleaseButton(WM_LBUTTONUP, grab.x, grab.y + 400);
    PumpPosted();
}

}  // namespace
