// A pane whose own content is still to come: a visible child window that fills its client area with one of
// the shared colours of the settings record, so the frame's layout shows where it lies.
#pragma once

#include "platform/ui/Afx.h"

class CPlainPaneWnd : public CWnd {
  public:
    using ColourSource = COLORREF (*)();
    explicit CPlainPaneWnd(ColourSource colour) : m_colour(colour) {}

    // A visible child of the parent at the rectangle.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

  private:
    ColourSource m_colour;
};

// The shared colours of Main.ini's settings record (its defaults while the program has none).
COLORREF BrowserBackColour();
COLORREF ListBackColour();
