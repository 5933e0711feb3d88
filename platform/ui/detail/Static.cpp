// The "Static" window class: text labels and owner-drawn statics.

#include "platform/ui/AfxControls.h"
#include "platform/ui/detail/ControlSupport.h"

using platform::ui::detail::NotifyParent;
using platform::ui::detail::SendDrawItem;

namespace {

constexpr const char* kStaticClass = "Static";
// Byte offset into the extra bytes; RegisterStaticClass reserves one LONG_PTR there.
constexpr int kFontIndex = 0;  // window extra bytes: the font

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
}

void PaintText(HWND hwnd, HDC dc, const RECT& client) {
    if (auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(hwnd, kFontIndex))) SelectObject(dc, font);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // The default text colour is set before the parent is asked, so the parent can replace it on
    // the DC. The background mode is set afterwards and is transparent whatever the parent chose.
    // A null answer falls back to the button-face brush.
    HWND parent = GetParent(hwnd);
    auto brush =
        reinterpret_cast<HBRUSH>(SendMessageA(parent ? parent : hwnd, WM_CTLCOLORSTATIC,
                                              reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    const DWORD style = StyleOf(hwnd);
    UINT format = DT_WORDBREAK;
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_CENTER) format |= DT_CENTER;
    if (type == SS_RIGHT) format |= DT_RIGHT;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // These three styles give up word wrapping for a single line; DrawTextA applies DT_VCENTER
    // only together with DT_SINGLELINE.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_ENDELLIPSIS) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (style & SS_PATHELLIPSIS) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_PATH_ELLIPSIS;
    // Only the first 1023 bytes of a longer text are painted; the last byte is for the terminator.
    char text[1024];
    GetWindowTextA(hwnd, text, sizeof(text));
    RECT r = client;
    DrawTextA(dc, text, -1, &r, format);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            // The style is read at each paint, so a change of type shows at the next one.
            platform::ui::detail::PaintControl(hwnd, [hwnd](HDC dc, const RECT& client) {
                if ((StyleOf(hwnd) & SS_TYPEMASK) == SS_OWNERDRAW)
                    SendDrawItem(hwnd, ODT_STATIC, 0, dc, client);
                else
                    PaintText(hwnd, dc, client);
            });
            return 0;
        // Claims the background as erased, because PaintText fills the whole client area itself.
        // An owner-drawn static leaves that to whoever handles the draw request.
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
            if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
            return 0;
        case WM_SETTEXT: {
            // The new text must be stored before the repaint is requested.
            const LRESULT done = DefWindowProcA(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return done;
        }
        case WM_SETFONT:
            // Only the handle is kept and the control never deletes it, so the font must outlive
            // its use here.
            SetWindowLongPtrA(hwnd, kFontIndex, static_cast<LONG_PTR>(wParam));
            if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return GetWindowLongPtrA(hwnd, kFontIndex);
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

namespace platform::ui {

void RegisterStaticClass() {
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, and with it STN_DBLCLK.
    detail::RegisterControlClass(kStaticClass, &StaticProc, CS_DBLCLKS | CS_PARENTDC, sizeof(LONG_PTR),
                                 IDC_ARROW);
}

}  // namespace platform::ui

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(kStaticClass, text, style, rect, parent, id);
}
