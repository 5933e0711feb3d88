/*
 * Turns mouse presses on the bar into a scroll step for the grid. A drag of the thumb sets the
 * step from its distance to the rest position; a press on the track starts paging, where a timer
 * raises the step until the button comes up. Both paths hand the step to the view through
 * SetViewStep, and the release ends either one and clears the flags they share.
 */
#include "browse/host/MediaScrollBar.h"

#include "browse/grid/MediaGridView.h"
#include "browse/host/ScrollSteps.h"

BEGIN_MESSAGE_MAP(CMediaScrollBar, CGridSlider)
ON_WM_LBUTTONDOWN()
AFX_ENTRY(WM_LBUTTONDBLCLK, MouseCall, OnLButtonDown)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
END_MESSAGE_MAP()

int CMediaScrollBar::ViewHeight() const {
    return m_view ? m_view->ClientHeight() : 0;
}

void CMediaScrollBar::SetViewStep(int step) {
    m_step = browse::ClampScrollStep(step, ViewHeight());
    if (m_view) m_view->SetScrollStep(m_step);
}

void CMediaScrollBar::StopPaging() {
    if (m_pageTimer) KillTimer(m_pageTimer);
    m_pageTimer = 0;
}

void CMediaScrollBar::PlaceThumbAt(int top) {
    // Centres the thumb across the track: a track from 2 to 18 and a thumb 10 wide give (16 - 10)
    // / 2 + 2 = 5.
    const int left = (m_trackRect.right - m_trackRect.left - m_thumbWidth) / 2 + m_trackRect.left;
    m_thumbRect = {left, top, left + m_thumbWidth, top + m_thumbHeight};
    Invalidate(FALSE);
}

void CMediaScrollBar::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    SetCapture();
    m_dragging = m_pagingDown = m_pagingUp = false;
    m_moved = false;
    StopPaging();
    if (::PtInRect(&m_thumbRect, point) && !m_progressBar) {
        m_dragging = true;
        m_grabOffset = point.y - m_thumbRect.top;
        // Computed by the same function as in OnMouseMove, so a mouse that has not moved
        // vertically gives an equal top there and starts no scrolling.
        m_restTop = browse::ElasticThumbTop(point.y, m_grabOffset, m_trackRect.bottom, m_thumbHeight);
        SetLook(2);
        return;
    }
    m_pagingDown = point.y < m_thumbRect.top;
    m_pagingUp = !m_pagingDown;
    SetViewStep(browse::FirstPageStep(ViewHeight()));
    PageStep();
    m_pageTimer = SetTimer(kPageTimer, kPageMs);
}

void CMediaScrollBar::OnTimer(UINT_PTR id) {
    // A WM_TIMER already queued when StopPaging ran can still arrive; the zeroed m_pageTimer makes
    // it ignored.
    if (id != kPageTimer || !m_pageTimer) return;
    SetViewStep(browse::NextPageStep(m_step, ViewHeight()));
    PageStep();
}

void CMediaScrollBar::OnMouseMove(UINT flags, CPoint point) {
    if (!m_dragging || !(flags & MK_LBUTTON)) {
        CGridSlider::OnMouseMove(flags, point);
        return;
    }
    const int top = browse::ElasticThumbTop(point.y, m_grabOffset, m_trackRect.bottom, m_thumbHeight);
    PlaceThumbAt(top);
    if (top == m_restTop) return;
    const bool pulledDown = top > m_restTop;
    // The direction is the one this drag gave the grid on its first movement.
    const bool scrollingDown = m_moved && m_scrollDown;
    const bool scrollingUp = m_moved && !m_scrollDown;
    SetViewStep(browse::ElasticSpeed({ViewHeight(), m_trackRect.bottom, m_thumbHeight, m_restTop, top},
                                     scrollingDown, scrollingUp));
    // Direction and start are given to the grid once per drag; later moves change only the step.
    if (m_moved) return;
    m_moved = true;
    m_scrollDown = pulledDown;
    if (!m_view) return;
    m_view->SetScrollDirection(pulledDown);
    // The grid scrolls on its own timer from here until it is stopped or reaches the end.
    m_view->ScrollContinuously();
}

void CMediaScrollBar::OnLButtonUp(UINT, CPoint point) {
    if (GetCapture() == this) ReleaseCapture();
    StopPaging();
    if (m_dragging) {
        if (m_moved) {
            if (m_view) m_view->StopScrolling();
            // ThumbHeldByDrag reports m_moved, so it is cleared before SetPos, when the drag no
            // longer holds the thumb.
            m_moved = false;
            // The thumb springs back to where the grid's position puts it.
            SetPos(m_position, FALSE);
            Invalidate(FALSE);
        } else {
            SetPos(m_position, TRUE);
        }
    }
    SetLook(::PtInRect(&m_thumbRect, point) ? 1 : 0);
    if (m_view && m_view->GetSafeHwnd()) m_view->SetFocus();
    m_dragging = m_pagingDown = m_pagingUp = false;
    m_moved = false;
}
