/*
 * Measures, creates and paints a small topmost popup, and takes it down on input or on certain
 * messages to its parent. Show fills one shared state, sizes the popup from it, then hooks the
 * parent's window procedure and adds an input observer; Hide undoes these steps and tells the
 * control. The window procedures and the observer are plain callbacks without an object, so they
 * read that same state. Painting repeats the measuring with the same fonts, so both must keep the
 * same spacing.
 */
#include "shell/popups/BalloonMsg.h"

#include <algorithm>
#include <string>

#include "platform/base/Registry.h"
#include "platform/ui/WinGdi.h"
#include "shell/popups/PreDispatch.h"
#include "shell/skin/SkinFonts.h"

#ifndef WM_MENUCOMMAND
#define WM_MENUCOMMAND 0x0126
#endif
#ifndef VK_F24
#define VK_F24 0x87
#endif

namespace {

constexpr const char* kTipClass = "XBalloonMsg";
constexpr COLORREF kTipBack = RGB(255, 255, 225);
constexpr COLORREF kTipFrame = RGB(118, 118, 118);
constexpr COLORREF kTipText = RGB(0, 0, 0);
constexpr int kPadding = 8;
constexpr int kIconSize = 12;

struct BalloonState {
    HWND control = nullptr;
    HWND parent = nullptr;
    HINSTANCE instance = nullptr;
    int icon = 0;
    std::string text;
    std::string title;
    WNDPROC parentProcedure = nullptr;
    HWND tip = nullptr;
    int observer = 0;
    bool shown = false;
    bool balloonStyle = true;
};

BalloonState& State() {
    static BalloonState state;
    return state;
}

// Reads the per-user setting and treats a missing key, a missing value or a value of another type
// as enabled; a stored DWORD 0 turns balloons off.
bool BalloonTipsEnabled() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                      0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return true;
    DWORD value = 1, type = 0, size = sizeof value;
    const LONG read =
        RegQueryValueExA(key, "EnableBalloonTips", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return read != ERROR_SUCCESS || type != REG_DWORD || value != 0;
}

COLORREF IconColour(int icon) {
    switch (icon) {
        case kBalloonIconInfo:
            return RGB(38, 110, 200);
        case kBalloonIconWarning:
            return RGB(230, 160, 20);
        case kBalloonIconError:
            return RGB(200, 40, 40);
        // An unknown icon number gets the background colour: its square is invisible, yet the
        // layout still reserves room for it.
        default:
            return kTipBack;
    }
}

// The caller owns the font and deletes it after use.
HFONT MakeFont(bool bold) {
    const LOGFONTA font = VerdanaFont(-12, bold ? FW_BOLD : FW_NORMAL);
    return CreateFontIndirectA(&font);
}

// The text's size in the font, one line per line break.
SIZE Measure(HDC dc, HFONT font, const std::string& text) {
    if (text.empty()) return {0, 0};
    const HGDIOBJ previous = SelectObject(dc, font);
    // Without word wrapping the large box does not break lines; DT_CALCRECT shrinks it to the
    // text, so a long line makes a wide tip.
    RECT box{0, 0, 32000, 10000};
    DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, previous);
    return {box.right - box.left, box.bottom - box.top};
}

struct TipLayout {
    SIZE title{};
    SIZE text{};
    int width = 0;
    int height = 0;
};

// With an icon, a 60 x 14 title and a 100 x 28 text, the title row is 60 + 16 = 76 wide. The width
// is then 100 + 16 = 116 and the height 28 + 16 + 18 = 62. Without title and icon the row and its
// gap of 4 vanish.
TipLayout LayOut(HDC dc, HFONT titleFont, HFONT textFont) {
    const BalloonState& s = State();
    TipLayout layout;
    layout.title = Measure(dc, titleFont, s.title);
    layout.text = Measure(dc, textFont, s.text);
    const int titleWidth = layout.title.cx + (s.icon ? kIconSize + 4 : 0);
    const int titleHeight = std::max<int>(layout.title.cy, s.icon ? kIconSize : 0);
    layout.width = std::max<int>(titleWidth, layout.text.cx) + 2 * kPadding;
    layout.height = layout.text.cy + 2 * kPadding + (titleHeight ? titleHeight + 4 : 0);
    return layout;
}

