// The page view popup on the English skin's container "pageview", with the HTML view's stand-in: its title
// from the page view's notices, its back and forward buttons, its close button and the page's place when the
// popup is resized. Headless.
#include <gtest/gtest.h>

#include <functional>

#include "browse/tests/page_view_test_util.h"
#include "browse/web/PageViewWnd.h"
#include "browse/web/WebMessages.h"
#include "platform/ui/Headless.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;

using webtest::TestPageViewWnd;

// The rectangle is in screen coordinates, so those of the popup, its buttons and its page can be
// compared with each other and used as click positions without conversion.
CRect ScreenRectOf(CWnd& window) {
    CRect r;
    window.GetWindowRect(&r);
    return r;
}

// The click goes to a point on the screen, not to a window handle, so the window must be up and
// uncovered at its centre. Halves round down: left 100 and width 41 give x = 120.
void ClickCentre(CWnd& window) {
    const CRect r = ScreenRectOf(window);
    headless::Click(r.left + r.Width() / 2, r.top + r.Height() / 2);
}

// The cast gives null both for an id the layout does not have and for a control of another type.
// Throwing then names the id, where returning a reference would have to dereference null.
CGraphButton& Button(CPageViewWnd& popup, UINT id) {
    auto* button = dynamic_cast<CGraphButton*>(popup.Layout()->GetControl(static_cast<int>(id)));
    if (!button) throw std::runtime_error("no button " + std::to_string(id));
    return *button;
}

class PageViewPopup : public ::testing::Test {
  protected:
    // Members are built before this body runs, so the owner window is created on the 800 by 600
    // screen. The skin folder is set here because a test makes its popup only after the fixture
    // stands.
    PageViewPopup() {
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        m_owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(50, 40, 750, 560),
                         nullptr, 0);
    }
    // The owner goes while m_screen still exists, since members are destroyed after this body. The
    // skin folder is set for the whole program, so it is emptied again for the tests that follow.
    ~PageViewPopup() override {
        m_owner.DestroyWindow();
        SetSkinFolder("");
    }

    // Runs the popup modally; the action runs once it is up and must end it (the close button).
    int Run(TestPageViewWnd& popup, std::function<void(TestPageViewWnd&)> whileUp) {
        // The action has to be registered first, because DoModal returns only when the popup has
        // ended. An action that does not close the popup leaves the test waiting in DoModal.
        webtest::ActWhileUp(popup, std::move(whileUp));
        const int result = popup.DoModal(&m_owner, 60, 50, -1, -1, FALSE);
        webtest::StopActing();
        return result;
    }

    // Declared before m_owner, so it is constructed first and destroyed last.
    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    CWnd m_owner;
};

