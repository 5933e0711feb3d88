// A headless screen of 800 x 600 with plain white windows to draw into, for the display, drawing and
// tracker tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Headless.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

namespace displaytest {

inline constexpr uint32_t kWhite = 0xFFFFFF;

inline LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::ui::headless::SetScreenSize(800, 600);
        previousEngine = platform::ui::SetTextEngine(std::make_shared<platform::ui::FixedPitchTextEngine>());
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "DisplayTestWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
    }
    void TearDown() override {
        ReleaseCapture();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            DestroyWindow(*it);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        platform::ui::SetTextEngine(previousEngine);
    }

    HWND MakeWindow(int x, int y, int width, int height, WNDPROC proc = nullptr) {
        const char* cls = "DisplayTestWindow";
        if (proc) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = proc;
            wc.lpszClassName = "DisplayTestCustom";
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            RegisterClassA(&wc);
            cls = "DisplayTestCustom";
        }
        HWND hwnd = CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                                    nullptr, nullptr);
        windows.push_back(hwnd);
        UpdateWindow(hwnd);
        return hwnd;
    }

    std::vector<HWND> windows;
    std::shared_ptr<platform::ui::TextEngine> previousEngine;
};

}  // namespace displaytest
