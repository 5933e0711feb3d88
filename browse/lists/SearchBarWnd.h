// The main frame's search bar, built on the group "SearchPane" of the container "main". Until the search
// pieces exist it shows the group's background picture stretched to its width.
#pragma once

#include "browse/PlainPane.h"

class CDIB;

class CSearchBarWnd : public CPlainPaneWnd {
  public:
    // `background` is the group's picture (may be null); `split` the column that stretches.
    CSearchBarWnd(const CDIB* background, int split)
        : CPlainPaneWnd(ListBackColour), m_background(background), m_split(split) {}

  protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

  private:
    const CDIB* m_background;
    int m_split;
};
