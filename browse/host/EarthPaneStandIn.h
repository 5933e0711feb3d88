// What the media browser host places where the earth pane will be: the pane's skinned bar over the
// container "earthview" and an empty map area. It takes the pane's place in the map arrangements until the
// map panes are built; it has no markers or map browser.
#pragma once

#include "shell/skin/SkinWnd.h"

class CEarthPaneStandIn : public CSkinWnd {
  public:
    CEarthPaneStandIn();
    ~CEarthPaneStandIn() override;

  protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
