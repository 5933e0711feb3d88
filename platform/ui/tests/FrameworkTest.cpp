/*
 * Tests the CWnd, CDialog and CWinApp layers by sending or posting messages and comparing what the
 * handlers recorded. Input comes from the headless functions, and timers fall due when a test
 * advances the fixture's clock by hand, so the order of events is fixed. The window tests read a
 * log of strings kept by the pane itself. The dialog tests drive blocking DoModal calls from
 * inside, through an init callback or a timer on the owner window. The last test runs a whole
 * application from InitInstance to ExitInstance.
 */
#include "platform/ui/Afx.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

class Pane : public CWnd {
  public:
    std::vector<std::string> calls;
    // Set by a test before sending the custom message, to show that the handler's return value
    // comes back from SendMessage.
    LRESULT customResult = 0;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        calls.push_back("create");
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnSize(UINT, int cx, int cy) {
        calls.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    afx_msg void OnLButtonDown(UINT flags, CPoint p) {
        calls.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y) +
                        ((flags & MK_LBUTTON) ? " L" : ""));
    }
    afx_msg void OnTimer(UINT_PTR id) { calls.push_back("timer " + std::to_string(id)); }
    afx_msg LRESULT OnCustom(WPARAM wp, LPARAM lp) {
        calls.push_back("custom " + std::to_string(wp) + " " + std::to_string(lp));
        return customResult;
    }
    afx_msg void OnSave() { calls.push_back("save"); }
    afx_msg void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }
    afx_msg void OnClicked() { calls.push_back("clicked"); }
    // The value stored through result, not a return value, is what the sender of WM_NOTIFY gets
    // back.
    afx_msg void OnNotifyItem(NMHDR* hdr, LRESULT* result) {
        calls.push_back("notify " + std::to_string(hdr->idFrom));
        *result = 17;
    }
    afx_msg void OnDestroy() {
        calls.push_back("destroy");
        CWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

// Both ends of the command range belong to it: 6000 and 6015 reach OnRange, 6016 does not.
BEGIN_MESSAGE_MAP(Pane, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_USER + 801, OnCustom)
ON_COMMAND(16001, OnSave)
ON_COMMAND_RANGE(6000, 6015, OnRange)
ON_BN_CLICKED(101, OnClicked)
ON_NOTIFY(7, 300, OnNotifyItem)
END_MESSAGE_MAP()

// A derived pane keeps its base's map and overrides one handler.
class SpecialPane : public Pane {
  protected:
    // Not virtual: it wins because this class's map is searched before Pane's. Without its own map
    // entry, command 16001 would still run Pane::OnSave.
    afx_msg void OnSave() { calls.push_back("special save"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SpecialPane, Pane)
ON_COMMAND(16001, OnSave)
END_MESSAGE_MAP()

}  // namespace

TEST_F(UiTest, MessageMapsBindMessagesCommandsAndNotifications) {
    SpecialPane pane;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, "pane", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(pane.m_hWnd), &pane);
    pane.customResult = 99;
    EXPECT_EQ(pane.SendMessage(WM_USER + 801, 3, 4), 99);
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(16001, 0), 0);
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(6007, 0), 0);
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(6016, 0), 0);  // outside the range: nobody
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
    // The fields are sender window, control id and code, so this is id 300 with code 7, while
    // ON_NOTIFY in the map names the code first.
    NMHDR hdr{nullptr, 300, 7};
    EXPECT_EQ(pane.SendMessage(WM_NOTIFY, 300, reinterpret_cast<LPARAM>(&hdr)), 17);
    // The clock moves by the full period before the button is pressed, so timer and click are both
    // waiting when Pump runs; the expected list has the click first.
    pane.SetTimer(5, 100);  // input is taken before timers
    clock->Advance(100);
    headless::MoveMouse(30, 40);
    // Screen point 30,40 in a popup placed at 10,10 arrives as client point 20,30.
    headless::PressButton(WM_LBUTTONDOWN, 30, 40);
    Pump();
    headless::ReleaseButton(WM_LBUTTONUP, 30, 40);
    Pump();
    pane.DestroyWindow();
    EXPECT_EQ(pane.m_hWnd, nullptr);
    const std::vector<std::string> expected{"create",     "size 200x100", "custom 3 4", "special save",
                                            "range 6007", "clicked",      "notify 300", "down 20,30 L",
                                            "timer 5",    "destroy"};
    std::vector<std::string> seen;
    // Keeps a size entry only when it comes first or directly after "create", so repeated WM_SIZE
    // messages do not matter. After "create", "size 200x100", another size finds a size as the
    // last entry and is dropped.
    for (const auto& c : pane.calls)
        if (c.rfind("size", 0) != 0 || seen.empty() || seen.back() == "create") seen.push_back(c);
    EXPECT_EQ(seen, expected);
}

