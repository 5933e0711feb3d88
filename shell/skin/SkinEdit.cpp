/*
 * Keeps colours, a brush and a font for an edit control. The parent's colour request is reflected
 * back to CtlColor, which answers from those members, so a setter only has to update them and
 * invalidate.
 */
#include "shell/skin/SkinEdit.h"

#include "shell/skin/SkinFont.h"

BEGIN_MESSAGE_MAP(CSkinEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CSkinEdit::CSkinEdit() : m_logFont(SkinLogFont(400)) {
    m_bkBrush.CreateSolidBrush(m_bkColour);
    m_font.CreateFontIndirect(&m_logFont);
}

BOOL CSkinEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CEdit::Create(style | WS_CHILD, rect, parent, id)) return FALSE;
    SetFont(&m_font, FALSE);
    return TRUE;
}

void CSkinEdit::SetLogFont(const LOGFONTA& logFont) {
    m_logFont = logFont;
    CFont next;
    next.CreateFontIndirect(&m_logFont);
    // The window takes the new font before the one it draws with is deleted.
    if (m_hWnd) SetFont(&next, TRUE);
    m_font.DeleteObject();
    // Detach gives up the handle without deleting it, so m_font becomes the only owner of the font
    // in use.
    m_font.Attach(next.Detach());
}

void CSkinEdit::SetTextColor(COLORREF colour) {
    m_textColour = colour;
    if (m_hWnd) Invalidate();
}

void CSkinEdit::SetBkColor(COLORREF colour) {
    m_bkColour = colour;
    m_bkBrush.DeleteObject();
    m_bkBrush.CreateSolidBrush(colour);
    if (m_hWnd) Invalidate();
}

void CSkinEdit::GetLogFont(LOGFONTA* logFont) const {
    if (logFont) *logFont = m_logFont;
}

HBRUSH CSkinEdit::CtlColor(CDC* dc, UINT) {
    dc->SetTextColor(m_textColour);
    dc->SetBkColor(m_bkColour);
    // The member keeps ownership of the brush, which must outlive the painting.
    return m_bkBrush;
}
