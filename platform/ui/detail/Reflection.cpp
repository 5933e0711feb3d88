// Subclassing existing windows and the messages a parent reflects back to the child control they concern.
#include "platform/ui/AfxControls.h"

namespace {

// The WM_CTLCOLOR messages have consecutive numbers from the message box's to the static
// control's, so one range test covers them.
bool IsCtlColor(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The child control a parent's message is about, or null.
HWND ControlOfMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
            // lParam is null for menu and accelerator commands and for the window's own scroll
            // bars, which therefore have no control to reflect to.
            return reinterpret_cast<HWND>(lParam);
        case WM_NOTIFY:
            return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // For a menu, hwndItem holds a menu handle rather than a window, so it must not be
            // returned as a control.
            return item && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
        }
        case WM_MEASUREITEM: {
            const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
            // MEASUREITEMSTRUCT carries an ID but no window handle, so the control is looked up
            // among the parent's children.
            return item && item->CtlType != ODT_MENU ? ::GetDlgItem(parent, static_cast<int>(item->CtlID))
                                                     : nullptr;
        }
        default:
            return IsCtlColor(message) ? reinterpret_cast<HWND>(lParam) : nullptr;
    }
    (void)wParam;
}

}  // namespace

BOOL CWnd::HandleChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    HWND control = ControlOfMessage(m_hWnd, message, wParam, lParam);
    // A dialog's WM_CTLCOLORDLG names the dialog itself, which must not be treated as its own
    // child.
    if (!control || control == m_hWnd) return FALSE;
    // Commands and notifications go to the control first; drawing and colours only when the parent has no
    // handler of its own.
    if (message != WM_COMMAND && message != WM_NOTIFY) {
        // The colour messages share one WM_CTLCOLOR entry; the thunk still gets the original
        // message number.
        if (const AFX_MSGMAP_ENTRY* e = FindEntry(IsCtlColor(message) ? WM_CTLCOLOR : message, 0, 0)) {
            *result = 0;
            e->thunk(this, platform::ui::afx::Call{message, wParam, lParam, 0, result});
            return TRUE;
        }
    }
    // A control with no CWnd attached has no message map to search, so the message stays with the
    // parent.
    CWnd* child = FromHandlePermanent(control);
    if (!child) return FALSE;
    // Kept apart from the caller's result, which stays untouched when the child declines.
    LRESULT childResult = 0;
    if (!child->OnChildNotify(message, wParam, lParam, &childResult)) return FALSE;
    *result = childResult;
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const UINT reflected = WM_REFLECT_BASE + (IsCtlColor(message) ? WM_CTLCOLOR : message);
    UINT code = 0;
    if (message == WM_COMMAND) code = HIWORD(wParam);
    if (message == WM_NOTIFY) code = reinterpret_cast<const NMHDR*>(lParam)->code;
    const bool byCode = message == WM_COMMAND || message == WM_NOTIFY;
    // The search runs from the most derived class towards the base, and the first matching entry
    // decides. An entry with a null thunk ends each table. Only commands and notifications also
    // compare the notification code.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e) {
            if (e->nMessage != reflected || (byCode && e->nCode != code)) continue;
            LRESULT value = 0;
            e->thunk(this, platform::ui::afx::Call{message, wParam, lParam, 0, &value});
            // A colour handler that gives no brush leaves the colours to the parent.
            if (IsCtlColor(message) && value == 0) return FALSE;
            *result = value;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
    // Runs with the handle already attached but the old window procedure still in place.
    PreSubclassWindow();
    const auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // Windows of framework classes have no class procedure of their own to fall back on.
    if (previous != &AfxWndProc && previous != &::DefWindowProcA) m_pfnSuper = previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd) return nullptr;
    // The procedure is restored while m_hWnd is still known, since Detach comes last. With no
    // saved procedure the window keeps its present one.
    if (m_pfnSuper)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC,
                            reinterpret_cast<LONG_PTR>(std::exchange(m_pfnSuper, nullptr)));
    return Detach();
}
