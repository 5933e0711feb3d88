// The main frame's stand-in of the update window tests: its timer lets a test look at the modal windows while
// they run.
#pragma once

#include <functional>

#include "platform/ui/Afx.h"

class CUpdateFrameStandIn : public CWnd {
  public:
    std::function<void()> onTick;

  protected:
    afx_msg void OnTimer(UINT_PTR);
    DECLARE_MESSAGE_MAP()
};
