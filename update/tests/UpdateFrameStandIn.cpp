/*
 * Hands the timer's ticks to the callback a test has set.
 */
#include "update/tests/UpdateFrameStandIn.h"

BEGIN_MESSAGE_MAP(CUpdateFrameStandIn, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

void CUpdateFrameStandIn::OnTimer(UINT_PTR) {
    if (onTick) onTick();
}
