// The "Button" window class: push buttons, check boxes, radio buttons and owner-drawn buttons.

#include "platform/ui/AfxControls.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Trackbar.h"  // trackbar
#include "platform/ui/detail/ControlSupport.h"

using platform::ui::detail::NotifyParent;
using platform::ui::detail::SendDrawItem;

namespace {

// Runs the "Button" window class and holds helpers that the other control classes share.
// ButtonProc keeps the check, pushed and focus bits in the window's extra bytes, and SetStateBits
// changes them and repaints. Mouse, space bar and BM_CLICK input all end in Clicked, which updates
// automatic checks and then reports to the parent through NotifyParent. Painting either asks the
// parent to draw, through SendDrawItem, or draws a plain face. CreateControl registers the classes
// before it creates a window, because window creation needs the class to exist.
constexpr const char* kButtonClass = "Button";
// Window extra bytes: the BST_* state, then the font.
constexpr int kStateIndex = 0;
// Byte offset, not a slot number: the font lies directly behind the state value. The class must
// therefore be registered with room for two LONG_PTR values.
constexpr int kFontIndex = sizeof(LONG_PTR);

// The type is a number in the low style bits, not a set of flags, so callers compare with ==.
// BS_CHECKBOX is 2 and BS_AUTOCHECKBOX is 3, so a bit test would mix them up.
UINT TypeOf(HWND hwnd) {
    return static_cast<UINT>(GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_TYPEMASK);
}

bool IsCheckBox(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(UINT type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

UINT StateOf(HWND hwnd) {
    return static_cast<UINT>(GetWindowLongPtrA(hwnd, kStateIndex));
}
// Replaces only the bits inside mask. With focus and check set (8 | 1 = 9), mask 3 and bits 0
// leave 8. An unchanged value returns early, so repeated mouse moves or key repeats cause no
// repaint.
void SetStateBits(HWND hwnd, UINT mask, UINT bits, bool repaint = true) {
    const UINT old = StateOf(hwnd);
    const UINT next = (old & ~mask) | (bits & mask);
    if (next == old) return;
    SetWindowLongPtrA(hwnd, kStateIndex, static_cast<LONG_PTR>(next));
    if (repaint) InvalidateRect(hwnd, nullptr, FALSE);
}

// The other auto radio buttons of the group lose their check.
void UncheckGroup(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    // GetNextDlgGroupItem wraps round within the group, so the walk ends when it comes back to the
    // starting button or finds nothing.
    for (HWND other = GetNextDlgGroupItem(parent, hwnd, FALSE); other && other != hwnd;
         other = GetNextDlgGroupItem(parent, other, FALSE)) {
        // Going through BM_SETCHECK rather than the state bits also takes WS_TABSTOP off the
        // button that loses its check.
        if (TypeOf(other) == BS_AUTORADIOBUTTON) SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// A click completed by mouse or keyboard: auto buttons change their check, then the parent hears of it.
void Clicked(HWND hwnd) {
    const UINT type = TypeOf(hwnd);
    // The low two bits hold the check: 0 unchecked, 1 checked, 2 indeterminate.
    const UINT check = StateOf(hwnd) & 3;
    if (type == BS_AUTOCHECKBOX) SendMessageA(hwnd, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0);
    // Cycles 0 to 1 to 2 and back to 0: from indeterminate, (2 + 1) % 3 gives unchecked.
    if (type == BS_AUTO3STATE) SendMessageA(hwnd, BM_SETCHECK, (check + 1) % 3, 0);
    if (type == BS_AUTORADIOBUTTON) {
        SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroup(hwnd);
    }
    // Sent last, so a handler that reads the check already sees the new value.
    NotifyParent(hwnd, BN_CLICKED);
}

// Translates the stored BST_* bits into the ODS_* flags owner-draw code expects; SendDrawItem adds
// ODS_DISABLED itself.
void PaintOwnerDrawn(HWND hwnd, HDC dc, const RECT& client) {
    const UINT state = StateOf(hwnd);
    UINT itemState = 0;
    if (state & BST_PUSHED) itemState |= ODS_SELECTED;
    if (state & BST_FOCUS) itemState |= ODS_FOCUS;
    SendDrawItem(hwnd, ODT_BUTTON, itemState, dc, client);
}

// The plain faces: a raised box with centred text, or a small box / circle mark before the text.
void PaintStandard(HWND hwnd, HDC dc, const RECT& client) {
    const UINT type = TypeOf(hwnd);
    const UINT state = StateOf(hwnd);
    HWND parent = GetParent(hwnd);
    // The parent may supply the background brush. A top-level button asks itself, and a null
    // answer falls back to the button face colour.
    auto brush =
        reinterpret_cast<HBRUSH>(SendMessageA(parent ? parent : hwnd, WM_CTLCOLORBTN,
                                              reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    if (auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(hwnd, kFontIndex))) SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // Set after the parent was asked, so a text colour the parent chose in its WM_CTLCOLORBTN
    // handler is replaced here.
    SetTextColor(dc, IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    char text[512];
    GetWindowTextA(hwnd, text, sizeof(text));
    RECT textRect = client;
    if (IsCheckBox(type) || IsRadio(type)) {
        const int box = 13;
        // Centres the 13-pixel box vertically: a client area from 0 to 20 gives top 3 and a mark
        // from 3 to 16.
        const int top = (client.top + client.bottom - box) / 2;
        RECT mark{client.left, top, client.left + box, top + box};
        FillRect(dc, &mark, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &mark, GetSysColorBrush(COLOR_BTNSHADOW));
        if (state & 3) {
            RECT dot = mark;
            // Three pixels off each side leave a 7-pixel square inside the 13-pixel box; the
            // indeterminate state shows it in grey.
            InflateRect(&dot, -3, -3);
            FillRect(dc, &dot, GetSysColorBrush((state & 3) == BST_CHECKED ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        }
        textRect.left = mark.right + 4;
        DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    } else if (type != BS_GROUPBOX) {
        FrameRect(dc, &client, GetSysColorBrush(state & BST_PUSHED ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
        // Moving the text one pixel right and down makes the button look pressed in.
        if (state & BST_PUSHED) OffsetRect(&textRect, 1, 1);
        DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    } else {
        FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
        DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_TOP | DT_LEFT);
    }
    if (state & BST_FOCUS) {
        RECT focus = client;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

// Tells the dialog manager how to treat the button. The default and non-default push button codes
// let it move the default mark between buttons, and a group box answers as static because it takes
// no input.
UINT DialogCode(HWND hwnd) {
    const UINT type = TypeOf(hwnd);
    if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (type == BS_GROUPBOX) return DLGC_STATIC;
    return DLGC_BUTTON;
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            platform::ui::detail::PaintControl(hwnd, [hwnd](HDC dc, const RECT& client) {
                if (TypeOf(hwnd) == BS_OWNERDRAW)
                    PaintOwnerDrawn(hwnd, dc, client);
                else
                    PaintStandard(hwnd, dc, client);
            });
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the face covers everything
        case WM_LBUTTONDOWN:
            // Capture keeps moves and the release coming here even when the pointer leaves the
            // button.
            SetCapture(hwnd);
            if (GetFocus() != hwnd) SetFocus(hwnd);
            SetStateBits(hwnd, BST_PUSHED, BST_PUSHED);
            return 0;
        case WM_LBUTTONDBLCLK: {
            const UINT type = TypeOf(hwnd);
            // These types report the double click and start no press, so the release that follows
            // finds no capture and does nothing. Other types treat the second press as a normal
            // one, so two quick clicks toggle a check box twice.
            if (type == BS_OWNERDRAW || IsRadio(type)) {
                NotifyParent(hwnd, BN_DOUBLECLICKED);
                return 0;
            }
            return ButtonProc(hwnd, WM_LBUTTONDOWN, wParam, lParam);
        }
        case WM_MOUSEMOVE:
            if (GetCapture() == hwnd) {
                RECT client;
                GetClientRect(hwnd, &client);
                const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                // Sliding off the button lifts it and sliding back presses it again; the release
                // counts as a click only if it is pressed at that moment.
                SetStateBits(hwnd, BST_PUSHED, PtInRect(&client, p) ? BST_PUSHED : 0);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (GetCapture() != hwnd) return 0;
            // Read before ReleaseCapture, whose WM_CAPTURECHANGED clears the bit. Clicked runs
            // last because the parent's handler may do anything, including destroying this window.
            const bool pushed = StateOf(hwnd) & BST_PUSHED;
            SetStateBits(hwnd, BST_PUSHED, 0);
            ReleaseCapture();
            if (pushed) Clicked(hwnd);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Losing the capture to another window cancels the press without a click.
            SetStateBits(hwnd, BST_PUSHED, 0);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) SetStateBits(hwnd, BST_PUSHED, BST_PUSHED);
            return 0;
        case WM_KEYUP:
            // The pushed bit must still be set: if focus was lost while space was down,
            // WM_KILLFOCUS cleared it and the key release does nothing.
            if (wParam == VK_SPACE && (StateOf(hwnd) & BST_PUSHED)) {
                SetStateBits(hwnd, BST_PUSHED, 0);
                Clicked(hwnd);
            }
            return 0;
        case WM_SETFOCUS:
            SetStateBits(hwnd, BST_FOCUS, BST_FOCUS);
            if (GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            SetStateBits(hwnd, BST_FOCUS | BST_PUSHED, 0);
            if (GetCapture() == hwnd) ReleaseCapture();
            if (GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            return DialogCode(hwnd);
        case BM_GETCHECK: {
            const UINT type = TypeOf(hwnd);
            return IsCheckBox(type) || IsRadio(type) ? StateOf(hwnd) & 3 : 0;
        }
        case BM_SETCHECK: {
            const UINT type = TypeOf(hwnd);
            if (!IsCheckBox(type) && !IsRadio(type)) return 0;
            UINT check = static_cast<UINT>(wParam) & 3;
            // Two-state types can't show the third state, so a request for 2 is stored as 1.
            if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
            SetStateBits(hwnd, 3, check);
            // A checked radio button is the group's tab stop.
            if (IsRadio(type)) {
                const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
                SetWindowLongPtrA(hwnd, GWL_STYLE, check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
            }
            return 0;
        }
        case BM_GETSTATE:
            // Returns the whole state word: check, pushed and focus bits together.
            return StateOf(hwnd);
        case BM_SETSTATE:
            SetStateBits(hwnd, BST_PUSHED, wParam ? BST_PUSHED : 0);
            return 0;
        case BM_SETSTYLE: {
            const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
            // Button styles occupy the low 16 bits and the WS_* window styles the bits above,
            // which are kept. TypeOf reads the style afresh, so a new type takes effect at once.
            SetWindowLongPtrA(hwnd, GWL_STYLE, (style & ~0xFFFF) | (static_cast<LONG_PTR>(wParam) & 0xFFFF));
            if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case BM_CLICK:
            // Clicks without a press or capture; a disabled button ignores the message.
            if (IsWindowEnabled(hwnd)) Clicked(hwnd);
            return 0;
        case WM_SETFONT:
            SetWindowLongPtrA(hwnd, kFontIndex, static_cast<LONG_PTR>(wParam));
            if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return GetWindowLongPtrA(hwnd, kFontIndex);
        case WM_SETTEXT: {
            // The default procedure stores the text first, so the repaint shows the new caption.
            const LRESULT done = DefWindowProcA(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return done;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

namespace platform::ui {

// Runs for every control created through CreateControl, so each registration it calls must
// tolerate being repeated.
void RegisterControlClasses() {
    RegisterEditClass();
    RegisterStaticClass();
    RegisterToolTipClass();
    RegisterScrollBarClass();
    RegisterComboBoxClasses();
    RegisterTrackbarClass();  // trackbar
    detail::RegisterControlClass(kButtonClass, &ButtonProc, CS_DBLCLKS | CS_PARENTDC, 2 * sizeof(LONG_PTR),
                                 IDC_ARROW);
    // list view
    RegisterListViewClass();
}

}  // namespace platform::ui

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(kButtonClass, caption, style, rect, parent, id);
}

// Always adds WS_CHILD, so callers pass only the remaining styles.
BOOL COwnerDrawControl::CreateControl(LPCSTR className, LPCSTR text, DWORD style, const RECT& rect,
                                      CWnd* parent, UINT id) {
    platform::ui::RegisterControlClasses();
    return CreateEx(0, className, text, style | WS_CHILD, rect, parent, id);
}

// Handles owner-draw messages handed back to the control itself, routing them to its DrawItem or
// MeasureItem; other messages go to the base class.
BOOL COwnerDrawControl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_DRAWITEM)
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    else if (message == WM_MEASUREITEM)
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    else
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    *result = TRUE;
    return TRUE;
}

namespace platform::ui::detail {

void RegisterControlClass(LPCSTR name, WNDPROC procedure, UINT style, int extraBytes, LPCSTR cursor) {
    WNDCLASSA wc{};
    // A class name that is already registered is left as it is, which makes repeated calls
    // harmless.
    if (GetClassInfoA(nullptr, name, &wc)) return;
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = extraBytes;
    wc.hCursor = LoadCursorA(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

// Packs the control id into the low word and the code into the high word: id 100 with code 1 gives
// 0x10064. The call returns only after the parent has handled it.
void NotifyParent(HWND control, WORD code) {
    if (HWND parent = GetParent(control))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                     reinterpret_cast<LPARAM>(control));
}

void SendDrawItem(HWND control, UINT controlType, UINT state, HDC dc, const RECT& rect) {
    // A local structure is enough, because SendMessageA returns only once the parent has finished
    // drawing.
    DRAWITEMSTRUCT item{};
    item.CtlType = controlType;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state | (IsWindowEnabled(control) ? 0 : ODS_DISABLED);
    item.hwndItem = control;
    item.hDC = dc;
    item.rcItem = rect;
    if (HWND parent = GetParent(control))
        SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

}  // namespace platform::ui::detail

// TRUE means the control was found, not that its check changed. The parent gets no BN_CLICKED.
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) return FALSE;
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A missing control gives 0, the same answer as an unchecked button.
    return button ? static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0)) : 0;
}
