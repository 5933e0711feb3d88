// Pixels drawn from another thread reach the screen whole: the GTK backend presents a window's pixels
// between two drawing calls, never in the middle of one (a player draws its frames from its own thread).
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/ui/detail/PainterLock.h"
#include "platform/ui/detail/State.h"
#include "platform/ui/gtk/GtkHost.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
using platform::ui::detail::Painters;

namespace {

// What the presenter put on cairo's surface: the number of white pixels of the window's.
int WhitePixels(cairo_surface_t* surface, int width, int height) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int white = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            white += (reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF) == 0xFFFFFF;
    return white;
}

}  // namespace

TEST_F(UiTest, APictureDrawnOnAnotherThreadIsPresentedWholeOrNotAtAll) {
    constexpr int kWidth = 64, kHeight = 32;
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight);
    ASSERT_TRUE(window);
    {
        HDC dc = GetDC(window);
        const RECT all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(window, dc);
    }
    // One drawing step of a picture, in two halves: the first half drawn, the presenter asked to show the
    // window, and the second half drawn only once the presenter either showed what it found or waits.
    std::atomic<bool> halfDrawn{false}, presented{false};
    std::thread painter([&] {
        HDC dc = GetDC(window);
        {
            std::lock_guard step(Painters());
            const RECT top{0, 0, kWidth, kHeight / 2}, bottom{0, kHeight / 2, kWidth, kHeight};
            FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            halfDrawn = true;
            while (!presented && Painters().Waiting() == 0)
                std::this_thread::yield();
            FillRect(dc, &bottom, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        ReleaseDC(window, dc);
    });
    while (!halfDrawn)
        std::this_thread::yield();
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(screen);
    platform::ui::PresentWindowPixels(window, cr);
    presented = true;
    painter.join();
    EXPECT_EQ(WhitePixels(screen, kWidth, kHeight), kWidth * kHeight) << "half a picture reached the screen";
    cairo_destroy(cr);
    cairo_surface_destroy(screen);
}

// Every kind of drawing call holds the lock while it touches a window's pixels; a memory DC's are its own.
TEST_F(UiTest, DrawingCallsHoldThePaintersLockOnWindowPixelsOnly) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    std::vector<bool> held;
    auto& presented = platform::ui::detail::Hooks().presented;
    const auto previous = presented;
    presented = [&](HWND, const RECT&) { held.push_back(Painters().HeldByThisThread()); };
    HDC dc = GetDC(window);
    const RECT r{0, 0, 10, 10};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    Rectangle(dc, 2, 2, 20, 20);
    SetPixel(dc, 30, 30, RGB(1, 2, 3));
    TextOutA(dc, 0, 20, "text", 4);
    BitBlt(dc, 20, 0, 10, 10, dc, 0, 0, SRCCOPY);
    StretchBlt(dc, 0, 0, 20, 20, dc, 0, 0, 10, 10, SRCINVERT);
    ReleaseDC(window, dc);
    presented = previous;
    EXPECT_GE(held.size(), 6u);
    EXPECT_EQ(std::count(held.begin(), held.end(), false), 0);
    EXPECT_FALSE(Painters().HeldByThisThread());
}
