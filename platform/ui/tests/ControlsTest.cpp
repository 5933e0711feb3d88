// Button windows, owner drawing, messages reflected to controls, subclassing, and dialog-style keyboard
// navigation, driven by synthetic input on the headless screen.
#include <string>
#include <vector>

#include "platform/ui/AfxControls.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

// A top-level window that records the commands its children send.
class CommandSink : public CWnd {
  public:
    // A WM_COMMAND taken apart the way Windows packs it: the control id and the notification code
    // share wParam, and the sender's window is in lParam.
    struct Command {
        int id;
        int code;
        HWND from;
    };
    std::vector<Command> commands;

    // A popup without a frame at the screen's origin, so the client rectangles given to the
    // children are screen coordinates too. A button at (10, 10) to (110, 40) can therefore be
    // pressed at (20, 20) without any conversion.
    BOOL Make(int width = 400, int height = 300) {
        return CreateEx(0, nullptr, "sink", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& c : commands)
            ids.push_back(c.id);
        return ids;
    }

  protected:
    // TRUE marks the command as handled, and the base class is not called. A click that the child
    // takes through a reflected entry does not get here, which the reflection test below relies
    // on.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return TRUE;
    }
};

// An owner-drawn button that keeps the draw data it was given.
class DrawnButton : public CButton {
  public:
    // One entry for each DrawItem call, oldest first, so back() is the state at the latest paint.
    std::vector<UINT> drawnStates;
    // Paints the whole item black so that a test can read a pixel back and know this method drew
    // it.
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        drawnStates.push_back(item->itemState);
        ::FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
};

// A control that catches its own notifications and colours through reflected entries.
class ReflectingButton : public CButton {
  public:
    int reflectedClicks = 0;
    // A member, because the handle that CtlColor returns is used after the call; a local brush
    // would be deleted on return.
    CBrush brush{RGB(1, 2, 3)};
    UINT colourType = 0;

  protected:
    afx_msg void OnReflectedClick() { ++reflectedClicks; }
    // Returning a brush answers the colour message for the parent. The type and the text colour
    // are left behind as evidence that this handler ran and that it was given the right device
    // context.
    afx_msg HBRUSH CtlColor(CDC* dc, UINT type) {
        colourType = type;
        dc->SetTextColor(RGB(9, 9, 9));
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedClick)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

int CenterX(const CWnd& w) {
    RECT r;
    ::GetWindowRect(w.m_hWnd, &r);
    // Screen coordinates, as the synthetic mouse expects: a button from x = 10 to 110 gives 60.
    return (r.left + r.right) / 2;
}
int CenterY(const CWnd& w) {
    RECT r;
    ::GetWindowRect(w.m_hWnd, &r);
    return (r.top + r.bottom) / 2;
}
// Only queues the click; call Pump before checking what the button did with it.
void ClickOn(const CWnd& w) {
    headless::Click(CenterX(w), CenterY(w));
}

}  // namespace

