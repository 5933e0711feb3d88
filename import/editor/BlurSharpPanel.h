// The blur/sharp tool's panel: one slider from blur (left) to sharpen (right), applied to the full image as
// it moves.
#pragma once

#include "import/editor/ToolPanel.h"

class CBlurSharpPanel : public CToolPanel {
  public:
    static constexpr int kSliderId = 700;

    using CToolPanel::CToolPanel;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg LRESULT OnReset(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
