// What the control window classes share: notifying the parent and asking it to draw an owner-drawn control.
#pragma once

#include "platform/ui/AfxControls.h"

namespace platform::ui::detail {

// WM_COMMAND (control id, code) with the control's window to its parent.
void NotifyParent(HWND control, WORD code);
// WM_NOTIFY to the control's parent with a notice that begins with its NMHDR (filled in here: the control,
// its id and the code); the parent's answer, 0 without a parent.
template <typename Notice>
LRESULT NotifyParent(HWND control, UINT code, Notice& notice) {
    HWND parent = GetParent(control);
    if (!parent) return 0;
    notice.hdr.hwndFrom = control;
    notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    notice.hdr.code = code;
    return SendMessageA(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}
// WM_DRAWITEM of the whole control to its parent; ODS_DISABLED is added for a disabled control.
void SendDrawItem(HWND control, UINT controlType, UINT state, HDC dc, const RECT& rect);

// Registers a control window class once (later calls do nothing).
void RegisterControlClass(LPCSTR name, WNDPROC procedure, UINT style, int extraBytes, LPCSTR cursor);
// Paints the control between BeginPaint and EndPaint: draw(dc, client rectangle).
template <typename Draw>
void PaintControl(HWND control, Draw draw) {
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(control, &ps)) {
        RECT client;
        GetClientRect(control, &client);
        draw(dc, client);
    }
    EndPaint(control, &ps);
}

}  // namespace platform::ui::detail
