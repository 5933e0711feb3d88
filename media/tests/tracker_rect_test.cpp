// The rectangle tracker: handle geometry and hit testing, cursors, the minimum size, and drags driven by
// posted mouse messages through its modal loop, with the XOR outline gone afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "display_test_util.h"
#include "media/tracker/RectTracker.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace {

namespace headless = platform::ui::headless;

// Records what the tracking loop drew: after each outline, whether a pixel of it shows inverted.
class RecordingTracker : public CEBaseRectTracker {
  public:
    // The base class draws first, so lastRect and lastSize describe the outline now on screen.
    // After the final erase lastSize is zero and nothing is recorded.
    void DrawTrackingOutline(const RECT* rectangle, CWnd* clipWindow, CDC* dc, CWnd* window) override {
        CEBaseRectTracker::DrawTrackingOutline(rectangle, clipWindow, dc, window);
        if (lastSize.cx > 0 && !lastRect.IsRectEmpty()) {
            // Samples the middle of the outline's left edge. The test windows are white, so any
            // other colour means that the outline is showing.
            outlineShown.push_back(GetPixel(*dc, lastRect.left, lastRect.top + lastRect.Height() / 2) !=
                                   RGB(255, 255, 255));
        }
    }
    // Stores a copy, so the list does not depend on how long the caller's rectangle lives.
    void OnTrackedRectChanged(const RECT* previous) override { previousRects.push_back(CRect(*previous)); }

    std::vector<bool> outlineShown;
    std::vector<CRect> previousRects;
};

class TrackerTest : public displaytest::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Construct comes first because it resets style and rectangle. The tests then start from a
        // 100 x 80 rectangle at (50, 50) with handles outside it.
        tracker.Construct();
        tracker.style = CEBaseRectTracker::StyleDotted | CEBaseRectTracker::StyleResizeOutside;
        tracker.rect = CRect(50, 50, 150, 130);
    }

    // Posts the messages the loop will read, then tracks from the point.
    BOOL Drag(HWND window, POINT from, const std::vector<MSG>& messages) {
        // Track runs its own message loop and returns only when the drag ends, so the whole drag,
        // including the message that ends it, must be queued beforehand.
        for (const MSG& m : messages)
            PostMessageA(window, m.message, m.wParam, m.lParam);
        return tracker.Track(CWnd::FromHandle(window), from);
    }
    // Coordinates are relative to the window's client area. The window handle stays null because
    // Drag supplies the window when posting.
    static MSG Move(int x, int y) { return MSG{nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y), 0, {}}; }
    static MSG Up(int x, int y) { return MSG{nullptr, WM_LBUTTONUP, 0, MAKELPARAM(x, y), 0, {}}; }

    // Settings the tracker reads come from an empty folder, not the user's.
    test_support::TempDir home{"tracker-home"};
    // Declared after home, whose path it needs, so it is also undone before the folder goes. Both
    // exist before SetUp calls Construct, which reads the settings.
    test_support::ScopedEnv homeEnv{"VISTRELLE_HOME", home.Path()};
    RecordingTracker tracker;
};

TEST_F(TrackerTest, ConstructUsesAtLeastSevenPixelHandles) {
    CEBaseRectTracker fresh;
    fresh.Construct();
    EXPECT_EQ(fresh.handleSize, 7);  // the profile's default of 4 is too small
    // Twice the handle size in each direction.
    EXPECT_EQ(fresh.minSize, CSize(14, 14));
    EXPECT_EQ(fresh.style, 0u);
    EXPECT_TRUE(fresh.rect.IsRectEmpty());
    EXPECT_EQ(fresh.lastSize, CSize(0, 0));
}

TEST_F(TrackerTest, VisibleHandlesAndTheirSize) {
    struct Case {
        int width, height;
        UINT handles;
    };
    // Bit n stands for handle n: 0x0F is the four corners, 0x50 the top and bottom middles, 0xA0
    // the right and left ones. A side shows its middle handle only when longer than 25 pixels, so
    // 25 x 40 gives 0x0F + 0xA0 = 0xAF.
    for (const Case c : {Case{25, 25, 0x0F}, Case{25, 40, 0xAF}, Case{40, 25, 0x5F}, Case{26, 26, 0xFF}}) {
        tracker.rect = CRect(0, 0, c.width, c.height);
        EXPECT_EQ(tracker.GetVisibleHandles(), c.handles) << c.width << "x" << c.height;
    }
    tracker.style = CEBaseRectTracker::StyleResizeInside;
    tracker.rect = CRect(0, 0, 10, 40);
    EXPECT_EQ(tracker.GetEffectiveHandleSize(nullptr), 5);  // half of the smaller side
    tracker.style = CEBaseRectTracker::StyleResizeOutside;
    // Handles outside the rectangle take no room from it, so its small width no longer limits
    // them.
    EXPECT_EQ(tracker.GetEffectiveHandleSize(nullptr), 7);
}