void PaintTip(HWND tip) {
    const BalloonState& s = State();
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(tip, &paint);
    RECT client;
    GetClientRect(tip, &client);
    HBRUSH back = CreateSolidBrush(kTipBack);
    FillRect(dc, &client, back);
    DeleteObject(back);
    HBRUSH frame = CreateSolidBrush(kTipFrame);
    FrameRect(dc, &client, frame);
    DeleteObject(frame);
    HFONT titleFont = MakeFont(true);
    HFONT textFont = MakeFont(false);
    const TipLayout layout = LayOut(dc, titleFont, textFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTipText);
    int y = kPadding;
    int x = kPadding;
    if (s.icon) {
        HBRUSH mark = CreateSolidBrush(IconColour(s.icon));
        const RECT icon{x, y, x + kIconSize, y + kIconSize};
        FillRect(dc, &icon, mark);
        DeleteObject(mark);
        x += kIconSize + 4;
    }
    const HGDIOBJ previous = SelectObject(dc, titleFont);
    if (!s.title.empty()) {
        RECT box{x, y, client.right - kPadding, y + layout.title.cy};
        DrawTextA(dc, s.title.c_str(), -1, &box, DT_NOPREFIX | DT_SINGLELINE);
    }
    // The step down to the text must equal the title row height plus gap that LayOut added, or the
    // text would be cut off at the bottom.
    if (!s.title.empty() || s.icon) y += std::max<int>(layout.title.cy, s.icon ? kIconSize : 0) + 4;
    SelectObject(dc, textFont);
    RECT box{kPadding, y, client.right - kPadding, client.bottom - kPadding};
    DrawTextA(dc, s.text.c_str(), -1, &box, DT_NOPREFIX);
    // The old font goes back first, because a font still selected into a device context must not
    // be deleted.
    SelectObject(dc, previous);
    DeleteObject(titleFont);
    DeleteObject(textFont);
    EndPaint(tip, &paint);
}

LRESULT CALLBACK TipProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            PaintTip(hwnd);
            return 0;
        // Erasing is reported as done since PaintTip fills the whole client area itself; this
        // avoids flicker.
        case WM_ERASEBKGND:
            return 1;
        // A click on the tip must not activate it, or the focus would leave the window the user is
        // typing in.
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Navigation, confirm, cancel and function keys: ObserveInput swallows them after closing the tip,
// so Escape closes the balloon and not the dialog behind it as well.
bool ClosesByKey(UINT key) {
    return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT || key == VK_RIGHT ||
           key == VK_UP || key == VK_DOWN || (key >= VK_F1 && key <= VK_F24);
}

bool IsModifier(UINT key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LSHIFT || key == VK_RSHIFT ||
           key == VK_LCONTROL || key == VK_RCONTROL || key == 0xA4 /* VK_LMENU */ ||
           key == 0xA5 /* VK_RMENU */;
}

// Stands in for the thread's keyboard and mouse hooks.
bool ObserveInput(const MSG& msg) {
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            const UINT key = static_cast<UINT>(msg.wParam);
            // A modifier alone leaves the balloon up: for Shift+A, Shift passes through and the A
            // closes it.
            if (IsModifier(key)) return false;
            CBalloonMsg::Hide();
            return ClosesByKey(key);  // these keys are the balloon's; every other one reaches its window
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            CBalloonMsg::Hide();
            return false;
        default:
            return false;
    }
}

bool ClosesByParentMessage(UINT message) {
    return message == WM_ACTIVATE || message == WM_KILLFOCUS || message == WM_MOUSEACTIVATE ||
           message == WM_SYSCOMMAND || message == WM_HSCROLL || message == WM_VSCROLL ||
           message == WM_MENUCOMMAND || message == WM_ENTERMENULOOP;
}

// Replaces the parent's procedure while a tip is up: it closes the tip on the listed messages,
// then passes the message on, so the parent still handles it.
LRESULT CALLBACK ParentProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BalloonState& s = State();
    // Copied before Hide, which clears the stored procedure; otherwise the message that closes the
    // balloon would never reach the parent.
    const WNDPROC previous = s.parentProcedure;
    if (ClosesByParentMessage(message) && s.shown && s.tip && IsWindow(s.tip)) CBalloonMsg::Hide();
    if (!previous || !IsWindow(hwnd)) return 0;
    return CallWindowProcA(previous, hwnd, message, wParam, lParam);
}

