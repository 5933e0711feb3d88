// What the control window classes share: notifying the parent and asking it to draw an owner-drawn control.
#pragma once

#include "platform/ui/AfxControls.h"

namespace platform::ui::detail {

// WM_COMMAND (control id, code) with the control's window to its parent.
void NotifyParent(HWND control, WORD code);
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