TEST_F(TrackerTest, HitTestsHandlesBodyAndGaps) {
    // Dotted outline and outside handles: the boxes lie around (49, 49)-(151, 131) grown by 6.
    EXPECT_EQ(tracker.GetOuterRect(), CRect(43, 43, 157, 137));
    EXPECT_EQ(tracker.GetHandleBox(CEBaseRectTracker::HitTopLeft), CRect(43, 43, 50, 50));
    EXPECT_EQ(tracker.GetHandleBox(CEBaseRectTracker::HitBottomRight), CRect(150, 130, 157, 137));
    struct Case {
        int x, y, hit;
    };
    // Corners are numbered clockwise from the top left, then the edge middles clockwise from the
    // top; 8 is the body and -1 a miss. (70, 45) is within the outer rectangle but between two
    // handles, so it misses too.
    for (const Case c : {Case{45, 45, 0}, Case{155, 45, 1}, Case{155, 135, 2}, Case{45, 135, 3},
                         Case{99, 45, 4}, Case{155, 89, 5}, Case{99, 135, 6}, Case{45, 89, 7},
                         Case{100, 100, 8}, Case{70, 45, -1}, Case{20, 20, -1}}) {
        EXPECT_EQ(tracker.HitTest(POINT{c.x, c.y}), c.hit) << c.x << "," << c.y;
    }
    tracker.style = CEBaseRectTracker::StyleHatchedBorder;
    EXPECT_EQ(tracker.HitTest(POINT{45, 100}), CEBaseRectTracker::HitInside);  // on the hatched border
    tracker.style = CEBaseRectTracker::StyleSolid;
    EXPECT_EQ(tracker.HitTest(POINT{49, 49}), CEBaseRectTracker::HitInside);  // no handles: the body
}

TEST_F(TrackerTest, CursorsFollowThePartAndInversion) {
    HWND window = MakeWindow(100, 80, 300, 200);
    CWnd* wnd = CWnd::FromHandle(window);
    // SetCursorPos takes screen coordinates, so the window's origin is added to the point inside
    // it.
    SetCursorPos(100 + 155, 80 + 45);  // top-right handle
    ASSERT_TRUE(tracker.SetCursor(wnd, HTCLIENT));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZENESW));
    // The cursor is still over the handle; only the hit code has changed, and anything but the
    // client area is left to the window.
    EXPECT_FALSE(tracker.SetCursor(wnd, HTCAPTION));

    // Turned inside out horizontally, the top-left handle acts as the top-right one.
    tracker.rect = CRect(150, 50, 50, 130);
    // With left at 150 and right at 50, the corner called top left is drawn on the right and needs
    // the other diagonal cursor. The body has no mirrored counterpart and maps to itself.
    EXPECT_EQ(tracker.MapHandleForInversion(CEBaseRectTracker::HitTopLeft), CEBaseRectTracker::HitTopRight);
    EXPECT_EQ(tracker.MapHandleForInversion(CEBaseRectTracker::HitInside), CEBaseRectTracker::HitInside);

    tracker.rect = CRect(50, 50, 150, 130);
    tracker.style = CEBaseRectTracker::StyleHatchedBorder;
    SetCursorPos(100 + 47, 80 + 100);  // on the border, outside the rectangle
    ASSERT_TRUE(tracker.SetCursor(wnd, HTCLIENT));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEALL));
    SetCursorPos(100 + 10, 80 + 10);
    EXPECT_FALSE(tracker.SetCursor(wnd, HTCLIENT));
}

