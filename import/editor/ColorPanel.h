// The colour tool's panel: the two colour level sliders and the red, green and blue balance, each 0..100
// around a neutral 50.
#pragma once

#include "import/editor/ToolPanel.h"

class CColorPanel : public CToolPanel {
  public:
    static constexpr int kLevelASliderId = 700;   // under "Color Saturation": operation 64
    static constexpr int kLevelBSliderId = 701;   // under "Color Intensity": operation 128
    static constexpr int kBalanceSliderId = 600;  // 600, 601, 602: red, green, blue
    static constexpr int kNeutral = 50;

    using CToolPanel::CToolPanel;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg LRESULT OnReset(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    void SetNeutralValues();
};