TEST_F(UiTest, CheckBoxesToggleAndRadioButtonsKeepOneCheckedInTheirGroup) {
    CommandSink sink;
    ASSERT_TRUE(sink.Make());
    CButton check, radioA, radioB, radioC, other;
    ASSERT_TRUE(check.Create("check", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 110, 30), &sink, 1));
    // WS_GROUP opens a group that runs up to the next control with WS_GROUP, so a, b and c belong
    // together and d starts the next group.
    ASSERT_TRUE(
        radioA.Create("a", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 40, 110, 60), &sink, 2));
    ASSERT_TRUE(radioB.Create("b", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 70, 110, 90), &sink, 3));
    ASSERT_TRUE(radioC.Create("c", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 100, 110, 120), &sink, 4));
    // A radio button of the next group is left alone.
    ASSERT_TRUE(
        other.Create("d", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 130, 110, 150), &sink, 5));
    // Checked beforehand, so that a click which cleared buttons beyond its own group would show up
    // below.
    other.SetCheck(BST_CHECKED);

    ClickOn(check);
    Pump();
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    // The second click follows at the same spot, yet it has to count as a click of its own: the
    // box toggles back and the code is BN_CLICKED again.
    ClickOn(check);
    Pump();
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);

    ClickOn(radioA);
    Pump();
    ClickOn(radioC);
    Pump();
    EXPECT_EQ(radioA.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radioB.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radioC.GetCheck(), BST_CHECKED);
    EXPECT_EQ(other.GetCheck(), BST_CHECKED);
    // Only clicked buttons report: twice the check box, then radio buttons 2 and 4. That radioA
    // lost its check when radioC was clicked sends no command.
    EXPECT_EQ(sink.Ids(), (std::vector<int>{1, 1, 2, 4}));
    for (const auto& c : sink.commands)
        EXPECT_EQ(c.code, BN_CLICKED);
    EXPECT_EQ(sink.commands.back().from, radioC.m_hWnd);
}

TEST_F(UiTest, APressReleasedOutsideTheButtonIsNoClick) {
    CommandSink sink;
    ASSERT_TRUE(sink.Make());
    CButton push;
    ASSERT_TRUE(push.Create("go", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &sink, 7));
    headless::PressButton(WM_LBUTTONDOWN, 20, 20);
    Pump();
    EXPECT_TRUE(push.GetState() & BST_PUSHED);
    // The pointer is now over the parent, so the button can drop its pushed state only if mouse
    // moves still reach it while the left button is down.
    headless::MoveMouse(300, 200);
    Pump();
    EXPECT_FALSE(push.GetState() & BST_PUSHED);
    headless::ReleaseButton(WM_LBUTTONUP, 300, 200);
    Pump();
    EXPECT_TRUE(sink.commands.empty());
    // Back inside before the release: a click.
    headless::PressButton(WM_LBUTTONDOWN, 20, 20);
    // Nothing is pumped between these events. The button has to follow the whole path out and back
    // in from the queue, and only the place of the release decides.
    headless::MoveMouse(300, 200);
    headless::MoveMouse(30, 20);
    headless::ReleaseButton(WM_LBUTTONUP, 30, 20);
    Pump();
    // The first press contributed nothing, so the single 7 comes from the second one.
    EXPECT_EQ(sink.Ids(), (std::vector<int>{7}));
}

TEST_F(UiTest, OwnerDrawnButtonsAreDrawnThroughTheReflectedDrawItemAndReportDoubleClicks) {
    CommandSink sink;
    ASSERT_TRUE(sink.Make());
    DrawnButton button;
    ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &sink, 9));
    // Painting is done on request here; without this call there might be no drawn state to look at
    // yet.
    headless::PaintPending();
    ASSERT_FALSE(button.drawnStates.empty());
    EXPECT_EQ(button.drawnStates.back() & ODS_SELECTED, 0u);
    EXPECT_EQ(headless::CaptureWindow(button.m_hWnd).At(5, 5), 0u);  // the face is what DrawItem drew

    headless::PressButton(WM_LBUTTONDOWN, 20, 20);
    Pump();
    // The press has to invalidate the button, or there would be nothing to paint and back() would
    // still be the state from before the press.
    headless::PaintPending();
    EXPECT_TRUE(button.drawnStates.back() & ODS_SELECTED);
    EXPECT_TRUE(button.drawnStates.back() & ODS_FOCUS);
    headless::ReleaseButton(WM_LBUTTONUP, 20, 20);
    headless::PressButton(WM_LBUTTONDOWN, 20, 20);  // within the double-click time: a double click
    headless::ReleaseButton(WM_LBUTTONUP, 20, 20);
    Pump();
    // Two presses give exactly two commands: the second press and release add the double click and
    // no further BN_CLICKED.
    ASSERT_EQ(sink.commands.size(), 2u);
    EXPECT_EQ(sink.commands[0].code, BN_CLICKED);
    EXPECT_EQ(sink.commands[1].code, BN_DOUBLECLICKED);

    // Disabling has to cause a repaint as well, since the state is seen only through DrawItem.
    button.EnableWindow(FALSE);
    headless::PaintPending();
    EXPECT_TRUE(button.drawnStates.back() & ODS_DISABLED);
}