TEST_F(PageViewPopup, TitleFollowsThePageViewAndCloseEndsWithTwo) {
    TestPageViewWnd popup;
    EXPECT_EQ(popup.Title(), "Load ...");
    const int result = Run(popup, [](TestPageViewWnd& p) {
        CWebPageView& view = *p.PageView();
        view.Navigate("http://127.0.0.1:1/page");
        EXPECT_EQ(p.Title(), "Loading http://127.0.0.1:1/page");
        EXPECT_EQ(::GetFocus(), view.m_hWnd);
        // An empty address becomes "about:blank", both in the view's own address and in the title
        // notice.
        view.Navigate("");
        EXPECT_EQ(view.Url(), "about:blank");
        EXPECT_EQ(p.Title(), "Loading about:blank");
        // A title notice with a null text leaves the title as it was.
        p.SendMessage(WM_PAGEVIEW_SET_TITLE, 0, 0);
        EXPECT_EQ(p.Title(), "Loading about:blank");
        std::string text = "http://127.0.0.1:1/other";
        p.SendMessage(WM_PAGEVIEW_SET_TITLE, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The sender's buffer is overwritten once SendMessage has returned. The title must still
        // read as sent, so the popup may not merely keep the pointer.
        text.assign(text.size(), 'x');
        EXPECT_EQ(p.Title(), "http://127.0.0.1:1/other");
        EXPECT_EQ(p.SendMessage(WM_MAP_FAILED, 1, 0), 0);
        ClickCentre(Button(p, CPageViewWnd::kClose));
    });
    EXPECT_EQ(result, 2);
}

TEST_F(PageViewPopup, QuietPageViewLeavesTheTitle) {
    TestPageViewWnd popup;
    // Set before the popup comes up, so that it already holds when the page view first navigates.
    popup.notifyOwner = FALSE;
    Run(popup, [](TestPageViewWnd& p) {
        p.PageView()->Navigate("http://127.0.0.1:1/page");
        EXPECT_EQ(p.Title(), "Load ...");
        p.SendMessage(WM_COMMAND, CPageViewWnd::kClose);
    });
}

TEST_F(PageViewPopup, NavigationStateEnablesBackAndForward) {
    struct Case {
        WPARAM enable;
        LPARAM command;
        bool backEnabled;
        bool forwardEnabled;
    };
    // Applied in order, each on the state the previous left.
    const Case cases[] = {
        {0, kPageViewBack, false, true},
        {0, kPageViewForward, false, false},
        {1, 7, false, false},
        {1, kPageViewBack, true, false},
        {1, 0, true, false},
        {1, kPageViewForward, true, true},
        {0, kPageViewForward, true, false},
    };
    TestPageViewWnd popup;
    Run(popup, [&](TestPageViewWnd& p) {
        for (const Case& c : cases) {
            EXPECT_EQ(p.SendMessage(WM_PAGEVIEW_NAV_STATE, c.enable, c.command), 0);
            EXPECT_EQ(bool(Button(p, CPageViewWnd::kBack).IsWindowEnabled()), c.backEnabled)
                << c.enable << "/" << c.command;
            EXPECT_EQ(bool(Button(p, CPageViewWnd::kForward).IsWindowEnabled()), c.forwardEnabled)
                << c.enable << "/" << c.command;
        }
        p.SendMessage(WM_COMMAND, CPageViewWnd::kClose);
    });
}

TEST_F(PageViewPopup, PageKeepsItsDistancesToTheEdgesWhenResized) {
    TestPageViewWnd popup;
    Run(popup, [](TestPageViewWnd& p) {
        const CRect page = p.PageRect();
        // An empty page rectangle would let the size checks below pass without showing anything.
        ASSERT_FALSE(page.IsRectEmpty());
        const CRect before = ScreenRectOf(*p.PageView());
        EXPECT_EQ(before.Width(), page.Width());
        EXPECT_EQ(before.Height(), page.Height());
        const CRect window = ScreenRectOf(p);
        // The top left corner stays and the window grows by 100 and 30, so the page must keep its
        // own corner and take up the whole growth.
        p.MoveWindow(window.left, window.top, window.Width() + 100, window.Height() + 30, TRUE);
        const CRect after = ScreenRectOf(*p.PageView());
        EXPECT_EQ(after.TopLeft(), before.TopLeft());
        EXPECT_EQ(after.Width(), page.Width() + 100);
        EXPECT_EQ(after.Height(), page.Height() + 30);
        p.SendMessage(WM_COMMAND, CPageViewWnd::kClose);
    });
}

TEST_F(PageViewPopup, BackAndForwardLeaveTheFocusOnThePage) {
    TestPageViewWnd popup;
    Run(popup, [](TestPageViewWnd& p) {
        CWebPageView& view = *p.PageView();
        view.Navigate("http://127.0.0.1:1/page");
        for (const UINT id : {CPageViewWnd::kBack, CPageViewWnd::kForward}) {
            // Clicking a button could move the focus to it; the page must have it again after each
            // click, or keyboard input would stop reaching the page.
            ClickCentre(Button(p, id));
            EXPECT_EQ(::GetFocus(), view.m_hWnd) << id;
        }
        p.SendMessage(WM_COMMAND, CPageViewWnd::kClose);
    });
}

}  // namespace
