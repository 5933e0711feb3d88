// On-screen check of the GTK backend; runs only with a display (for example under xvfb-run).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Headless.h"

namespace {

class ClickPane : public CWnd {
  public:
    COLORREF color = RGB(255, 0, 0);
    std::vector<CPoint> clicks;

  protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, color);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT, CPoint p) { clicks.push_back(p); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClickPane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// Pumps messages for about `ms` milliseconds of real time.
void PumpFor(int ms) {
    const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(ms), nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, timer);
}

std::string PixelOfScreen(int x, int y) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("vistrelle_gtk_shot_" + std::to_string(::getpid()) + ".png");
    const std::string cmd = "import -window root '" + path.string() + "' && convert '" + path.string() +
                            "' -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) +
                            "}]' info:";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[128];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    std::filesystem::remove(path);
    return out;
}

}  // namespace

TEST(GtkBackend, ShowsWindowPixelsAndTurnsClicksIntoMessages) {
    if (!std::getenv("DISPLAY") ||
        std::system("command -v xdotool >/dev/null && command -v import >/dev/null") != 0)
        GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    ClickPane top, child;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "Vistrelle test", WS_POPUP | WS_VISIBLE, 40, 30, 200, 120, nullptr,
                             nullptr));
    child.color = RGB(0, 0, 255);
    ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(100, 20, 180, 100), &top, 1));
    // The X server shows the pixels once the backend has run; wait for them instead of guessing a time.
    std::string topPixel, childPixel;
    for (int i = 0; i < 50 && (topPixel != "srgb(255,0,0)" || childPixel != "srgb(0,0,255)"); ++i) {
        PumpFor(100);
        topPixel = PixelOfScreen(60, 50);
        childPixel = PixelOfScreen(160, 80);
    }
    EXPECT_EQ(topPixel, "srgb(255,0,0)");
    EXPECT_EQ(childPixel, "srgb(0,0,255)");
    ASSERT_EQ(std::system("xdotool mousemove 70 60 click 1"), 0);
    for (int i = 0; i < 50 && top.clicks.empty(); ++i)
        PumpFor(100);
    ASSERT_EQ(top.clicks.size(), 1u);
    EXPECT_EQ(top.clicks[0], CPoint(30, 30));
    top.DestroyWindow();
    PumpFor(100);
}

// Drawing through a DC that is still held reaches the screen, and FlushDisplay returns once it is there.
TEST(GtkBackend, FlushDisplayShowsWhatAHeldDcDrew) {
    if (!std::getenv("DISPLAY") || std::system("command -v import >/dev/null") != 0)
        GTEST_SKIP() << "needs a display and ImageMagick";
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    // Clear of the other test's window and of the end-to-end tests' frame.
    ClickPane top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "Vistrelle flush", WS_POPUP | WS_VISIBLE, 40, 170, 120, 60, nullptr,
                             nullptr));
    std::string shown;
    for (int i = 0; i < 50 && shown != "srgb(255,0,0)"; ++i) {
        PumpFor(50);
        platform::ui::FlushDisplay();
        shown = PixelOfScreen(60, 190);
    }
    ASSERT_EQ(shown, "srgb(255,0,0)");

    HDC dc = GetDC(top.m_hWnd);
    const RECT square{10, 10, 50, 40};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &square, blue);
    DeleteObject(blue);
    EXPECT_TRUE(platform::ui::FlushDisplay());
    EXPECT_EQ(PixelOfScreen(60, 190), "srgb(0,0,255)");
    EXPECT_EQ(PixelOfScreen(100, 190), "srgb(255,0,0)");
    ReleaseDC(top.m_hWnd, dc);
    top.DestroyWindow();
    PumpFor(50);
}