TEST_F(UiTest, ParentsReflectCommandsAndColoursToTheControl) {
    CommandSink sink;
    ASSERT_TRUE(sink.Make());
    ReflectingButton button;
    ASSERT_TRUE(button.Create("r", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 40), &sink, 3));
    ClickOn(button);
    Pump();
    // The control's reflected handler takes the click; the parent never sees it.
    EXPECT_EQ(button.reflectedClicks, 1);
    EXPECT_TRUE(sink.commands.empty());

    // A real device context, so that the text colour set by the handler can be read back from it
    // below.
    HDC dc = ::GetDC(button.m_hWnd);
    // The parent finds the control to reflect to by the window in lParam. An edit's message is
    // sent for a button on purpose: the reflected entry takes the whole WM_CTLCOLOR family and
    // tells the handler which one it was.
    const LRESULT brush = sink.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(button.m_hWnd));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(static_cast<HBRUSH>(button.brush)));
    // The type counts from the first message of the family: 0x0133 - 0x0132 = 1, which is
    // CTLCOLOR_EDIT.
    EXPECT_EQ(button.colourType, UINT(WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX));
    EXPECT_EQ(::GetTextColor(dc), RGB(9, 9, 9));
    ::ReleaseDC(button.m_hWnd, dc);

    // A plain control leaves the colour to the parent's default handling.
    CButton plain;
    ASSERT_TRUE(plain.Create("p", WS_VISIBLE, CRect(100, 10, 160, 40), &sink, 4));
    // No device context is needed here because only the returned brush is compared.
    const LRESULT standard = sink.SendMessage(WM_CTLCOLORBTN, 0, reinterpret_cast<LPARAM>(plain.m_hWnd));
    EXPECT_EQ(standard, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
}

namespace {

// Attached to a window that already exists. Each handler decides whether a message goes further:
// OnLButtonDown keeps it, OnKeyDown hands it on with Default(), and messages without an entry go
// straight to the window's former procedure.
class Subclasser : public CWnd {
  public:
    std::vector<UINT> seen;
    bool preSubclassed = false;
    void PreSubclassWindow() override { preSubclassed = true; }

  protected:
    afx_msg void OnLButtonDown(UINT, CPoint) { seen.push_back(WM_LBUTTONDOWN); }
    afx_msg void OnKeyDown(UINT, UINT, UINT) {
        seen.push_back(WM_KEYDOWN);
        Default();  // the window's own procedure still gets it
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Subclasser, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

}  // namespace

TEST_F(UiTest, SubclassingPutsTheObjectBeforeTheWindowsOwnProcedureUntilUndone) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    // 42 is the child id by which SubclassDlgItem finds this window.
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 42);
    Subclasser object;
    ASSERT_TRUE(object.SubclassDlgItem(42, CWnd::FromHandle(top)));
    EXPECT_TRUE(object.preSubclassed);
    // The permanent lookup makes no temporary wrapper, so a match proves that this very object is
    // attached.
    EXPECT_EQ(CWnd::FromHandlePermanent(child), &object);
    // Drops what was recorded during creation and attaching, so that only the three messages below
    // are compared.
    Recorder::Get().Clear();
    object.SendMessage(WM_LBUTTONDOWN, 0, 0);
    object.SendMessage(WM_KEYDOWN, 'A', 0);
    object.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    EXPECT_EQ(object.seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_KEYDOWN}));
    // The recorder procedure got what the object passed on, not what it kept.
    EXPECT_EQ(Recorder::Get().MessagesOf(child, {WM_LBUTTONDOWN, WM_KEYDOWN, WM_SETTEXT}),
              (std::vector<UINT>{WM_KEYDOWN, WM_SETTEXT}));

    // Undoing the subclassing gives back the handle and leaves the window alive; the next message
    // goes to the recorder alone, and seen stays at two entries.
    EXPECT_EQ(object.UnsubclassWindow(), child);
    EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
    Recorder::Get().Clear();
    ::SendMessageA(child, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(object.seen.size(), 2u);
    EXPECT_EQ(Recorder::Get().MessagesOf(child, {WM_LBUTTONDOWN}), (std::vector<UINT>{WM_LBUTTONDOWN}));
    // The object was detached above and is free to be attached again, so the null window is the
    // reason for the failure.
    EXPECT_FALSE(object.SubclassWindow(nullptr));
}

