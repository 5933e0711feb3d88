// The edit control of skinned windows: its own background and text colours and the skin's font.
#pragma once

#include "platform/ui/AfxControls.h"

class CSkinEdit : public CEdit {
  public:
    CSkinEdit();

    // Makes the edit (style | WS_CHILD) and gives it the font.
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;
    // A new font from the description; the window switches to it before the old one goes.
    virtual void SetLogFont(const LOGFONTA& logFont);
    virtual void SetTextColor(COLORREF colour);
    virtual void SetBkColor(COLORREF colour);
    virtual void GetLogFont(LOGFONTA* logFont) const;

    COLORREF TextColour() const { return m_textColour; }
    COLORREF BkColour() const { return m_bkColour; }

  protected:
    afx_msg HBRUSH CtlColor(CDC* dc, UINT type);
    DECLARE_MESSAGE_MAP()

    CBrush m_bkBrush;
    COLORREF m_bkColour = 0xFFFFFF;
    COLORREF m_textColour = 0;
    LOGFONTA m_logFont{};
    CFont m_font;
};
