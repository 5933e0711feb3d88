// What the account window tests share: the English skin on a headless screen with an owner window, a
// per-user data folder of the test's own, the fake account server the client talks to, the message boxes
// the windows show (a failure box also closes the window under test, so its modal run ends), and a driver
// that acts on a modal window once it is up.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cloud/tests/AccountServerSetup.h"
#include "cloud_ui/AccountPopupWnd.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Afx.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Env.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace cloud::ui::testing {

struct ModalDriver {
    static inline std::function<void()> tick;
    static void Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (tick) tick();
    }
};

// Runs the window's modal loop (`run`), calling `fill` once the window exists; a run that lasts a minute
// is ended (its busy popup cancelled, then `closeCommand`). The window is an account popup or dialog.
template <class Window>
int RunDriven(Window& window, const std::function<int()>& run, const std::function<void()>& fill,
              UINT closeCommand = CAccountPopupWnd::kCloseCommand) {
    bool filled = false;
    int ticks = 0;
    ModalDriver::tick = [&] {
        if (!window.m_hWnd) return;
        if (!filled) {
            filled = true;
            fill();
        }
        if (++ticks == 3000) {
            if (window.BusyPopup()) window.BusyPopup()->EndModalLoop(BusyAccountTask::kCancelled);
            window.PostMessage(WM_COMMAND, closeCommand);
        }
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, ModalDriver::Tick);
    const int result = run();
    KillTimer(nullptr, timer);
    ModalDriver::tick = nullptr;
    return result;
}

class AccountWindowScope {
  public:
    AccountWindowScope() {
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 500),
                       nullptr, 0);
        m_previousBoxes =
            platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT type) {
                boxes.push_back(text);
                const bool failure =
                    (type & MB_TYPEMASK) == MB_OK && (type & MB_ICONMASK) != MB_ICONINFORMATION;
                if (failure && windowUnderTest && windowUnderTest->m_hWnd)
                    windowUnderTest->PostMessage(WM_COMMAND, closeCommand);
                return answer;
            });
    }
    ~AccountWindowScope() {
        platform::SetMessageBoxHandler(m_previousBoxes);
        owner.DestroyWindow();
        SetSkinFolder("");
    }
    AccountWindowScope(const AccountWindowScope&) = delete;
    AccountWindowScope& operator=(const AccountWindowScope&) = delete;

    test_support::TempDir home{"account-window"};
    test_support::ScopedEnv homeEnv{"VISTRELLE_HOME", home.Path()};
    test_support::ScopedFixedPitchScreen screen{800, 600};
    cloud::testing::FakeAccountServer server;
    cloud::testing::FakeAccountServerSetup setup{server, home.Path()};
    CWnd owner;
    std::vector<std::string> boxes;
    int answer = IDOK;
    // The window a failure box closes (with `closeCommand`).
    CWnd* windowUnderTest = nullptr;
    UINT closeCommand = CAccountPopupWnd::kCloseCommand;

  private:
    platform::MessageBoxHandler m_previousBoxes;
};

}  // namespace cloud::ui::testing
