// One of the two status texts of the main frame's bottom row: a single line in Verdana -10 (bold for the
// library totals), vertically centred, shortened in the middle of a path when it does not fit.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

class CStatusText : public CWnd {
  public:
    CStatusText(bool bold, COLORREF textColour, COLORREF backColour);
    BOOL Create(CWnd* parent, const RECT& rect);
    void SetText(std::string text);
    const std::string& Text() const { return m_text; }

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

  private:
    std::string m_text;
    COLORREF m_textColour;
    COLORREF m_backColour;
    CFont m_font;
};
