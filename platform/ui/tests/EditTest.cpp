// The edit control: UTF-8 typing (also as the display sends it), caret and selection keys, the limit, the
// clipboard, style rules, the mouse, colours from the parent, and several lines; and the static control.
#include <string>
#include <vector>

#include "platform/ui/AfxControls.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

// A top-level window that records its children's notifications and colours edits as asked.
class EditHost : public CWnd {
  public:
    // Filled from WM_COMMAND, whose wParam carries the control id in the low word and the code in
    // the high word.
    std::vector<std::pair<int, int>> notes;  // (id, code)
    CBrush red{RGB(255, 0, 0)};
    CBrush blue{RGB(0, 0, 255)};
    bool colour = false;
    // Recorded whether or not colour is set, so a test can see which message a control asked with.
    std::vector<UINT> colourMessages;

    BOOL Make() {
        return CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr);
    }
    int Count(int code) const {
        int n = 0;
        for (const auto& [id, c] : notes)
            n += c == code;
        return n;
    }

  protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    // While colour is false the message goes on to the default handling. When it is true, edits
    // get a red brush and statics a blue one, so the background shows which of the two messages
    // was sent.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
            colourMessages.push_back(message);
            if (colour) {
                ::SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 255, 0));
                // The control paints with this brush after the call returns, so it must outlive
                // it; the host's members own both brushes.
                return reinterpret_cast<LRESULT>(
                    static_cast<HBRUSH>(message == WM_CTLCOLOREDIT ? red : blue));
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Holds one host window at the screen's origin and one edit in it, at 10,10 with a size of 300 by
// 50. Screen points in the tests are therefore client points of the edit plus 10.
class EditTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(host.Make());
    }
    void TearDown() override {
        edit.DestroyWindow();
        host.DestroyWindow();
        UiTest::TearDown();
    }
    // Setting the text and the focus can send notifications of their own, so the notes are cleared
    // last and a test counts just what its own input causes. The edit must not have a window yet:
    // a test that calls this twice destroys the first one in between.
    void MakeEdit(DWORD style, const char* text = "") {
        ASSERT_TRUE(edit.Create(WS_VISIBLE | style, CRect(10, 10, 310, 60), &host, 5));
        if (*text) edit.SetWindowText(text);
        edit.SetFocus();
        Pump();
        host.notes.clear();
    }
    // Offsets count bytes of UTF-8, not characters.
    std::pair<int, int> Sel() const {
        int a = 0, b = 0;
        edit.GetSel(a, b);
        return {a, b};
    }
    static void Key(UINT vk) {
        headless::PressKey(vk);
        headless::ReleaseKey(vk);
        Pump();
    }
    // The modifier stays down while Key pumps, so the control still finds it held when it handles
    // the key.
    static void Chord(UINT modifier, UINT vk) {
        headless::PressKey(modifier);
        Key(vk);
        headless::ReleaseKey(modifier);
        Pump();
    }
    // The x of the text position within the edit's client area.
    int XOf(const std::string& before) const {
        HDC dc = ::GetDC(edit.m_hWnd);
        SIZE size{};
        ::GetTextExtentPoint32A(dc, before.c_str(), static_cast<int>(before.size()), &size);
        ::ReleaseDC(edit.m_hWnd, dc);
        // The text starts 2 pixels in from the left edge of the client area.
        return 2 + size.cx;
    }

    EditHost host;
    CEdit edit;
};

}  // namespace

