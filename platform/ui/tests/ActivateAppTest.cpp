// WM_ACTIVATEAPP: every top-level window hears when the program's first window becomes active and when the
// last active window goes (hidden or destroyed with nothing left to activate); moving activation between the
// program's own windows sends none.
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using uitest::Recorder;

class ActivateApp : public uitest::UiTest {
  protected:
    // The wParam of every WM_ACTIVATEAPP the window received, in order.
    static std::vector<WPARAM> Heard(HWND hwnd) {
        std::vector<WPARAM> out;
        for (const auto& r : Recorder::Get().Matching(WM_ACTIVATEAPP))
            if (r.hwnd == hwnd) out.push_back(r.wParam);
        return out;
    }
};

TEST_F(ActivateApp, TheFirstActivationAndTheLastDeactivationReachEveryTopLevelWindow) {
    HWND hidden = Make(WS_POPUP, 0, 0, 50, 50);
    HWND first = Make(WS_POPUP, 10, 10, 100, 100);
    HWND second = Make(WS_POPUP, 200, 10, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, first);
    ASSERT_EQ(GetActiveWindow(), nullptr);
    Recorder::Get().Clear();

    ShowWindow(first, SW_SHOW);  // activates it: the program becomes active
    ASSERT_EQ(GetActiveWindow(), first);
    for (HWND h : {hidden, first, second})
        EXPECT_EQ(Heard(h), std::vector<WPARAM>{TRUE}) << h;
    EXPECT_TRUE(Heard(child).empty());
    // After the window's own activation.
    const std::vector<UINT> order = Recorder::Get().MessagesOf(first, {WM_ACTIVATE, WM_ACTIVATEAPP});
    EXPECT_EQ(order, (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP}));

    Recorder::Get().Clear();
    ShowWindow(second, SW_SHOW);  // from one window of the program to another
    SetActiveWindow(first);
    EXPECT_TRUE(Recorder::Get().Matching(WM_ACTIVATEAPP).empty());

    ShowWindow(second, SW_HIDE);
    DestroyWindow(first);  // the last window that could be active
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(Heard(hidden), std::vector<WPARAM>{FALSE});
    EXPECT_EQ(Heard(second), std::vector<WPARAM>{FALSE});

    Recorder::Get().Clear();
    SetActiveWindow(second);  // active again
    EXPECT_EQ(Heard(second), std::vector<WPARAM>{TRUE});
    SetActiveWindow(nullptr);
    EXPECT_EQ(Heard(second), (std::vector<WPARAM>{TRUE, FALSE}));
}

}  // namespace
