// On-screen check of when the GTK backend tells a window mapped, and of the test helper that waits for it
// and for the frame drawn after it; runs only with a display (for example under xvfb-run).
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/Backend.h"
#include "tests/support/Commands.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace {

bool MappedByTheServer(const std::string& title) {
    return !test_support::CommandOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null")
                .empty();
}

// The screen's pixel at a point, as ImageMagick names it ("srgb(r,g,b)").
std::string ScreenPixel(int x, int y) {
    return test_support::RunMagick("import", "-window root -crop 1x1+" + std::to_string(x) + "+" +
                                                 std::to_string(y) + " -format '%[pixel:p{0,0}]' info:")
        .output;
}

LRESULT CALLBACK GreenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(dc, &r, green);
        DeleteObject(green);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The backend tells a window mapped once the X server has mapped it, and no longer once it is hidden; the
// frame drawn after the map is on the screen when test_support::PumpUntilPresented returns.
TEST(GtkBackend, AWindowIsMappedOnTheDisplayOnceTheServerMappedIt) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    test_support::RegisterWhiteWindowClass("GtkMappedGreen", GreenProc);
    const std::string title = "Vistrelle mapped";
    // Clear of the other tests' windows.
    HWND window = CreateWindowExA(0, "GtkMappedGreen", title.c_str(), WS_POPUP, 40, 300, 120, 60, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(platform::ui::IsMappedOnDisplay(window));
    ShowWindow(window, SW_SHOWNA);
    ASSERT_TRUE(test_support::PumpUntilPresented(window));
    EXPECT_TRUE(MappedByTheServer(title));
    EXPECT_EQ(ScreenPixel(100, 330), "srgb(0,255,0)");

    ShowWindow(window, SW_HIDE);
    ASSERT_TRUE(test_support::PumpUntil([&] { return !platform::ui::IsMappedOnDisplay(window); }, 60));
    EXPECT_FALSE(MappedByTheServer(title));
    DestroyWindow(window);
    test_support::DispatchAndPresent();
    EXPECT_FALSE(platform::ui::IsMappedOnDisplay(window));
}

}  // namespace
