/*
 * Paints one line of text in a child window, with a font and two colours fixed at construction.
 * SetText stores the string and asks for a repaint if the window exists, so text may be set before
 * Create. OnPaint then fills the background and draws the text over it.
 */
#include "frame/StatusText.h"

#include "shell/skin/SkinFonts.h"

BEGIN_MESSAGE_MAP(CStatusText, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CStatusText::CStatusText(bool bold, COLORREF textColour, COLORREF backColour)
    : m_textColour(textColour), m_backColour(backColour) {
    const LOGFONTA font = VerdanaFont(-10, bold ? FW_BOLD : FW_NORMAL);
    m_font.CreateFontIndirect(&font);
}

BOOL CStatusText::Create(CWnd* parent, const RECT& rect) {
    return CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)), "", WS_CHILD | WS_VISIBLE,
                    rect, parent, 0);
}

void CStatusText::SetText(std::string text) {
    m_text = std::move(text);
    if (m_hWnd) Invalidate();
}

void CStatusText::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_backColour);
    const HGDIOBJ previous = SelectObject(dc.m_hDC, m_font.m_hObject);
    SetTextColor(dc.m_hDC, m_textColour);
    SetBkMode(dc.m_hDC, TRANSPARENT);
    DrawTextA(dc.m_hDC, m_text.c_str(), -1, &client,
              DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc.m_hDC, previous);
}

// Reports the erase as done because OnPaint fills the whole client area; a separate erase before
// it would make the text flicker.
BOOL CStatusText::OnEraseBkgnd(CDC*) {
    return TRUE;
}
