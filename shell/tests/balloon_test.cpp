// Balloon tips: which input closes them (keys, clicks, the wheel, the parent's focus, activation, scroll and
// menu messages), which keys still reach the control, and where the tip hangs. Headless, through the
// application object's loop, whose pre-dispatch observers stand in for the thread's input hooks.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/Registry.h"
#include "platform/ui/Headless.h"
#include "shell/app/MyApp.h"
#include "shell/popups/BalloonMsg.h"
#include "tests/support/Env.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace {

namespace headless = platform::ui::headless;

constexpr WPARAM kKeyMenu = 0xF100;  // the system menu by the keyboard: no window change

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};
std::vector<Seen> gSeen;

LRESULT CALLBACK Recording(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back({hwnd, message, wParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class BalloonTest : public ::testing::Test {
  protected:
    BalloonTest() {
        gSeen.clear();
        test_support::RegisterWhiteWindowClass("BalloonTestWindow", Recording);
        m_parent = CreateWindowExA(0, "BalloonTestWindow", "parent", WS_POPUP | WS_VISIBLE, 100, 100, 400,
                                   300, nullptr, nullptr, nullptr, nullptr);
        m_control = CreateWindowExA(0, "BalloonTestWindow", "", WS_CHILD | WS_VISIBLE, 20, 40, 200, 24,
                                    m_parent, nullptr, nullptr, nullptr);
        m_other = CreateWindowExA(0, "BalloonTestWindow", "", WS_CHILD | WS_VISIBLE, 20, 100, 200, 24,
                                  m_parent, nullptr, nullptr, nullptr);
        // Activation comes before focus, and the messages this causes are pumped out and
        // forgotten, so a test starts with an empty record.
        SetActiveWindow(m_parent);
        SetFocus(m_control);
        Pump();
        gSeen.clear();
    }
    // The balloon is reached through static calls and is not a member, so it is closed by hand
    // while its windows and m_app still exist.
    ~BalloonTest() override {
        CBalloonMsg::Hide();
        DestroyWindow(m_parent);
        Pump();
    }

    // Runs the application's loop over everything queued.
    void Pump() {
        MSG msg;
        // Peeks without removing, so that PumpMessage takes the message itself and the
        // application's observers see it. Peeking first also avoids a blocking wait on an empty
        // queue, and the bound of 500 ends a loop whose messages keep queueing new ones.
        for (int i = 0; i < 500 && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); ++i)
            m_app.PumpMessage();
    }
    // The wParam is compared only when anyWParam is false, so a caller who cares about it must
    // pass all four arguments.
    int Count(HWND hwnd, UINT message, WPARAM wParam = 0, bool anyWParam = true) const {
        int n = 0;
        for (const Seen& s : gSeen)
            n += s.hwnd == hwnd && s.message == message && (anyWParam || s.wParam == wParam);
        return n;
    }
    void ShowOnControl(const char* text = "Please enter a valid Tag Name.") {
        CBalloonMsg::Show(nullptr, text, "Name Error", m_control, m_parent, kBalloonIconError);
        Pump();
    }

    // Order matters: members are built from top to bottom, so the screen and home folder are in
    // place before m_app starts, and they outlive it on destruction.
    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    test_support::TempDir m_dir{"balloon"};
    test_support::ScopedEnv m_home{"VISTRELLE_HOME", m_dir.Path()};
    CMyApp m_app;
    HWND m_parent = nullptr;
    HWND m_control = nullptr;
    HWND m_other = nullptr;
};

TEST_F(BalloonTest, KeysCloseItAndOnlyOrdinaryKeysReachTheControl) {
    struct Case {
        UINT key;
        bool closes;
        bool reachesControl;
    };
    // There are three behaviours: keys such as Escape, Tab or F5 close the balloon and are
    // swallowed, a letter closes it and still reaches the control, and Shift or Control alone
    // leave it open and reach the control.
    for (const Case& c :
         {Case{VK_ESCAPE, true, false}, Case{VK_RETURN, true, false}, Case{VK_TAB, true, false},
          Case{VK_DOWN, true, false}, Case{VK_F5, true, false}, Case{'A', true, true},
          Case{VK_SHIFT, false, true}, Case{VK_CONTROL, false, true}}) {
        SCOPED_TRACE(c.key);
        ShowOnControl();
        ASSERT_TRUE(CBalloonMsg::IsShown());
        gSeen.clear();
        headless::PressKey(c.key);
        headless::ReleaseKey(c.key);
        Pump();
        EXPECT_EQ(CBalloonMsg::IsShown(), !c.closes);
        EXPECT_EQ(Count(m_control, WM_KEYDOWN, c.key, false), c.reachesControl ? 1 : 0);
        EXPECT_EQ(Count(m_control, WM_BALLOON_CLOSED), c.closes ? 1 : 0);
        // Needed after Shift and Control, which leave the balloon up; a close notice caused here
        // is wiped by the clear in the next round.
        CBalloonMsg::Hide();
        Pump();
    }
}

TEST_F(BalloonTest, ClicksTheWheelAndTheParentsChangesCloseIt) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // The parent stands at (100, 100), so (130, 210) hits m_other, which covers rows 200 to 224,
    // and (130, 150) hits m_control, which covers rows 140 to 164.
    const Case cases[] = {
        {"left click", [] { headless::Click(130, 210); }},
        {"right press", [] { headless::PressButton(WM_RBUTTONDOWN, 130, 210); }},
        {"click on the tip's own control", [] { headless::Click(130, 150); }},
        {"wheel", [] { headless::TurnWheel(120, 130, 210); }},
        {"scroll", [this] { SendMessageA(m_parent, WM_VSCROLL, SB_LINEDOWN, 0); }},
        {"menu", [this] { SendMessageA(m_parent, WM_ENTERMENULOOP, 0, 0); }},
        {"focus leaves the parent", [this] { SendMessageA(m_parent, WM_KILLFOCUS, 0, 0); }},
        {"activation", [this] { SendMessageA(m_parent, WM_ACTIVATE, WA_INACTIVE, 0); }},
        {"system command", [this] { SendMessageA(m_parent, WM_SYSCOMMAND, kKeyMenu, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowOnControl();
        ASSERT_TRUE(CBalloonMsg::IsShown());
        gSeen.clear();
        c.act();
        Pump();
        EXPECT_FALSE(CBalloonMsg::IsShown());
        EXPECT_EQ(Count(m_control, WM_BALLOON_CLOSED), 1);
        // The right-press case never lets go, so the button is released here to keep it from being
        // held into the next case.
        headless::ReleaseButton(WM_RBUTTONUP, 130, 210);
        Pump();
    }
    // The parent's own procedure is back: it still sees its messages.
    gSeen.clear();
    // SendMessage calls the procedure directly, so no pumping is needed. A count of 1 rules out a
    // message that is swallowed or passed on twice.
    SendMessageA(m_parent, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Count(m_parent, WM_VSCROLL), 1);
}

TEST_F(BalloonTest, ItNeverClosesByTimeAlone) {
    ShowOnControl();
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, nullptr);
    MSG msg;
    // Blocks for messages instead of using Pump, which would return as soon as the queue is empty.
    // Dispatching the others for 300 ms gives a timer of the balloon's own the chance to fire.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.wParam == timer) break;
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, timer);
    EXPECT_TRUE(CBalloonMsg::IsShown());
}

TEST_F(BalloonTest, ShowsRulesForItsArguments) {
    ShowOnControl("first");
    const HWND first = CBalloonMsg::TipWindow();
    ASSERT_TRUE(first);
    // Null text, null or dead windows: the earlier balloon stays.
    CBalloonMsg::Show(nullptr, nullptr, "t", m_other, m_parent, 0);
    CBalloonMsg::Show(nullptr, "x", "t", nullptr, m_parent, 0);
    CBalloonMsg::Show(nullptr, "x", "t", reinterpret_cast<HWND>(0x7FFFFFF0), m_parent, 0);
    EXPECT_EQ(CBalloonMsg::TipWindow(), first);
    // A new balloon closes the earlier one, whose control is told.
    gSeen.clear();
    CBalloonMsg::Show(nullptr, "second", "", m_other, m_parent, kBalloonIconWarning);
    Pump();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(Count(m_control, WM_BALLOON_CLOSED), 1);
    EXPECT_TRUE(CBalloonMsg::IsShown());
    // An empty text closes it and shows none.
    CBalloonMsg::Show(nullptr, "", "", m_control, m_parent, 0);
    Pump();
    EXPECT_FALSE(CBalloonMsg::IsShown());
    // The notice goes to the control of the balloon that was open, m_other, although the call
    // named m_control.
    EXPECT_EQ(Count(m_other, WM_BALLOON_CLOSED), 1);
}

TEST_F(BalloonTest, TheTipHangsFromTheControlsCentreOrItsLeftBottomCorner) {
    // The control's screen rectangle: (120, 140)-(320, 164).
    ShowOnControl();
    RECT tip{};
    GetWindowRect(CBalloonMsg::TipWindow(), &tip);
    // The centre is x = (120 + 320) / 2 = 220 and y = (140 + 164) / 2 = 152; the tip's top edge
    // lies at that height, with its width centred on that x.
    EXPECT_EQ(tip.top, 152);
    EXPECT_EQ(tip.left + (tip.right - tip.left) / 2, 220);
    CBalloonMsg::Hide();

    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                        0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // Turns balloon tips off in the user's settings; the value has to be stored before the next
    // Show. The tip then starts at the control's left edge, 120, and bottom edge, 164.
    const DWORD off = 0;
    ASSERT_EQ(RegSetValueExA(key, "EnableBalloonTips", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off),
                             sizeof off),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ShowOnControl();
    GetWindowRect(CBalloonMsg::TipWindow(), &tip);
    EXPECT_EQ(tip.left, 120);
    EXPECT_EQ(tip.top, 164);
}

}  // namespace