TEST_F(EditTest, TypedUtf8TextArrivesWithUpdateAndChangeForEachCharacter) {
    MakeEdit(ES_AUTOHSCROLL);
    headless::TypeText("h\xC3\xA9llo \xE2\x82\xAC");  // "héllo €"
    Pump();
    EXPECT_EQ(edit.GetWindowText(), "h\xC3\xA9llo \xE2\x82\xAC");
    // Seven characters but ten bytes: é takes two and the euro sign three. Notifications go by
    // character, while the caret below stands at byte 10.
    EXPECT_EQ(host.Count(EN_UPDATE), 7);
    EXPECT_EQ(host.Count(EN_CHANGE), 7);
    EXPECT_EQ(Sel(), std::make_pair(10, 10));
    EXPECT_TRUE(edit.GetModify());
    // The display's own characters (any layout) go in once, without a second one from TranslateMessage.
    headless::PressKeyWithChar('A', 0xE4);  // ä
    headless::ReleaseKey('A');
    Pump();
    EXPECT_EQ(edit.GetWindowText(), "h\xC3\xA9llo \xE2\x82\xAC\xC3\xA4");
    // Keys typed on the headless keyboard go through TranslateMessage.
    Key('B');
    Key(VK_SPACE);
    // The letter is lower case because Shift is not held. The literal is split because a hex
    // escape would swallow a following b as one more digit.
    EXPECT_EQ(edit.GetWindowText(),
              "h\xC3\xA9llo \xE2\x82\xAC\xC3\xA4"
              "b ");
}

TEST_F(EditTest, CaretAndSelectionKeysStepOverWholeCharacters) {
    MakeEdit(0, "a\xC3\xA9z word");  // "aéz word": é is two bytes
    Key(VK_END);
    // Seven characters after the first, plus é at two bytes, would mislead; in bytes the text runs
    // from 0 to 9, with é at 1 and 2.
    EXPECT_EQ(Sel(), std::make_pair(9, 9));
    Key(VK_HOME);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(Sel(), std::make_pair(3, 3));  // past é, never inside it
    headless::PressKey(VK_SHIFT);
    Key(VK_LEFT);
    headless::ReleaseKey(VK_SHIFT);
    // The caret moved left from 3 to 1, yet the selection is reported with its lower end first.
    EXPECT_EQ(Sel(), std::make_pair(1, 3));
    Key(VK_DELETE);
    EXPECT_EQ(edit.GetWindowText(), "az word");
    // Deleting é left the caret at 1 with nothing selected, so Backspace takes the a before it.
    Key(VK_BACK);
    EXPECT_EQ(edit.GetWindowText(), "z word");
    Chord(VK_CONTROL, VK_RIGHT);
    // From the start of "z word" a word step lands on the w, at offset 2.
    EXPECT_EQ(Sel(), std::make_pair(2, 2));
    Chord(VK_CONTROL, 'A');  // selects all; the Ctrl+A character types nothing
    EXPECT_EQ(Sel(), std::make_pair(0, 6));
    EXPECT_EQ(edit.GetWindowText(), "z word");
    edit.SetSel(2, 100);  // past the end: the end
    EXPECT_EQ(Sel(), std::make_pair(2, 6));
    edit.ReplaceSel("\xE2\x82\xAC");
    EXPECT_EQ(edit.GetWindowText(), "z \xE2\x82\xAC");
    // The text is now z, a space and the euro sign in bytes 2 to 4, so both ends fall inside one
    // character and the selection collapses to 2.
    edit.SetSel(3, 4);  // inside the euro sign: back to its start
    EXPECT_EQ(Sel(), std::make_pair(2, 2));
}

TEST_F(EditTest, TheLimitCutsTypingAndPastingAtACharacterBoundary) {
    MakeEdit(0);
    edit.SetLimitText(4);
    EXPECT_EQ(edit.GetLimitText(), 4u);
    headless::TypeText("abcdef");
    Pump();
    EXPECT_EQ(edit.GetWindowText(), "abcd");
    // Two characters were over the limit; the test asks for at least one notice, not an exact
    // number.
    EXPECT_GE(host.Count(EN_MAXTEXT), 1);
    // Selecting the whole text lets the paste replace it, so all 4 bytes of the limit are free
    // again.
    edit.SetSel(0, -1);
    platform::ui::SetClipboardText("x\xC3\xA9\xC3\xA9");  // 5 bytes, the limit falls inside the second é
    edit.Paste();
    // x and the first é take 3 bytes. The fourth would be half of the second é, so the cut goes
    // back to 3.
    EXPECT_EQ(edit.GetWindowText(), "x\xC3\xA9");
}

