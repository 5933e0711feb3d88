// A headless screen of 800 x 600 with plain white windows to draw into, for the display, drawing and
// tracker tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/Headless.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"
#include "tests/support/HeadlessScreen.h"

namespace displaytest {

inline constexpr uint32_t kWhite = 0xFFFFFF;

// Runs each test on a fresh screen. Teardown has to undo things in order: windows and messages
// still need the screen, so it goes last.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.emplace();
        test_support::RegisterWhiteWindowClass("DisplayTestWindow");
    }
    void TearDown() override {
        ReleaseCapture();
        // Newest first, the reverse of creation.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            DestroyWindow(*it);
        // Destroying windows can leave messages queued on this thread; they are drained here so
        // that the next test does not receive them.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        screen.reset();
    }

    // Without a proc the class registered in SetUp is used. The window is recorded for teardown,
    // so tests need not destroy it.
    HWND MakeWindow(int x, int y, int width, int height, WNDPROC proc = nullptr) {
        const char* cls = "DisplayTestWindow";
        if (proc) {
            test_support::RegisterWhiteWindowClass("DisplayTestCustom", proc);
            cls = "DisplayTestCustom";
        }
        HWND hwnd = CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                                    nullptr, nullptr);
        windows.push_back(hwnd);
        // Sends any pending WM_PAINT at once, before the test starts drawing.
        UpdateWindow(hwnd);
        return hwnd;
    }

    std::vector<HWND> windows;
    std::optional<test_support::ScopedFixedPitchScreen> screen;
};

}  // namespace displaytest
