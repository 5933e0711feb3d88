// The bar between the frame's left view and centre host, made from the English skin's container "main" on
// the headless screen: its place, dragging between the minimums, the frame resized with the bar where the
// user left it, and the left view hidden and shown.
#include <gtest/gtest.h>

#include <optional>

#include "frame/FrameLayout.h"
#include "frame/FrameSplitter.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"
#include "shell/skin/SkinLayout.h"
#include "tests/support/HeadlessScreen.h"

inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

namespace headless = platform::ui::headless;

// A frame stand-in at the design size with the two panes where the frame puts them; it records the
// splitter's moved notices.
class FrameStandIn : public CWnd {
  public:
    int moved = 0;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SPLIT_MOVED) ++moved;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class FrameSplitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.emplace(1600, 1200);
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        layout = std::make_unique<CSkinLayout>("main", kMainFrameClasses);
        searchBar = std::make_unique<CSkinLayout>("main", kSearchPaneClasses);
        ASSERT_TRUE(ComputeFramePanes(*layout, *searchBar, 1280, 800, panes));
        const char* cls = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(frame.CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr));
        ASSERT_TRUE(leftView.Create(cls, "", WS_CHILD | WS_VISIBLE, panes.leftView, &frame, 2));
        ASSERT_TRUE(centreHost.Create(cls, "", WS_CHILD | WS_VISIBLE, panes.browser, &frame, 3));
        splitter = CreateFrameSplitter(*layout, &frame, &leftView, &centreHost);
        ASSERT_NE(splitter, nullptr);
        Pump();
    }
    void TearDown() override {
        ReleaseCapture();
        headless::MoveMouse(-100, -100);
        splitter.reset();
        frame.DestroyWindow();
        Pump();
        SetSkinFolder("");
        screen.reset();
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        headless::PaintPending();
    }
    static CRect InParent(CWnd& w) {
        RECT r;
        GetRectInParent(w.m_hWnd, &r);
        return CRect(r);
    }
    void Drag(int fromX, int toX) {
        headless::MoveMouse(fromX, 400);
        headless::PressButton(WM_LBUTTONDOWN, fromX, 400);
        Pump();
        headless::MoveMouse(toX, 400);
        Pump();
        headless::ReleaseButton(WM_LBUTTONUP, toX, 400);
        Pump();
    }

    std::optional<test_support::ScopedFixedPitchScreen> screen;
    std::unique_ptr<CSkinLayout> layout, searchBar;
    FramePanes panes;
    FrameStandIn frame;
    CWnd leftView, centreHost;
    std::unique_ptr<CGraphSplitWnd> splitter;
};

}  // namespace

TEST_F(FrameSplitterTest, TheBarIsTheSplitGroupBetweenTheLeftViewAndTheCentreHost) {
    EXPECT_EQ(InParent(*splitter), CRect(256, 72, 262, 764));
    EXPECT_EQ(InParent(leftView), CRect(4, 132, 256, 764));
    EXPECT_EQ(InParent(centreHost), CRect(262, 72, 1276, 764));
    // The bar paints the group's image, not the white of the frame.
    EXPECT_NE(headless::CaptureWindow(splitter->m_hWnd).At(3, 300), 0xFFFFFFu);
}

TEST_F(FrameSplitterTest, DraggingStopsAtTheLeftViewsWidthAndAtTheMediaPanelsRoom) {
    struct Case {
        int to;  // grabbed 2 pixels into the bar
        int leftViewRight;
    };
    const int mostRight = 1276 - (kMediaPanelMinimumWidth + kCentreHostExtraWidth) - 6;
    for (const Case& c : {Case{402, 400}, Case{1200, mostRight}, Case{100, 256}, Case{302, 300}}) {
        SCOPED_TRACE(c.to);
        const int moved = frame.moved;
        Drag(InParent(*splitter).left + 2, c.to);
        EXPECT_EQ(InParent(leftView), CRect(4, 132, c.leftViewRight, 764));
        EXPECT_EQ(InParent(*splitter), CRect(c.leftViewRight, 72, c.leftViewRight + 6, 764));
        EXPECT_EQ(InParent(centreHost), CRect(c.leftViewRight + 6, 72, 1276, 764));
        EXPECT_GT(frame.moved, moved);
    }
}

TEST_F(FrameSplitterTest, AResizedFrameKeepsTheBarWhereTheUserLeftIt) {
    Drag(258, 402);
    frame.SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOMOVE | SWP_NOZORDER);
    splitter->ResizePanes(1920, 1080);
    Pump();
    EXPECT_EQ(InParent(leftView), CRect(4, 132, 400, 1044));
    EXPECT_EQ(InParent(*splitter), CRect(400, 72, 406, 1044));
    EXPECT_EQ(InParent(centreHost), CRect(406, 72, 1916, 1044));
    // Down to the smallest frame: the centre host gives way only to its minimum, then the left view.
    frame.SetWindowPos(nullptr, 0, 0, 800, 550, SWP_NOMOVE | SWP_NOZORDER);
    splitter->ResizePanes(800, 550);
    Pump();
    const int hostMinimum = kMediaPanelMinimumWidth + kCentreHostExtraWidth;
    EXPECT_EQ(InParent(centreHost).Width(), hostMinimum);
    EXPECT_EQ(InParent(centreHost).right, 796);
    EXPECT_EQ(InParent(leftView).right, 796 - hostMinimum - 6);
    EXPECT_EQ(InParent(leftView).bottom, 514);
}

TEST_F(FrameSplitterTest, HidingTheLeftViewGivesItsRoomToTheCentreHost) {
    splitter->ShowPane(TRUE, TRUE, FALSE);
    Pump();
    EXPECT_FALSE(leftView.IsWindowVisible());
    EXPECT_FALSE(splitter->IsWindowVisible());
    EXPECT_EQ(InParent(centreHost), CRect(4, 72, 1276, 764));
    splitter->ShowPane(TRUE, TRUE, TRUE);
    Pump();
    EXPECT_TRUE(leftView.IsWindowVisible());
    EXPECT_EQ(InParent(centreHost), CRect(262, 72, 1276, 764));
}