TEST_F(EditTest, CutCopyAndPasteUseTheClipboardButAPasswordNeverLeaves) {
    MakeEdit(0, "one two");
    edit.SetSel(4, 7);
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(platform::ui::GetClipboardText(), "two");
    edit.SetSel(0, 0);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(edit.GetWindowText(), "twoone two");
    edit.SetSel(0, 3);
    Chord(VK_CONTROL, 'X');
    EXPECT_EQ(edit.GetWindowText(), "one two");
    EXPECT_EQ(platform::ui::GetClipboardText(), "two");
    // The same CEdit object is given a new window next, so the old one has to go first.
    edit.DestroyWindow();

    MakeEdit(ES_PASSWORD, "secret");
    edit.SetSel(0, -1);
    edit.Copy();
    edit.Cut();
    // Still the text from the cut above: neither call on the password field changed the clipboard,
    // and the cut did not remove the text either.
    EXPECT_EQ(platform::ui::GetClipboardText(), "two");
    EXPECT_EQ(edit.GetWindowText(), "secret");
}

TEST_F(EditTest, StyleRulesFilterWhatIsTyped) {
    struct Case {
        DWORD style;
        const char* typed;
        const char* text;
        int beeps;
    };
    const std::vector<Case> cases = {
        {ES_NUMBER, "1a2", "12", 1},
        {ES_UPPERCASE, "aBc", "ABC", 0},
        {ES_LOWERCASE, "aBc", "abc", 0},
        {ES_READONLY, "abc", "", 0},
        {0, "a\rb", "ab", 0},  // Enter types nothing in a single line
    };
    for (const Case& c : cases) {
        MakeEdit(c.style);
        // The beep count runs on through the whole process, so each case compares the difference.
        const int before = platform::ui::BeepCount();
        headless::TypeText(c.typed);
        Pump();
        EXPECT_EQ(edit.GetWindowText(), c.text) << c.typed;
        // A digit field beeps for the refused letter, while a read-only field drops its input
        // silently.
        EXPECT_EQ(platform::ui::BeepCount() - before, c.beeps) << c.typed;
        edit.DestroyWindow();
    }
}

TEST_F(EditTest, ClicksPlaceTheCaretAndDragsSelect) {
    MakeEdit(0, "abcdefgh");
    const int y = 10 + 5;
    // One pixel past the end of "abc" is nearer to the front of d than to its far side, so the
    // caret goes to offset 3.
    headless::Click(10 + XOf("abc") + 1, y);
    Pump();
    EXPECT_EQ(Sel(), std::make_pair(3, 3));
    headless::PressButton(WM_LBUTTONDOWN, 10 + XOf("a"), y);
    headless::MoveMouse(10 + XOf("abcdef"), y);
    // The release is at the point of the last move, so the selection runs from the press after a
    // to the position after f, offsets 1 to 6.
    headless::ReleaseButton(WM_LBUTTONUP, 10 + XOf("abcdef"), y);
    Pump();
    EXPECT_EQ(Sel(), std::make_pair(1, 6));
    // Far right of the text: the end.
    clock->Advance(1000);
    headless::Click(10 + 290, y);
    Pump();
    EXPECT_EQ(Sel(), std::make_pair(8, 8));
}

