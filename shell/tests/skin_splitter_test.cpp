// The skinned splitter: dragging the bar between the panes' minimums, hiding and showing a pane, the parent
// resized (along and across the split, below both minimums), and the drag image over the bar with the
// cursor always shown again, whichever way the drag ends.
#include <vector>

#include "shell/skin/GraphSplitWnd.h"
#include "shell/skin/SkinGdi.h"
#include "skin_window_test_util.h"

namespace {

using namespace skintest;
namespace headless = platform::ui::headless;

// The splitter gets this table as a bare pointer with no count, so the row with the empty name
// marks its end. The name and kind of the first row repeat those of the group record in SplitFile.
const SkinElementClass kSplitTable[] = {{"Split", 3, 0, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0, 0}};
constexpr uint32_t kBarColour = 0x3366CC;

// The bar: a 6 x 200 group at x = 100 of a 400 x 200 container.
Bytes SplitFile() {
    return ContainerFile(
        {GroupRecord({"Split", 3, 0, -1, 100, 0, 6, 200}, SolidImage(6, 200, kBarColour), {})}, 400, 200);
}

// ShowCursor has no way to read the count without changing it, so this raises it, subtracts the
// step and lowers it again. At a count of 0 the first call returns 1, the result is 0 and the
// second call puts 0 back. A cursor hidden once reads as -1.
int CursorCount() {
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

// Holds only the handle of the bitmap last handed out. The splitter frees the bitmap, so a test
// may ask whether the handle still lives but must not draw with it.
HBITMAP gProvided = nullptr;
HBITMAP ProvideImage(int, int* width, int* height) {
    *width = 20;
    *height = 10;
    HDC screen = GetDC(nullptr);
    // Made compatible with the screen's DC so that the bitmap gets the screen's colour format. The
    // DC is needed for the creation alone and is released straight after.
    gProvided = CreateCompatibleBitmap(screen, 20, 10);
    ReleaseDC(nullptr, screen);
    return gProvided;
}
// A provider that is set but has no picture. This differs from having no provider: the drag is
// still accepted and the cursor still hidden, but no image window appears.
HBITMAP ProvideNothing(int, int* width, int* height) {
    *width = *height = 0;
    return nullptr;
}

class Pane : public CWnd {};

class SplitterTest : public SkinUiTest {
  protected:
    void SetUp() override {
        SkinUiTest::SetUp();
        const Bytes file = SplitFile();
        container.LoadFromBytes(file.data(), file.size());
        const char* cls = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The parent sits at the screen's origin without a border, so the screen positions given
        // to the headless mouse equal positions in the parent.
        ASSERT_TRUE(parent.CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
        first.Create(cls, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 200), &parent, 1);
        // The second pane starts at 106 and leaves the columns from 100 to 106 to the bar, as in
        // the skin file.
        second.Create(cls, "", WS_CHILD | WS_VISIBLE, CRect(106, 0, 400, 200), &parent, 2);
        splitter = std::make_unique<CGraphSplitWnd>(&container, kSplitTable);
        // The last two arguments are the panes' minimum widths, 50 for the first and 80 for the
        // second. The limits expected in the tests below follow from them.
        ASSERT_TRUE(splitter->CreateSplitter(&first, 1, &parent, 1, &second, -1, -1, 0, 50, 80));
        splitter->SetNotifyWindow(parent.m_hWnd);
        Pump();
    }
    void TearDown() override {
        // The splitter goes while the parent and both panes still have their windows. Destroying
        // the parent afterwards takes the panes' child windows with it.
        splitter.reset();
        parent.DestroyWindow();
        while (ShowCursor(TRUE) < 0) {
        }
        ShowCursor(FALSE);
        SkinUiTest::TearDown();
    }

    // Returns a CRect because a plain RECT has no comparison operator for EXPECT_EQ.
    static CRect InParent(CWnd& w) {
        RECT r;
        GetRectInParent(w.m_hWnd, &r);
        return CRect(r);
    }
    // Both positions are in the parent's coordinates, and y = 100 is halfway down the bar. The
    // pump after the press lets the splitter start tracking before the pointer moves, and the next
    // one lets it follow the move before the button comes up.
    void Drag(int fromX, int toX) {
        headless::MoveMouse(fromX, 100);
        headless::PressButton(WM_LBUTTONDOWN, fromX, 100);
        Pump();
        headless::MoveMouse(toX, 100);
        Pump();
        headless::ReleaseButton(WM_LBUTTONUP, toX, 100);
        Pump();
    }
    // The message carries the address of a local, which is sound because SendMessage returns only
    // after the splitter has handled it. The point is in the splitter's own client coordinates, so
    // x = 3 is the middle of the bar wherever the bar stands.
    LRESULT SendDrag(UINT message, int x, int y) {
        COleDropInfo info;
        info.m_point = CPoint(x, y);
        return splitter->SendMessage(message, reinterpret_cast<WPARAM>(&info), 0);
    }

    // Declared ahead of the splitter that is built over it, so that it is also destroyed after it.
    SkinContainer container{"main"};
    CWnd parent;
    Pane first, second;
    std::unique_ptr<CGraphSplitWnd> splitter;
};

}  // namespace

TEST_F(SplitterTest, TheBarIsTheSkinGroupBetweenThePanes) {
    EXPECT_EQ(InParent(*splitter), CRect(100, 0, 106, 200));
    EXPECT_EQ(headless::CaptureWindow(splitter->m_hWnd).At(3, 100), kBarColour);
    headless::MoveMouse(103, 100);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
}

TEST_F(SplitterTest, DraggingTheBarResizesBothPanesAndStopsAtTheMinimums) {
    // The bar's left edge goes to the pointer less the 2 pixels of the grab: 250 gives 248 and 152
    // gives 150. 390 would give 388 but is held at 314, which leaves the second pane its 80, and
    // 10 would give 8 but is held at 50.
    struct Case {
        int to;
        int firstWidth;
    };
    // Grabbed 2 pixels into the bar; the second pane keeps at least 80, the first at least 50.
    for (const Case& c : {Case{250, 248}, Case{390, 400 - 80 - 6}, Case{10, 50}, Case{152, 150}}) {
        SCOPED_TRACE(c.to);
        // Read anew for each case, since every drag starts where the one before left the bar.
        const int barStart = InParent(*splitter).left;
        Drag(barStart + 2, c.to);
        EXPECT_EQ(InParent(first), CRect(0, 0, c.firstWidth, 200));
        EXPECT_EQ(InParent(*splitter), CRect(c.firstWidth, 0, c.firstWidth + 6, 200));
        EXPECT_EQ(InParent(second), CRect(c.firstWidth + 6, 0, 400, 200));
        EXPECT_FALSE(splitter->IsTracking());
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The last case ended at 150, and a finished drag is remembered as the bar's position.
    EXPECT_EQ(splitter->BarPosition(), 150);
}

// The display may fold the last moves of a drag into the button's release: the bar ends where it came up.
TEST_F(SplitterTest, TheBarEndsWhereTheButtonComesUp) {
    const int barStart = InParent(*splitter).left;
    headless::MoveMouse(barStart + 2, 100);
    headless::PressButton(WM_LBUTTONDOWN, barStart + 2, 100);
    Pump();
    headless::MoveMouse(200, 100);
    Pump();
    // No move to 250 comes before the release. A splitter that trusted the last move alone would
    // stay at 198, while the release position gives 250 - 2 = 248.
    headless::ReleaseButton(WM_LBUTTONUP, 250, 100);
    Pump();
    EXPECT_EQ(InParent(*splitter), CRect(248, 0, 254, 200));
    EXPECT_FALSE(splitter->IsTracking());
}

TEST_F(SplitterTest, EscapeEndsTrackingAndGivesTheFocusBack) {
    // Gives the focus to a known window first, so that there is something for the splitter to hand
    // it back to.
    second.SetFocus();
    headless::MoveMouse(102, 100);
    headless::PressButton(WM_LBUTTONDOWN, 102, 100);
    Pump();
    EXPECT_TRUE(splitter->IsTracking());
    EXPECT_EQ(::GetFocus(), splitter->m_hWnd);
    headless::PressKey(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(splitter->IsTracking());
    EXPECT_EQ(::GetFocus(), second.m_hWnd);
    EXPECT_EQ(GetCapture(), nullptr);
    // The button is still down after Escape, so it is let up here to complete the input.
    headless::ReleaseButton(WM_LBUTTONUP, 102, 100);
    Pump();
}

TEST_F(SplitterTest, SetPaneSizeKeepsBothMinimums) {
    // The first argument picks the pane that gets the size: TRUE the first, FALSE the second.
    splitter->SetPaneSize(TRUE, 200);
    EXPECT_EQ(InParent(first).Width(), 200);
    splitter->SetPaneSize(FALSE, 10);  // below the second's minimum
    EXPECT_EQ(InParent(second).Width(), 80);
    // The first pane gets 400 - 6 - 80 = 314 of the 1000 asked for.
    splitter->SetPaneSize(TRUE, 1000);
    EXPECT_EQ(InParent(second).Width(), 80);
}

TEST_F(SplitterTest, HidingAPaneGivesItsRoomAwayAndShowingItRestoresTheBar) {
    splitter->SetPaneSize(TRUE, 150);
    // The second argument picks the pane, TRUE for the first, and the third says whether to show
    // it. With one pane gone the bar has nothing to divide and hides too, so the other pane gets
    // the whole 400.
    splitter->ShowPane(TRUE, TRUE, FALSE);
    EXPECT_FALSE(first.IsWindowVisible());
    EXPECT_FALSE(splitter->IsWindowVisible());
    EXPECT_EQ(InParent(second), CRect(0, 0, 400, 200));
    splitter->ShowPane(TRUE, TRUE, FALSE);  // already hidden: nothing
    EXPECT_EQ(InParent(second), CRect(0, 0, 400, 200));
    splitter->ShowPane(TRUE, TRUE, TRUE);
    EXPECT_TRUE(first.IsWindowVisible());
    EXPECT_TRUE(splitter->IsWindowVisible());
    EXPECT_EQ(InParent(first), CRect(0, 0, 150, 200));
    EXPECT_EQ(InParent(second), CRect(156, 0, 400, 200));
    splitter->ShowPane(TRUE, FALSE, FALSE);
    EXPECT_EQ(InParent(first), CRect(0, 0, 400, 200));
    splitter->ShowPane(TRUE, FALSE, TRUE);
    EXPECT_EQ(InParent(first), CRect(0, 0, 150, 200));
}

TEST_F(SplitterTest, ResizingTheParentMovesTheChangeIntoThePanesDownToTheirMinimums) {
    struct Case {
        const char* name;
        int width, height;
        int firstWidth, secondWidth;
    };
    // The cases build on one another, starting from widths of 100 and 294. At 500 the extra 100
    // goes to the first pane, making 200. At 300 the 200 to lose take 150 from the first pane,
    // down to 50, and the other 50 from the second, down to 244. At 100 the minimums win: 50 + 6 +
    // 80 = 136, so the second pane runs past the parent's edge.
    const std::vector<Case> cases = {
        {"wider: the first pane takes it", 500, 200, 200, 294},
        {"taller: everything grows across", 500, 260, 200, 294},
        {"narrower: the first pane stops at its minimum, the second gives the rest", 300, 260, 50, 244},
        {"smaller than both minimums: both stay at their minimums", 100, 260, 50, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        parent.MoveWindow(0, 0, c.width, c.height);
        // The parent is a plain CWnd that passes nothing on, so the test tells the splitter the
        // new size itself.
        splitter->ResizePanes(c.width, c.height);
        EXPECT_EQ(InParent(first), CRect(0, 0, c.firstWidth, c.height));
        EXPECT_EQ(InParent(*splitter), CRect(c.firstWidth, 0, c.firstWidth + 6, c.height));
        EXPECT_EQ(InParent(second), CRect(c.firstWidth + 6, 0, c.firstWidth + 6 + c.secondWidth, c.height));
        // A resize by the parent drops the remembered position, unlike a drag, after which
        // BarPosition gives the bar's place.
        EXPECT_EQ(splitter->BarPosition(), -1);
    }
}

TEST_F(SplitterTest, WithOnePaneHiddenTheVisibleOneTakesTheResize) {
    splitter->ShowPane(TRUE, TRUE, FALSE);
    parent.MoveWindow(0, 0, 500, 200);
    splitter->ResizePanes(500, 200);
    EXPECT_EQ(InParent(second), CRect(0, 0, 500, 200));
    // The hidden pane is left at its old place and size.
    EXPECT_EQ(InParent(first), CRect(0, 0, 100, 200));
}

TEST_F(SplitterTest, ADragOverTheBarWithoutAProviderShowsNoImageAndKeepsTheCursor) {
    EXPECT_EQ(SendDrag(WM_FWD_DRAGENTER, 3, 50), 0);
    EXPECT_EQ(CursorCount(), 0);
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
    // In MFC a result of -1 from OnDropEx means the drop was not taken there, and the framework
    // goes on to OnDrop.
    EXPECT_EQ(SendDrag(WM_FWD_DROPEX, 3, 50), -1);
}

TEST_F(SplitterTest, TheDragImageShowsAtTheCursorUntilTheDragLeaves) {
    splitter->SetDragImageProvider(ProvideImage);
    EXPECT_EQ(SendDrag(WM_FWD_DRAGENTER, 3, 50), DROPEFFECT_MOVE);
    EXPECT_EQ(CursorCount(), -1);
    auto state = platform::ui::GetDragImageState();
    EXPECT_TRUE(state.shown);
    // The image's left edge is at the pointer, 3 pixels into the bar at 100, and its top is 16
    // pixels above the pointer.
    EXPECT_EQ(state.rect.left, 100 + 3);
    EXPECT_EQ(state.rect.top, 50 - 16);
    EXPECT_FALSE(DeleteObject(gProvided));  // the splitter freed the provided bitmap
    EXPECT_EQ(SendDrag(WM_FWD_DRAGOVER, 4, 60), DROPEFFECT_MOVE);
    EXPECT_EQ(SendDrag(WM_FWD_DROP, 4, 60), 0);
    EXPECT_EQ(CursorCount(), 0);
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
    splitter->SetDragImageProvider(ProvideNothing);
    EXPECT_EQ(SendDrag(WM_FWD_DRAGENTER, 3, 50), DROPEFFECT_MOVE);  // no bitmap: no image, cursor hidden
    EXPECT_EQ(CursorCount(), -1);
    EXPECT_EQ(SendDrag(WM_FWD_DRAGLEAVE, 0, 0), 0);
    EXPECT_EQ(CursorCount(), 0);
}

TEST_F(SplitterTest, TheCursorComesBackWhenADragEndsOtherThanByLeaveOrDrop) {
    splitter->SetDragImageProvider(ProvideImage);
    // Entered twice without a leave: one leave still shows the cursor again.
    SendDrag(WM_FWD_DRAGENTER, 3, 50);
    // If the second enter hid the cursor again, the count would be -2 and the single leave would
    // bring it back only to -1.
    SendDrag(WM_FWD_DRAGENTER, 3, 52);
    SendDrag(WM_FWD_DRAGLEAVE, 0, 0);
    EXPECT_EQ(CursorCount(), 0);
    // The splitter goes away while something is dragged over it.
    SendDrag(WM_FWD_DRAGENTER, 3, 50);
    EXPECT_EQ(CursorCount(), -1);
    splitter.reset();
    EXPECT_EQ(CursorCount(), 0);
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
}

TEST_F(SplitterTest, AProgramDragOverTheBarCancelledWithEscapeShowsTheCursorAgain) {
    splitter->SetDragImageProvider(ProvideImage);
    headless::MoveMouse(200, 100);
    headless::PressButton(WM_LBUTTONDOWN, 200, 100);
    Pump();
    // The move and the Escape key are left unpumped on purpose, so that the loop inside DoDragDrop
    // finds them: first the pointer comes over the bar, then the drag is cancelled.
    headless::MoveMouse(103, 100);
    headless::PressKey(VK_ESCAPE);
    // Starts at a value that neither a shown cursor (0) nor a hidden one (-1) gives, so the check
    // below also fails if the source never sees Escape.
    int countDuring = 1;
    struct Watch : CDefaultDropSource {
        int* seen;
        HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
            // Read before the base class answers with the cancel, while the drag is still over the
            // bar.
            if (escape) *seen = CursorCount();
            return CDefaultDropSource::QueryContinueDrag(escape, keys);
        }
    } source;
    source.seen = &countDuring;
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(nullptr, &source, DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(countDuring, -1);  // hidden while over the bar
    EXPECT_EQ(CursorCount(), 0);
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
    headless::ReleaseButton(WM_LBUTTONUP, 103, 100);
    Pump();
}