TEST_F(TrackerTest, MinimumSizeMovesTheDraggedEdge) {
    CRect r(100, 50, 105, 130);
    tracker.allowInvert = FALSE;
    tracker.AdjustTrackedRect(CEBaseRectTracker::HitLeft, &r);
    // The width of 5 is below the minimum of 14. The right edge stays and the dragged left edge
    // moves to 105 - 14 = 91.
    EXPECT_EQ(r, CRect(91, 50, 105, 130));

    tracker.allowInvert = TRUE;
    CRect inverted(110, 50, 100, 130);  // dragged past the right edge
    tracker.AdjustTrackedRect(CEBaseRectTracker::HitLeft, &inverted);
    // An inverted rectangle stays inverted: the left edge is pushed further past the right one, to
    // 100 + 14 = 114.
    EXPECT_EQ(inverted, CRect(114, 50, 100, 130));

    CRect moved(0, 0, 5, 5);
    tracker.AdjustTrackedRect(CEBaseRectTracker::HitInside, &moved);
    // Moving the body leaves the size alone, even one below the minimum.
    EXPECT_EQ(moved, CRect(0, 0, 5, 5));
}

TEST_F(TrackerTest, DragOfAHandleResizesAndLeavesNoOutline) {
    HWND window = MakeWindow(100, 80, 300, 200);
    const auto before = headless::CaptureWindow(window);
    // (150, 130) is the first pixel of the bottom-right handle and also the corner itself, so the
    // corner ends exactly where the button is released.
    ASSERT_TRUE(Drag(window, POINT{150, 130}, {Move(160, 140), Move(170, 150), Up(170, 150)}));
    EXPECT_EQ(tracker.rect, CRect(50, 50, 170, 150));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(tracker.erase, FALSE);
    EXPECT_EQ(tracker.finalErase, FALSE);
    // The outline showed during the drag and is gone after it.
    ASSERT_FALSE(tracker.outlineShown.empty());
    EXPECT_TRUE(tracker.outlineShown.front());
    // The outline is drawn by inversion, so each one needs a second pass to vanish. Comparing the
    // whole window finds even a single pixel left over.
    EXPECT_EQ(headless::CaptureWindow(window).pixels, before.pixels);
    ASSERT_GE(tracker.previousRects.size(), 2u);
    // The callback receives the rectangle as it was before the change, so the first entry is the
    // starting one.
    EXPECT_EQ(tracker.previousRects.front(), CRect(50, 50, 150, 130));
}

TEST_F(TrackerTest, ThickOutlineOfAHatchedTrackerIsGoneAfterTheDrag) {
    HWND window = MakeWindow(100, 80, 300, 200);
    tracker.style = CEBaseRectTracker::StyleHatchedBorder | CEBaseRectTracker::StyleResizeOutside;
    const auto before = headless::CaptureWindow(window);
    // The body is grabbed, so the rectangle moves by (20, 10) and keeps its size.
    ASSERT_TRUE(Drag(window, POINT{100, 100}, {Move(105, 104), Move(120, 110), Up(120, 110)}));
    EXPECT_EQ(tracker.rect, CRect(70, 60, 170, 140));
    EXPECT_EQ(tracker.lastSize, CSize(0, 0));  // the final erase
    EXPECT_EQ(headless::CaptureWindow(window).pixels, before.pixels);
}

TEST_F(TrackerTest, DragOfTheBodyMovesAndKeepsTheSize) {
    HWND window = MakeWindow(100, 80, 300, 200);
    // The button comes up at a point that no move message reported, so the release position itself
    // has to count: 20 to the right and 10 up.
    ASSERT_TRUE(Drag(window, POINT{100, 100}, {Move(110, 95), Up(120, 90)}));
    EXPECT_EQ(tracker.rect, CRect(70, 40, 170, 120));
}

TEST_F(TrackerTest, DragPastTheOppositeEdgeInvertsTheRectangle) {
    HWND window = MakeWindow(100, 80, 300, 200);
    ASSERT_TRUE(Drag(window, POINT{45, 89}, {Move(200, 89), Up(200, 89)}));  // left edge past the right
    // That distance is kept during the drag, so releasing at 200 puts the edge at 205. The result
    // is not normalised: left stays greater than right, and callers must expect that.
    EXPECT_EQ(tracker.rect.left, 205);  // the grab point was 5 pixels left of the edge
    EXPECT_EQ(tracker.rect.right, 150);
    EXPECT_EQ(tracker.MapHandleForInversion(CEBaseRectTracker::HitLeft), CEBaseRectTracker::HitRight);
}

