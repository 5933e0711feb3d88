// Dialog-style keyboard navigation over a window's child controls.
#include <algorithm>
#include <vector>

#include "platform/ui/AfxControls.h"

namespace {

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
}

bool CanTakeFocus(HWND hwnd) {
    return IsWindowVisible(hwnd) && IsWindowEnabled(hwnd);
}

// Children are listed in z-order, which therefore is the tab order; restacking a child moves it in
// the keyboard order as well.
std::vector<HWND> ChildrenOf(HWND dialog) {
    std::vector<HWND> children;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    return children;
}

// The direct child of the dialog that holds `control` (or `control` itself).
HWND DirectChild(HWND dialog, HWND control) {
    // A control that is not inside the dialog climbs until GetParent gives null, so the result is
    // then null.
    while (control && GetParent(control) != dialog)
        control = GetParent(control);
    return control;
}

// Walks from `start` (exclusive) in one direction around the list and returns the first that fits.
template <typename Fits>
HWND Walk(const std::vector<HWND>& list, HWND start, bool previous, Fits fits) {
    if (list.empty()) return nullptr;
    const auto n = static_cast<long>(list.size());
    const auto at = std::find(list.begin(), list.end(), start);
    // When `start` is not in the list, the first step lands on an end: -1 leads to index 0 going
    // forward, and 0 leads to n - 1 going back.
    long index = at == list.end() ? (previous ? 0 : -1) : static_cast<long>(at - list.begin());
    for (long step = 0; step < n; ++step) {
        // Adding n before the second modulo keeps the index from going negative: one step back
        // from 0 in a list of 4 gives (-1 + 4) % 4 = 3. With n steps in total, `start` itself is
        // tested last.
        index = ((previous ? index - 1 : index + 1) % n + n) % n;
        if (fits(list[static_cast<size_t>(index)])) return list[static_cast<size_t>(index)];
    }
    return nullptr;
}

UINT DialogCodeOf(HWND control, const MSG* msg) {
    // With a message the control can answer for that very key; a null message asks for its general
    // kind.
    return control ? static_cast<UINT>(SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0,
                                                    reinterpret_cast<LPARAM>(msg)))
                   : 0;
}

void FocusControl(HWND control) {
    if (!control) return;
    SetFocus(control);
    if (DialogCodeOf(control, nullptr) & DLGC_HASSETSEL) SendMessageA(control, 0x00B1 /*EM_SETSEL*/, 0, -1);
}

// The id Enter clicks: the focused push button's, else the dialog's default.
int EnterCommandId(HWND dialog, HWND focus) {
    if (focus && (DialogCodeOf(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return GetDlgCtrlID(focus);
    // The dialog's own answer comes before the search for a child that reports itself as the
    // default button; IDOK is the last resort.
    const LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(answer) == DC_HASDEFID) return LOWORD(answer);
    for (HWND c : ChildrenOf(dialog))
        if (DialogCodeOf(c, nullptr) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(c);
    return IDOK;
}

void SendCommand(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // A missing control does not stop the command, so Escape reaches a dialog without an IDCANCEL
    // button, with a zero lParam.
    if (control && !IsWindowEnabled(control)) return;  // a disabled button cannot be clicked
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) return nullptr;
    return Walk(ChildrenOf(dialog), DirectChild(dialog, control), previous,
                [](HWND c) { return (StyleOf(c) & WS_TABSTOP) && CanTakeFocus(c); });
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) return nullptr;
    const std::vector<HWND> all = ChildrenOf(dialog);
    control = DirectChild(dialog, control);
    const auto at = std::find(all.begin(), all.end(), control);
    // This also catches a null control, which DirectChild returns for windows outside the dialog.
    if (at == all.end()) return nullptr;
    // The group runs from the last WS_GROUP child at or before the control to the next WS_GROUP child.
    auto first = at;
    // With children A (WS_GROUP), B, C (WS_GROUP), D and the focus on B, `first` goes back to A
    // and `last` stops at C, so the arrows move between A and B.
    while (first != all.begin() && !(StyleOf(*first) & WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != all.end() && !(StyleOf(*last) & WS_GROUP))
        ++last;
    const std::vector<HWND> group(first, last);
    HWND next = Walk(group, control, previous, CanTakeFocus);
    return next ? next : control;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    // FALSE means the message was not touched and the caller has to dispatch it.
    if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        HWND focus = GetFocus();
        if (focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
        const UINT code = DialogCodeOf(focus, msg);
        // A control that wants the key leaves the switch through `break`, and the message is then
        // dispatched to it like any other.
        const bool wantsAll = code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
        switch (msg->wParam) {
            case VK_TAB:
                if (wantsAll || (code & DLGC_WANTTAB)) break;
                FocusControl(GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                if (wantsAll || (code & DLGC_WANTARROWS) || !focus) break;
                const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                HWND next = GetNextDlgGroupItem(dialog, focus, back);
                if (next && next != focus) {
                    SetFocus(next);
                    // The click makes the selection follow the focus within a group of radio
                    // buttons.
                    if (DialogCodeOf(next, nullptr) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            case VK_RETURN:
                if (wantsAll) break;
                SendCommand(dialog, EnterCommandId(dialog, focus));
                return TRUE;
            case VK_ESCAPE:
                if (wantsAll) break;
                SendCommand(dialog, IDCANCEL);
                return TRUE;
        }
    }
    // The message is dispatched here, so after TRUE the caller must not dispatch it again.
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