namespace {

// A dialog-like window: three tab stops (one disabled, one hidden in between), a radio group, OK/Cancel.
struct NavigationDialog {
    // Declared first and so destroyed last: the buttons go before their parent window does.
    CommandSink sink;
    CButton first, disabled, hidden, radioA, radioB, radioC, ok, cancel;

    // Returns void because the ASSERT macros leave the function with a plain return. The order of
    // creation is the order in which Tab visits the controls, so moving a line changes the
    // expected results.
    void Build() {
        ASSERT_TRUE(sink.Make());
        ASSERT_TRUE(first.Create("1", WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 40, 20), &sink, 10));
        ASSERT_TRUE(
            disabled.Create("2", WS_VISIBLE | WS_TABSTOP | WS_DISABLED, CRect(0, 30, 40, 50), &sink, 11));
        ASSERT_TRUE(hidden.Create("3", WS_TABSTOP, CRect(0, 60, 40, 80), &sink, 12));
        // WS_GROUP here and on the OK button encloses the three radio buttons. Only the first is a
        // tab stop, so Tab enters the group in one place and arrows do the rest.
        ASSERT_TRUE(radioA.Create("a", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
                                  CRect(0, 90, 40, 110), &sink, 20));
        ASSERT_TRUE(radioB.Create("b", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 120, 40, 140), &sink, 21));
        ASSERT_TRUE(radioC.Create("c", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 150, 40, 170), &sink, 22));
        // BS_DEFPUSHBUTTON makes this the button that Enter clicks when the focus is not on a push
        // button.
        ASSERT_TRUE(ok.Create("OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
                              CRect(100, 0, 140, 20), &sink, IDOK));
        ASSERT_TRUE(
            cancel.Create("Cancel", WS_VISIBLE | WS_TABSTOP, CRect(100, 30, 140, 50), &sink, IDCANCEL));
    }
};

// Feeds one key through IsDialogMessage as a loop with dialog navigation would.
void Key(HWND dialog, UINT vk) {
    // Both events are queued before the loop runs, which then empties the whole queue, including
    // anything left there earlier.
    headless::PressKey(vk);
    headless::ReleaseKey(vk);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(dialog, &msg)) {
            // Reached only for messages that the dialog navigation did not take; dispatching a
            // taken one too would handle the key twice.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}

}  // namespace