TEST_F(EditTest, TheParentColoursTheFieldAndStaticColoursWhenReadOnly) {
    host.colour = true;
    MakeEdit(0, "text");
    headless::PaintPending();
    // The point 290,40 lies well right of and below the short text, so it shows the parent's brush
    // and not a letter.
    EXPECT_EQ(headless::CaptureWindow(edit.m_hWnd).At(290, 40), 0xFF0000u);
    EXPECT_EQ(host.colourMessages.back(), UINT(WM_CTLCOLOREDIT));
    // A read-only edit asks its parent for colours as a static does, so the host hands out blue
    // instead of red.
    edit.SetReadOnly(TRUE);
    headless::PaintPending();
    EXPECT_EQ(headless::CaptureWindow(edit.m_hWnd).At(290, 40), 0x0000FFu);
    EXPECT_EQ(host.colourMessages.back(), UINT(WM_CTLCOLORSTATIC));
}

TEST_F(EditTest, AMultiLineFieldTakesEnterAndMovesBetweenLines) {
    MakeEdit(ES_MULTILINE | ES_WANTRETURN);
    headless::TypeText("ab");
    Key(VK_RETURN);
    headless::TypeText("cd");
    Pump();
    // Enter stores two bytes, CR and LF, so the second line begins at offset 4 and the text ends
    // at 6.
    EXPECT_EQ(edit.GetWindowText(), "ab\r\ncd");
    EXPECT_EQ(edit.SendMessage(EM_GETLINECOUNT), 2);
    Key(VK_UP);
    // Up keeps the column: the caret stood at column 2 of the second line and goes to column 2 of
    // the first, which is offset 2. Down takes it back to 6.
    EXPECT_EQ(Sel(), std::make_pair(2, 2));
    Key(VK_DOWN);
    EXPECT_EQ(Sel(), std::make_pair(6, 6));
    Key(VK_HOME);
    Key(VK_BACK);  // the line break goes as one
    EXPECT_EQ(edit.GetWindowText(), "abcd");
    // A field that wants Enter gets it even inside dialog navigation.
    MSG msg{edit.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // The dialog code query carries the pending message in lParam, so the field can claim this one
    // key.
    EXPECT_TRUE(edit.SendMessage(WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&msg)) &
                DLGC_WANTMESSAGE);
}

namespace {

// Counts how often the owner-draw request sent to the parent comes back to the control itself.
class DrawnStatic : public CStatic {
  public:
    int draws = 0;
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        ++draws;
        EXPECT_EQ(item->CtlType, UINT(ODT_STATIC));
    }
};

}  // namespace

TEST_F(EditTest, StaticsNotifyClicksWhenAskedAndOwnerDrawnOnesAreDrawnByTheControl) {
    CStatic plain, notifying;
    DrawnStatic drawn;
    ASSERT_TRUE(plain.Create("plain", WS_VISIBLE, CRect(10, 100, 100, 120), &host, 7));
    ASSERT_TRUE(notifying.Create("link", WS_VISIBLE | SS_NOTIFY, CRect(10, 130, 100, 150), &host, 8));
    ASSERT_TRUE(drawn.Create("", WS_VISIBLE | SS_OWNERDRAW, CRect(10, 160, 100, 180), &host, 9));
    headless::PaintPending();
    EXPECT_GE(drawn.draws, 1);
    host.notes.clear();
    headless::Click(20, 110);
    Pump();
    // A second goes by before the next click. The two clicks that follow share one clock time, so
    // they form a double click.
    clock->Advance(1000);
    headless::Click(20, 140);
    headless::Click(20, 140);
    Pump();
    // The click on the plain static, id 7, leaves no note because it lacks SS_NOTIFY. On the other
    // one the second click arrives as STN_DBLCLK, not as another STN_CLICKED.
    EXPECT_EQ(host.notes, (std::vector<std::pair<int, int>>{{8, STN_CLICKED}, {8, STN_DBLCLK}}));
    host.colour = true;
    plain.Invalidate();
    headless::PaintPending();
    // Near the right edge of the 90 wide static, past its text, so the host's brush for statics
    // shows.
    EXPECT_EQ(headless::CaptureWindow(plain.m_hWnd).At(85, 15), 0x0000FFu);
}
