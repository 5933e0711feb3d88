#include "browse/host/GridSlider.h"

#include <algorithm>

#include "browse/host/MediaScrollWnd.h"

CGridSlider::CGridSlider() : CSkinSlider(kControlId) {
    // A click on the track pages with auto-repeat instead of jumping to the point.
    m_jumpMode = FALSE;
    m_thumbWidth = m_thumbHeight = m_thumbLength = 1;
    // Nothing to scroll until the grid sets its range.
    m_max = m_fillMax = 0;
}

BOOL CGridSlider::Create(CWnd* parent, const RECT& rect) {
    if (!CSkinSlider::Create(parent, rect)) return FALSE;
    ShowForRange();
    return TRUE;
}

void CGridSlider::SetRange(int maximum, int page, bool redraw) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = std::max(0, maximum);
    info.nPage = UINT(std::max(0, page));
    CSkinSlider::SetScrollInfo(&info, redraw ? TRUE : FALSE);
    ShowForRange();
}

void CGridSlider::SetPosition(int position, bool redraw) {
    m_rendered = m_position;
    if (ThumbHeldByDrag()) {
        // The thumb stays under the pointer; it returns to the position when the drag ends.
        m_reported = m_position;
        m_position = std::clamp(position, m_min, m_max);
        return;
    }
    SetPos(position, redraw ? TRUE : FALSE);
}

void CGridSlider::ShowForRange() {
    const bool scrollable = HasContentToScroll();
    if (m_hWnd && bool(IsWindowVisible()) != scrollable) ShowWindow(scrollable ? SW_SHOWNA : SW_HIDE);
    if (m_panel) m_panel->EnableScrollButtons(scrollable);
}