TEST_F(UiTest, DialogKeysMoveOverTabStopsAndGroupsAndClickTheDefaultAndCancel) {
    NavigationDialog d;
    d.Build();
    HWND dlg = d.sink.m_hWnd;
    d.first.SetFocus();
    // Tab skips the disabled and the hidden tab stops and wraps; Shift+Tab goes back.
    Key(dlg, VK_TAB);
    // From id 10 the next candidates are 11 (disabled) and 12 (hidden), so the focus lands on 20.
    EXPECT_EQ(::GetFocus(), d.radioA.m_hWnd);
    Key(dlg, VK_TAB);
    // The other two radio buttons are no tab stops, so Tab leaves the group at once.
    EXPECT_EQ(::GetFocus(), d.ok.m_hWnd);
    Key(dlg, VK_TAB);
    EXPECT_EQ(::GetFocus(), d.cancel.m_hWnd);
    Key(dlg, VK_TAB);
    EXPECT_EQ(::GetFocus(), d.first.m_hWnd);
    // Shift stays down around the Tab, as navigation goes by the state of the Shift key to choose
    // the direction.
    headless::PressKey(VK_SHIFT);
    Key(dlg, VK_TAB);
    headless::ReleaseKey(VK_SHIFT);
    // The release of Shift was queued after Key had emptied the queue; it is played here so that
    // the following keys count as unshifted.
    Pump();
    EXPECT_EQ(::GetFocus(), d.cancel.m_hWnd);

    // Arrows stay within the radio group, wrap, and check the button they reach.
    d.radioA.SetFocus();
    Key(dlg, VK_DOWN);
    EXPECT_EQ(::GetFocus(), d.radioB.m_hWnd);
    EXPECT_EQ(d.radioB.GetCheck(), BST_CHECKED);
    // The first press goes from b to c, the second past the end of the group back to a.
    Key(dlg, VK_DOWN);
    Key(dlg, VK_DOWN);
    EXPECT_EQ(::GetFocus(), d.radioA.m_hWnd);
    EXPECT_EQ(d.radioA.GetCheck(), BST_CHECKED);
    EXPECT_EQ(d.radioB.GetCheck(), BST_UNCHECKED);
    Key(dlg, VK_UP);
    EXPECT_EQ(::GetFocus(), d.radioC.m_hWnd);

    // Enter on a radio button clicks the default push button; on a push button, that button; Esc cancels.
    d.sink.commands.clear();
    // The focus is on radioC after the arrows, so this Enter goes to the default button.
    Key(dlg, VK_RETURN);
    d.cancel.SetFocus();
    Key(dlg, VK_RETURN);
    Key(dlg, VK_ESCAPE);
    // IDCANCEL comes twice: from Enter on the focused Cancel button and from Escape.
    EXPECT_EQ(d.sink.Ids(), (std::vector<int>{IDOK, IDCANCEL, IDCANCEL}));
    for (const auto& c : d.sink.commands)
        EXPECT_EQ(c.code, BN_CLICKED);
}

TEST_F(UiTest, EnterWithoutADefaultButtonSendsOkAndADisabledButtonIsNotClicked) {
    CommandSink sink;
    ASSERT_TRUE(sink.Make());
    CButton box, ok;
    ASSERT_TRUE(box.Create("box", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, CRect(0, 0, 40, 20), &sink, 5));
    box.SetFocus();
    // No control has the id IDOK yet; Enter still sends that command to the dialog.
    Key(sink.m_hWnd, VK_RETURN);
    EXPECT_EQ(sink.Ids(), (std::vector<int>{IDOK}));
    // Now a control with the id IDOK exists but is disabled, so Enter must send nothing and the
    // list keeps its one entry from before.
    ASSERT_TRUE(ok.Create("OK", WS_VISIBLE | WS_DISABLED, CRect(0, 30, 40, 50), &sink, IDOK));
    Key(sink.m_hWnd, VK_RETURN);
    EXPECT_EQ(sink.Ids(), (std::vector<int>{IDOK}));
}

namespace {

// A window that records the scroll messages of its children.
class ScrollSink : public CWnd {
  public:
    struct Scroll {
        UINT message;
        int code;
        int pos;
        HWND from;
    };
    std::vector<Scroll> scrolls;

