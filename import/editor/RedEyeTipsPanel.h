// The red-eye tool's panel: only a tip; the selection rectangle in red-eye mode does the work.
#pragma once

#include "import/editor/ToolPanel.h"

class CRedEyeTipsPanel : public CToolPanel {
  public:
    using CToolPanel::CToolPanel;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()
};
