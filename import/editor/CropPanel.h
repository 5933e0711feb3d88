// The crop tool's panel: the print sizes whose aspect ratio holds the selection rectangle ("Manual" leaves it
// free).
#pragma once

#include "import/editor/ToolPanel.h"

class CCropPanel : public CToolPanel {
  public:
    using CToolPanel::CToolPanel;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSizeChoice();
    afx_msg LRESULT OnReset(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
