// Owner-drawn static controls of skinned windows: a text on a solid background in the skin's font, and the
// hyperlink that looks and acts like a web link and opens its address with the user's application.
#pragma once

#include <string>

#include "platform/ui/AfxControls.h"

// Hyperlink to its parent when the notify flag is set: wParam the CHyperLink object, lParam 1 unless the
// address could not be opened (0).
inline constexpr UINT WM_SKIN_NOTIFY = WM_USER + 1700;

class CGraphStatic : public CStatic {
  public:
    CGraphStatic();

    // Makes the control (WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, id 0xFFFF).
    virtual BOOL Create(LPCSTR text, CWnd* parent, const RECT& rect);
    using CStatic::Create;
    // A new font from the description; repaints at once.
    virtual void SetLogFont(const LOGFONTA& logFont);
    // Text and background colours (COLORREF); repaints at once.
    void SetColors(COLORREF text, COLORREF background);
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

    COLORREF m_textColour = 0;
    COLORREF m_disabledTextColour = 0xC0C0C0;
    COLORREF m_bkColour;
    UINT m_format = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_WORDBREAK | DT_VCENTER;

  protected:
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    // The colour and font the text is drawn with now.
    virtual COLORREF CurrentTextColour() const;
    virtual HFONT CurrentFont() const { return m_font; }
    void RepaintNow();

    CFont m_font;
};

class CHyperLink : public CGraphStatic {
  public:
    CHyperLink();

    // Keeps a copy of the address (nothing for null).
    void SetUrl(LPCSTR address);
    const std::string& Url() const { return m_url; }
    // Also makes the underlined font and sizes the control to its text (height 20).
    void SetLogFont(const LOGFONTA& logFont) override;
    void PreSubclassWindow() override;
    bool IsHovering() const { return m_hovering; }

    COLORREF m_linkColour = 0xFF0000;
    COLORREF m_hoverColour = 0x0000FF;
    BOOL m_alwaysUnderline = FALSE;
    BOOL m_notify = FALSE;

  protected:
    afx_msg void OnClicked();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT);
    DECLARE_MESSAGE_MAP()

    COLORREF CurrentTextColour() const override;
    HFONT CurrentFont() const override;

    std::string m_url;
    bool m_hovering = false;
    CFont m_underlinedFont;
};
