// Drawing through a window DC reports what it changed to the display backend as it draws, so a DC held for
// a long time (the tracker's drag) still reaches the screen at the next pump.
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"
#include "platform/ui/detail/State.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

struct Report {
    HWND root;
    RECT rect;
};

// Swaps the presented hook for one that notes each reported root and rectangle, and puts the
// earlier hook back afterwards. The lock lets the hook be called from a thread other than the
// test's.
class Presenting : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        saved = platform::ui::detail::Hooks().presented;
        // The hook captures this fixture, so it must not outlive it: a later report would write
        // into a destroyed vector.
        platform::ui::detail::Hooks().presented = [this](HWND root, const RECT& rect) {
            std::lock_guard lock(mutex);
            reports.push_back(Report{root, rect});
        };
    }
    void TearDown() override {
        // The earlier hook returns first, so whatever UiTest::TearDown reports no longer comes
        // here.
        platform::ui::detail::Hooks().presented = saved;
        UiTest::TearDown();
    }
    // Hands over the reports and empties the list under one lock, so none is lost or returned
    // twice.
    std::vector<Report> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(reports, {});
    }

    std::function<void(HWND, const RECT&)> saved;
    std::mutex mutex;
    std::vector<Report> reports;
};

struct Primitive {
    const char* name;
    std::function<void(HDC)> draw;
};

TEST_F(Presenting, EveryPrimitiveOnAHeldWindowDcReportsThePixelsItChanged) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 50, 40, 200, 150);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 20, 30, 120, 90, top);
    // The child's place in its parent's coordinates, in which reports are made: 20 + 120 = 140 and
    // 30 + 90 = 120.
    const RECT childInTop{20, 30, 140, 120};
    // The first painting of both windows is done before the loop, so it cannot pass for a
    // primitive's change.
    headless::PaintPending();

    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP sourceBits = CreateCompatibleBitmap(source, 16, 16);
    const HGDIOBJ oldSource = SelectObject(source, sourceBits);
    PatBlt(source, 0, 0, 16, 16, BLACKNESS);
    PatBlt(source, 0, 0, 8, 16, WHITENESS);  // two colours: copying and XOR both change pixels

    const std::vector<Primitive> primitives = {
        {"Rectangle", [](HDC dc) { Rectangle(dc, 5, 6, 40, 30); }},
        {"DrawDragRect",
         [](HDC dc) {
             CDC* cdc = CDC::FromHandle(dc);
             const CRect r(10, 10, 60, 50);
             cdc->DrawDragRect(&r, CSize(3, 3), nullptr, CSize(3, 3));
         }},
        {"PatBlt", [](HDC dc) { PatBlt(dc, 30, 40, 25, 12, DSTINVERT); }},
        {"BitBlt", [&](HDC dc) { BitBlt(dc, 70, 8, 16, 16, source, 0, 0, SRCCOPY); }},
        {"BitBlt XOR", [&](HDC dc) { BitBlt(dc, 72, 50, 16, 16, source, 0, 0, SRCINVERT); }},
        {"LineTo",
         [](HDC dc) {
             // The line runs upwards, from y 80 to y 60, so its report needs top and bottom put in
             // order or PtInRect would find nothing in it.
             MoveToEx(dc, 2, 80, nullptr);
             LineTo(dc, 100, 60);
         }},
        {"FillRect",
         [](HDC dc) {
             // The child is 120 by 90, so 30 by 20 pixels are left, from (110, 100) to (140, 120)
             // in the parent.
             const RECT r{90, 70, 200, 200};  // beyond the child: only its part counts
             HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
             FillRect(dc, &r, brush);
             DeleteObject(brush);
         }},
        {"SetPixel", [](HDC dc) { SetPixel(dc, 3, 3, RGB(200, 0, 0)); }},
        {"TextOut", [](HDC dc) { TextOutA(dc, 4, 40, "Hi", 2); }},
    };
    // One DC serves the whole loop and is not released between draws, so the reports have to come
    // from the drawing itself.
    HDC dc = GetDC(child);
    for (const auto& p : primitives) {
        SCOPED_TRACE(p.name);
        // Order matters: the list is emptied after this capture and taken again before the next
        // one, so nothing a capture reports is counted as the primitive's.
        const headless::Image before = headless::CaptureWindow(top);
        Take();
        p.draw(dc);
        const std::vector<Report> got = Take();
        const headless::Image after = headless::CaptureWindow(top);
        ASSERT_FALSE(got.empty());
        for (const Report& r : got) {
            EXPECT_EQ(r.root, top);
            RECT inside;
            // The intersection equals the report only if the report lies wholly within the child.
            // An empty report fails too, as IntersectRect then returns FALSE.
            EXPECT_TRUE(IntersectRect(&inside, &r.rect, &childInTop) && EqualRect(&inside, &r.rect))
                << "reported beyond the child";
        }
        int changed = 0, unreported = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x) {
                if (before.At(x, y) == after.At(x, y)) continue;
                ++changed;
                bool covered = false;
                // A primitive may report several rectangles, so a changed pixel needs to lie in
                // just one of them.
                for (const Report& r : got)
                    covered |= PtInRect(&r.rect, POINT{x, y}) != FALSE;
                unreported += !covered;
            }
        // Without this check a primitive that drew nothing would pass, having no unreported
        // pixels.
        EXPECT_GT(changed, 0);
        EXPECT_EQ(unreported, 0);
    }
    ReleaseDC(child, dc);
    SelectObject(source, oldSource);
    DeleteObject(sourceBits);
    DeleteDC(source);
}

TEST_F(Presenting, NothingIsReportedWithoutDrawingOnAWindow) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);
    headless::PaintPending();
    Take();

    // A window DC used only to measure, and drawing outside its clip.
    HDC dc = GetDC(top);
    SIZE size;
    GetTextExtentPoint32A(dc, "measure", 7, &size);
    // The window is 100 by 80, so a rectangle starting at (200, 200) is clipped away entirely.
    Rectangle(dc, 200, 200, 240, 240);
    ReleaseDC(top, dc);

    // A memory DC.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(memory, 20, 20);
    const HGDIOBJ old = SelectObject(memory, bits);
    Rectangle(memory, 0, 0, 10, 10);
    SelectObject(memory, old);
    DeleteObject(bits);
    DeleteDC(memory);

    EXPECT_TRUE(Take().empty());
}

// Another test of this program may have started the backend, so the check runs in a fresh copy of the
// program (the "threadsafe" death-test style starts one), where none runs.
TEST(Display, FlushDisplayWithoutADisplayBackendReturnsAtOnce) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process exits with 0 only if no backend runs and FlushDisplay returns true; with a
    // backend running it exits with 1 before flushing.
    EXPECT_EXIT(std::exit(!platform::ui::IsDisplayBackendRunning() && platform::ui::FlushDisplay() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