  protected:
    // Records ahead of the base class and then passes the message on, so normal handling still
    // runs. The position is a signed 16-bit value in the high word; the cast to short keeps a
    // negative one negative.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            scrolls.push_back({message, LOWORD(wParam), static_cast<short>(HIWORD(wParam)),
                               reinterpret_cast<HWND>(lParam)});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST_F(UiTest, ScrollBarsKeepTheirPositionInsideTheRangeAndReportPagingAndDragging) {
    ScrollSink sink;
    ASSERT_TRUE(sink.CreateEx(0, nullptr, "sink", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_HORZ, CRect(0, 0, 200, 20), &sink, 4));
    // In field order: size, mask, minimum 0, maximum 99, page 20, position 95, and a track
    // position that the mask leaves out.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 95, 0};
    bar.SetScrollInfo(&info);
    // The highest position is maximum - page + 1, here 99 - 20 + 1 = 80, so 95 is pulled back.
    EXPECT_EQ(bar.GetScrollPos(), 80);  // the last page starts at 80
    SCROLLINFO back{};
    ASSERT_TRUE(bar.GetScrollInfo(&back));
    EXPECT_EQ(back.nMin, 0);
    EXPECT_EQ(back.nMax, 99);
    EXPECT_EQ(back.nPage, 20u);
    bar.SetScrollPos(0);
    EXPECT_EQ(bar.GetScrollPos(), 0);
    // The thumb is 40 pixels (20 of 100); a click after it pages down, a drag of it tracks.
    headless::Click(150, 10);
    Pump();
    // The sink records the page down but does not set a new position, so the thumb still covers 0
    // to 40 and a press at x = 10 takes hold of it.
    headless::PressButton(WM_LBUTTONDOWN, 10, 10);
    headless::MoveMouse(90, 10);
    headless::ReleaseButton(WM_LBUTTONUP, 90, 10);
    Pump();
    // Stops the test here if messages are missing, before the entries are read by index.
    ASSERT_GE(sink.scrolls.size(), 5u);
    EXPECT_EQ(sink.scrolls[0].code, SB_PAGEDOWN);
    EXPECT_EQ(sink.scrolls[0].from, bar.m_hWnd);
    EXPECT_EQ(sink.scrolls[1].code, SB_ENDSCROLL);
    EXPECT_EQ(sink.scrolls[2].code, SB_THUMBTRACK);
    EXPECT_EQ(sink.scrolls[2].pos, 40);  // 80 of 160 pixels of travel: half of 0..80
    EXPECT_EQ(sink.scrolls[3].code, SB_THUMBPOSITION);
    EXPECT_EQ(sink.scrolls[3].pos, 40);
    EXPECT_EQ(sink.scrolls.back().code, SB_ENDSCROLL);
    for (const auto& s : sink.scrolls)
        EXPECT_EQ(s.message, UINT(WM_HSCROLL));
    // Scroll information of a plain window is kept too.
    EXPECT_EQ(::SetScrollRange(sink.m_hWnd, SB_VERT, 0, 10, FALSE), TRUE);
    // Returns the former position, 0. The new one is limited to 10, the end of the range, because
    // no page size was set.
    EXPECT_EQ(::SetScrollPos(sink.m_hWnd, SB_VERT, 50, FALSE), 0);
    EXPECT_EQ(::GetScrollPos(sink.m_hWnd, SB_VERT), 10);
}

namespace {

class DrawnCombo : public CComboBox {
  public:
    std::vector<std::pair<int, UINT>> drawn;  // (item, state)
    int measured = 0;
    // Only notes what was asked for and paints nothing; the tests look at the calls and not at
    // pixels.
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        drawn.emplace_back(static_cast<int>(item->itemID), item->itemState);
    }
    // Counts the requests and answers with a fixed height that GetItemHeight must then report.
    void MeasureItem(LPMEASUREITEMSTRUCT item) override {
        ++measured;
        item->itemHeight = 20;
    }
};

}  // namespace