TEST_F(TrackerTest, CancelAndStillReleaseKeepTheRectangle) {
    HWND window = MakeWindow(100, 80, 300, 200);
    const auto before = headless::CaptureWindow(window);
    const MSG escape{nullptr, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // The move comes before Escape so that there is a change to undo; the rectangle and the
    // window's pixels must both return to their earlier state.
    EXPECT_FALSE(Drag(window, POINT{150, 130}, {Move(180, 160), escape}));
    EXPECT_EQ(tracker.rect, CRect(50, 50, 150, 130));
    EXPECT_EQ(headless::CaptureWindow(window).pixels, before.pixels);

    const MSG rightButton{nullptr, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(180, 160), 0, {}};
    EXPECT_FALSE(Drag(window, POINT{150, 130}, {Move(180, 160), rightButton}));
    EXPECT_EQ(tracker.rect, CRect(50, 50, 150, 130));

    // Nothing is cancelled here, but Track also returns FALSE when the rectangle ends up
    // unchanged.
    EXPECT_FALSE(Drag(window, POINT{150, 130}, {Up(150, 130)}));  // released where it started
    EXPECT_EQ(tracker.rect, CRect(50, 50, 150, 130));
}

TEST_F(TrackerTest, NothingTrackedOutsideOrWhileAnotherWindowHasTheCapture) {
    HWND window = MakeWindow(100, 80, 300, 200);
    HWND other = MakeWindow(500, 80, 50, 50);
    // No messages are queued, so Track has to return before entering its loop, which would
    // otherwise have nothing to end it.
    EXPECT_FALSE(tracker.Track(CWnd::FromHandle(window), POINT{10, 10}));
    SetCapture(other);
    // This point starts a drag in the other tests; here only the other window's capture prevents
    // it, and Track must leave that capture in place.
    EXPECT_FALSE(tracker.Track(CWnd::FromHandle(window), POINT{150, 130}));
    EXPECT_EQ(GetCapture(), other);
    ReleaseCapture();
}

TEST_F(TrackerTest, DrawsOutlineAndHandles) {
    HWND window = MakeWindow(100, 80, 300, 200);
    tracker.style = CEBaseRectTracker::StyleSolid | CEBaseRectTracker::StyleResizeInside;
    CDC* dc = CWnd::FromHandle(window)->GetDC();
    tracker.Draw(dc);
    // The device context goes back before the window is captured.
    CWnd::FromHandle(window)->ReleaseDC(dc);
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(49, 90), 0u);  // the solid outline one pixel outside
    // Inside handles begin at the rectangle's own corner, so the top-left one covers (51, 51).
    EXPECT_EQ(pixels.At(51, 51), 0u);  // top-left handle, inside
    EXPECT_EQ(pixels.At(100, 90), displaytest::kWhite);
    EXPECT_EQ(pixels.At(48, 90), displaytest::kWhite);
}

TEST_F(TrackerTest, DrawsHatchingOnTheBorderAndInside) {
    HWND window = MakeWindow(100, 80, 300, 200);
    tracker.style = CEBaseRectTracker::StyleHatchedBorder | CEBaseRectTracker::StyleHatchInside;
    CDC* dc = CWnd::FromHandle(window)->GetDC();
    tracker.Draw(dc);
    CWnd::FromHandle(window)->ReleaseDC(dc);
    const auto pixels = headless::CaptureWindow(window);
    // The border (6 pixels outside the rectangle) and the inside carry a diagonal hatch of dark and light.
    auto count = [&](int left, int top, int right, int bottom) {
        // The right and bottom bounds are excluded. Only pure black counts as dark; any other
        // value counts as light.
        int dark = 0, light = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                (pixels.At(x, y) == 0 ? dark : light) += 1;
        return std::pair{dark, light};
    };
    // A strip of the left border, columns 44 to 49, kept away from the corners. The checks ask
    // only for some of both shades, so they do not depend on where the hatch pattern starts.
    const auto border = count(44, 60, 50, 120);
    EXPECT_GT(border.first, 0);
    EXPECT_GT(border.second, 0);
    const auto inside = count(60, 60, 140, 120);
    EXPECT_GT(inside.first, 0);
    EXPECT_GT(inside.second, 0);
    EXPECT_EQ(count(20, 20, 40, 40).first, 0);  // outside the tracker nothing changes
}

}  // namespace