// An accelerator's command (code 1, no control) reaches the handlers of the menu's (code 0).
TEST_F(UiTest, AnAcceleratorsCommandReachesTheCommandHandlers) {
    SpecialPane pane;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, "pane", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr));
    // Drops the entries made during creation so that the list can be compared exactly.
    pane.calls.clear();
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(16001, 1), 0);
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(6003, 1), 0);
    EXPECT_EQ(pane.calls, (std::vector<std::string>{"special save", "range 6003"}));
    pane.DestroyWindow();
}

TEST_F(UiTest, DestroyingTheObjectDestroysItsWindow) {
    HWND hwnd = nullptr;
    {
        Pane pane;
        pane.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        // Copied out because the pane, and its m_hWnd with it, is gone once the scope ends.
        hwnd = pane.m_hWnd;
        EXPECT_TRUE(IsWindow(hwnd));
    }
    EXPECT_FALSE(IsWindow(hwnd));
}

namespace {

class AutoCloseDialog : public CDialog {
  public:
    using CDialog::CDialog;
    // Runs inside DoModal, when the dialog window exists but DoModal has not yet returned; may be
    // left empty.
    std::function<void(AutoCloseDialog&)> onInit;
    BOOL OnInitDialog() override {
        if (onInit) onInit(*this);
        return TRUE;
    }
};

// Id 0 stands for a missing template; any other id gives an empty dialog without controls, so 1001
// is captioned "Dialog 1001".
std::optional<DialogTemplate> Templates(UINT id) {
    if (id == 0) return std::nullopt;
    DialogTemplate t;
    t.cx = 120;
    t.cy = 80;
    t.caption = "Dialog " + std::to_string(id);
    return t;
}

}  // namespace

TEST_F(UiTest, NestedModalDialogsDisableTheirOwnersAndReturnTheirCodes) {
    AfxSetDialogTemplateSource(Templates);
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    CWnd* ownerWnd = CWnd::FromHandle(owner);
    std::vector<std::string> events;
    AutoCloseDialog outer(1001, ownerWnd);
    outer.onInit = [&](AutoCloseDialog& dlg) {
        events.push_back(std::string("outer owner enabled=") + (IsWindowEnabled(owner) ? "1" : "0"));
        static_cast<void>(dlg);
    };
    AutoCloseDialog inner(1002, &outer);
    inner.onInit = [&](AutoCloseDialog& dlg) {
        events.push_back(std::string("inner: outer enabled=") + (IsWindowEnabled(outer.m_hWnd) ? "1" : "0"));
        // Ending the outer loop first must not end the inner one.
        outer.EndModalLoop(7);
        // Posted, not sent, so the inner dialog's own loop handles it after initialisation. IDOK
        // is 1, hence "inner result 1", while the 7 given to the outer dialog waits until the
        // inner DoModal has returned.
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    };
    // While the outer dialog runs, a timer of its (disabled) owner opens the inner dialog over the outer one.
    bool innerRan = false;
    Handle(owner, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER && !innerRan) {
            innerRan = true;
            // Stopped before DoModal, which dispatches messages itself and could otherwise bring
            // this timer back into the handler.
            KillTimer(owner, 1);
            events.push_back("inner result " + std::to_string(inner.DoModal()));
            events.push_back(std::string("after inner: outer enabled=") +
                             (IsWindowEnabled(outer.m_hWnd) ? "1" : "0"));
            return 0;
        }
        return std::nullopt;
    });
    SetTimer(owner, 1, 10, nullptr);
    // Makes the timer due beforehand, since DoModal blocks; the outer dialog's loop then delivers
    // WM_TIMER to the owner, which gets timers even while disabled.
    clock->Advance(10);
    const INT_PTR result = outer.DoModal();
    events.push_back("outer result " + std::to_string(result));
    events.push_back(std::string("owner enabled=") + (IsWindowEnabled(owner) ? "1" : "0"));
    const std::vector<std::string> expected{"outer owner enabled=0", "inner: outer enabled=0",
                                            "inner result 1",        "after inner: outer enabled=1",
                                            "outer result 7",        "owner enabled=1"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(outer.m_hWnd, nullptr);
    AfxSetDialogTemplateSource(nullptr);
}