bool RegisterTipClass(HINSTANCE instance) {
    WNDCLASSA existing;
    // The class stays registered after the first balloon, so later calls find it here.
    if (GetClassInfoA(instance, kTipClass, &existing)) return true;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TipProcedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kTipClass;
    return RegisterClassA(&wc) != 0;
}

// Returns screen coordinates; for a control that is no longer a window the rectangle stays zero
// and so does the point.
POINT AnchorPoint(HWND control, bool balloonStyle) {
    RECT r{};
    if (IsWindow(control)) GetWindowRect(control, &r);
    if (balloonStyle) return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    return {r.left, r.bottom};
}

}  // namespace

void CBalloonMsg::Show(HINSTANCE instance, const char* text, const char* title, HWND control, HWND parent,
                       int icon) {
    if (!text || !control || !parent || !IsWindow(control) || !IsWindow(parent)) return;
    // Must run before the state is overwritten: Hide needs the old parent to restore its procedure
    // and the old control to notify it.
    Hide();
    BalloonState& s = State();
    s.control = control;
    s.parent = parent;
    s.instance = instance;
    s.icon = icon;
    // Text and title are copied, cut at their byte limits, so the caller's buffers may go away
    // after the call.
    s.text.assign(text, std::min<std::size_t>(std::char_traits<char>::length(text), kMaxText));
    s.title =
        title ? std::string(title, std::min<std::size_t>(std::char_traits<char>::length(title), kMaxTitle))
              : std::string();
    s.shown = false;
    if (s.text.empty()) return;
    if (!RegisterTipClass(instance)) return;
    s.balloonStyle = BalloonTipsEnabled();

    // The tip has no window yet, so the screen's device context serves for measuring.
    HDC screen = GetDC(nullptr);
    HFONT titleFont = MakeFont(true);
    HFONT textFont = MakeFont(false);
    const TipLayout layout = LayOut(screen, titleFont, textFont);
    DeleteObject(titleFont);
    DeleteObject(textFont);
    ReleaseDC(nullptr, screen);
    const POINT anchor = AnchorPoint(control, s.balloonStyle);
    // A control spanning 100 to 300 has its centre at 200; a tip 116 wide then starts at 200 - 58
    // = 142.
    const int x = s.balloonStyle ? anchor.x - layout.width / 2 : anchor.x;
    // The tip is a popup owned by the parent, so Windows destroys it together with the parent. Its
    // paint code reads the state, which is therefore complete by now.
    s.tip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kTipClass, "", WS_POPUP | WS_VISIBLE, x,
                            anchor.y, layout.width, layout.height, parent, nullptr, instance, nullptr);
    if (!s.tip) return;
    // Hooked only after the tip exists, so a failed creation leaves the parent untouched. The
    // returned procedure is what ParentProcedure forwards to and Hide puts back.
    s.parentProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentProcedure)));
    s.observer = AddPreDispatchObserver(ObserveInput);
    // Set last: until then ParentProcedure ignores closing messages, so those caused by the set-up
    // do not close the new tip.
    s.shown = true;
}

// Can be called with no balloon up: each part is undone only if its field is set, and the control
// is then not notified.
void CBalloonMsg::Hide() {
    BalloonState& s = State();
    if (s.parentProcedure && IsWindow(s.parent))
        SetWindowLongPtrA(s.parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.parentProcedure));
    s.parentProcedure = nullptr;
    if (s.observer) {
        RemovePreDispatchObserver(s.observer);
        s.observer = 0;
    }
    if (s.tip) {
        const HWND tip = s.tip;
        // Cleared before the window is destroyed, so a nested Hide triggered by the destruction
        // finds nothing left to do.
        s.tip = nullptr;
        // The tip may already be gone along with its owner.
        if (IsWindow(tip)) DestroyWindow(tip);
        // Posted, not sent, so the control reacts after Hide has finished; a Show that replaces a
        // balloon causes this message too.
        if (IsWindow(s.control)) PostMessageA(s.control, WM_BALLOON_CLOSED, 0, 0);
    }
}

bool CBalloonMsg::IsShown() {
    // Hide leaves the flag set, so the tip handle is what tells that the balloon is gone.
    return State().shown && State().tip != nullptr;
}

HWND CBalloonMsg::TipWindow() {
    return State().tip;
}
