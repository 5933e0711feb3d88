// The page view popup as every real one is: a subclass that makes the page view in the page rectangle, and a
// way to act while it runs modally.
#pragma once

#include <functional>

#include "browse/web/PageViewWnd.h"

namespace webtest {

class TestPageViewWnd : public CPageViewWnd {
  public:
    BOOL notifyOwner = TRUE;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()
};

// Runs `action` on the popup once its modal loop is running (from a timer of the loop).
void ActWhileUp(TestPageViewWnd& popup, std::function<void(TestPageViewWnd&)> action);
// Forgets the popup after its modal loop ended.
void StopActing();

}  // namespace webtest