TEST_F(UiTest, DialogEndsWithEscapeAndFailsWithoutTemplate) {
    AfxSetDialogTemplateSource(Templates);
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    AutoCloseDialog dlg(2000, CWnd::FromHandle(owner));
    // Once the dialog is up, the user presses Escape (a timer of the owner stands in for the user).
    Handle(owner, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) {
            KillTimer(owner, 1);
            // With no controls in the template, the dialog itself holds the focus and so receives
            // the key.
            EXPECT_EQ(GetFocus(), dlg.m_hWnd);
            headless::PressKey(VK_ESCAPE);
            headless::ReleaseKey(VK_ESCAPE);
            return 0;
        }
        return std::nullopt;
    });
    SetTimer(owner, 1, 10, nullptr);
    clock->Advance(10);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Id 0 yields no template, so DoModal fails with -1 and must not leave the owner disabled.
    AutoCloseDialog missing(0, CWnd::FromHandle(owner));
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_TRUE(IsWindowEnabled(owner));
    AfxSetDialogTemplateSource(nullptr);
}

TEST_F(UiTest, QuitDuringAModalLoopEndsItAndReachesTheOuterPump) {
    AfxSetDialogTemplateSource(Templates);
    AutoCloseDialog dlg(3000);
    // The quit is already pending when the modal loop starts.
    dlg.onInit = [](AutoCloseDialog&) { PostQuitMessage(4); };
    EXPECT_EQ(dlg.DoModal(), -1);
    MSG msg;
    // GetMessage returns FALSE only for WM_QUIT, so the modal loop must have passed the quit on
    // with its exit code 4 instead of swallowing it.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 4u);
    AfxSetDialogTemplateSource(nullptr);
}

namespace {

class MainFrame : public CFrameWnd {
  public:
    // Points into the running TestApp, so it must be set before a frame is destroyed, and the app
    // must outlive the frame.
    static inline std::vector<std::string>* log = nullptr;
    ~MainFrame() override { log->push_back("frame deleted"); }

  protected:
    afx_msg void OnExit() { SendMessage(WM_CLOSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainFrame, CFrameWnd)
ON_COMMAND(16010, OnExit)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
  public:
    std::vector<std::string> log;
    int idleCalls = 0;
    BOOL InitInstance() override {
        MainFrame::log = &log;
        // Not deleted here: the frame deletes itself when its window is destroyed, which the
        // "frame deleted" entry confirms.
        auto* frame = new MainFrame;
        if (!frame->Create(nullptr, "Vistrelle")) return FALSE;
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        return TRUE;
    }
    // The first idle call starts the shutdown: the posted command reaches OnExit, which sends
    // WM_CLOSE. Posting just once matters because the frame does not survive that command.
    BOOL OnIdle(LONG count) override {
        // With nothing else to do, the user picks the exit command.
        if (++idleCalls == 1) m_pMainWnd->PostMessage(WM_COMMAND, MAKEWPARAM(16010, 0));
        return CWinApp::OnIdle(count);
    }
    int ExitInstance() override {
        log.push_back("exit");
        return CWinApp::ExitInstance();
    }
};

}  // namespace

TEST_F(UiTest, ApplicationRunsUntilTheMainFrameCloses) {
    TestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxWinMain(), 0);
    // The main window pointer must be cleared when the frame goes, or it would point at a deleted
    // object.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // The order shows that the frame is gone before ExitInstance runs.
    EXPECT_EQ(app.log, (std::vector<std::string>{"frame deleted", "exit"}));
    EXPECT_GT(app.idleCalls, 0);
}
