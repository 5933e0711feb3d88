// The wait cursor for the span of a scope; the cursor before it comes back after.
#pragma once

#include "platform/ui/WinUser.h"

class CWaitCursorScope {
  public:
    CWaitCursorScope() : m_before(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
    ~CWaitCursorScope() { ::SetCursor(m_before); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

  private:
    HCURSOR m_before;
};