TEST_F(UiTest, AComboBoxDropsItsListAndReportsTheChoice) {
    CommandSink sink;
    ASSERT_TRUE(sink.Make());
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 160, 30), &sink, 6));
    for (const char* text : {"Day", "Month", "Year"})
        combo.AddString(text);
    combo.SetItemData(1, 42);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetItemData(1), 42u);
    EXPECT_EQ(combo.GetLBText(2), "Year");
    // The search ignores case, so "month" finds "Month"; -1 starts it at the first item.
    EXPECT_EQ(combo.FindStringExact(-1, "month"), 1);
    // Adding strings selects nothing by itself.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.SetCurSel(0);

    headless::Click(50, 20);
    Pump();
    ASSERT_TRUE(combo.GetDroppedState());
    COMBOBOXINFO info{};
    // GetComboBoxInfo requires the size to be filled in before the call.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(combo.m_hWnd, &info));
    RECT list;
    ::GetWindowRect(info.hwndList, &list);
    EXPECT_EQ(list.top, 30);  // just below the combo box
    EXPECT_TRUE(::IsWindowVisible(info.hwndList));
    const int itemHeight = combo.GetItemHeight(0);
    // The list starts at y = 30: one pixel of border, two whole items, then three pixels into the
    // third, which is index 2.
    headless::MoveMouse(50, 30 + 1 + 2 * itemHeight + 3);
    headless::Click(50, 30 + 1 + 2 * itemHeight + 3);
    Pump();
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_FALSE(::IsWindowVisible(info.hwndList));
    EXPECT_EQ(combo.GetCurSel(), 2);
    std::vector<int> codes;
    for (const auto& c : sink.commands)
        codes.push_back(c.code);
    // The earlier SetCurSel(0) left no notification: a selection set by the program is not
    // reported, one made by the user is.
    EXPECT_EQ(codes,
              (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP}));

    // A press outside the dropped list closes it without a choice; arrows change the selection.
    sink.commands.clear();
    // Lets time pass so that the next press stands apart from the earlier clicks and is not taken
    // for part of a double click.
    clock->Advance(1000);
    headless::Click(50, 20);
    Pump();
    // Outside the combo box and its list but still inside the 400 x 300 parent.
    headless::Click(300, 250);
    Pump();
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetCurSel(), 2);
    headless::PressKey(VK_UP);
    Pump();
    EXPECT_EQ(combo.GetCurSel(), 1);
    codes.clear();
    for (const auto& c : sink.commands)
        codes.push_back(c.code);
    // The focus never left, so CBN_SETFOCUS does not come again. Closing without a choice sends no
    // CBN_SELCHANGE; the last code belongs to the arrow key, from item 2 to 1.
    EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(UiTest, AnOwnerDrawnComboBoxHasItsItemsMeasuredAndDrawnByTheControl) {
    CommandSink sink;
    ASSERT_TRUE(sink.Make());
    DrawnCombo combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(10, 10, 160, 30), &sink, 6));
    // Both requests come during Create, before there are items: with CBS_OWNERDRAWFIXED one height
    // serves the whole list.
    EXPECT_EQ(combo.measured, 2);  // the selection field and the list items
    EXPECT_EQ(combo.GetItemHeight(0), 20);
    combo.AddString("a");
    combo.AddString("b");
    combo.SetCurSel(1);
    headless::PaintPending();
    ASSERT_FALSE(combo.drawn.empty());
    // ODS_COMBOBOXEDIT tells the selection field from a list row; both show item 1 through the
    // same DrawItem.
    EXPECT_EQ(combo.drawn.back().first, 1);
    EXPECT_TRUE(combo.drawn.back().second & ODS_COMBOBOXEDIT);
    combo.drawn.clear();
    combo.ShowDropDown(TRUE);
    headless::PaintPending();
    // Only the two rows of the list are painted; the selection field is not drawn again.
    ASSERT_EQ(combo.drawn.size(), 2u);
    EXPECT_EQ(combo.drawn[1].first, 1);
    EXPECT_TRUE(combo.drawn[1].second & ODS_SELECTED);  // the current item is highlighted in the list
    combo.ShowDropDown(FALSE);
}
