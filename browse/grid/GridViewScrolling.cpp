// The grid's scrolling and view switching: rows, pages, ends, cells, groups, the scroll bar's continuous
// scrolling and the animations, all on timers; the category and library switches.
#include <algorithm>
#include <cstdlib>

#include "browse/grid/GridScroll.h"
#include "browse/grid/GridViewParts.h"
#include "browse/grid/MediaGridView.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/model/TagModel.h"

using gridview::StoreThumbSizeSetting;

// ---- animation: timers, never a nested message loop ----

void CMediaGridView::StartAnimation(bool down, int distance) {
    // The offset given to PresentFrom runs from 0 up to distance when scrolling down, and from
    // distance down to 0 when scrolling up: with a distance of 120, an upward scroll shows offset
    // 120 first and ends at 0. The first frame is shown here, the others by AnimationTick.
    m_animation = Animation{true, down, distance, 0};
    PresentFrom(down ? 0 : distance);
    SetTimer(kScrollAnimationTimer, 1, nullptr);
}

void CMediaGridView::AnimationTick() {
    // KillTimer leaves WM_TIMER messages that are already queued, so a tick can still come after
    // the animation has ended; it must not present a frame.
    if (!m_animation.active) {
        KillTimer(kScrollAnimationTimer);
        return;
    }
    m_animation.done = gridscroll::NextFrame(m_animation.done, m_animation.distance, m_scrollStep);
    PresentFrom(m_animation.down ? m_animation.done : m_animation.distance - m_animation.done);
    if (m_animation.done >= m_animation.distance) {
        KillTimer(kScrollAnimationTimer);
        m_animation = Animation{};
        // While continuous scrolling runs, m_scrolling has to stay set, because ContinuousTick
        // stops as soon as it finds it cleared.
        if (!m_continuous) m_scrolling = false;
    }
}

// The message carries 0 as its position, so callers must put the real one into m_scrollBar first.
// SendMessage returns after the handler has run; without a window nothing is sent.
void CMediaGridView::SendVScroll() {
    if (m_hWnd) SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
}

void CMediaGridView::RepaintScrollBar() {
    if (CWnd* bar = m_scrollBar->Window()) {
        bar->Invalidate(TRUE);
        bar->UpdateWindow();
    }
}

// ---- scrolling ----

void CMediaGridView::SetScrollStep(int step) {
    m_owner.AssertOwner();
    m_scrollStep = gridscroll::ClampStep(step, m_height);
}

// An animated move leaves the rendered position alone and sets the step; a jump moves the rendered
// position along, clamped to the range. Either way the state must be complete before SendVScroll,
// which is handled synchronously.
void CMediaGridView::ApplyMove(int position, bool animate, int step) {
    if (animate) {
        m_scrollBar->SetPosition(position, true);
        SetScrollStep(step);
    } else {
        m_scrollBar->SetPosition(position, true);
        m_scrollBar->SetRenderedPosition(RangeOf(*m_scrollBar).Clamp(position));
    }
    SendVScroll();
}

BOOL CMediaGridView::ScrollByRow(bool down) {
    m_owner.AssertOwner();
    const auto move =
        gridscroll::ByRow(m_scrollBar->Position(), down, m_layout.Pitch(), m_height, RangeOf(*m_scrollBar));
    if (!move) return FALSE;
    ApplyMove(move->position, move->animate, move->step);
    return TRUE;
}

BOOL CMediaGridView::ScrollByPage(bool down) {
    m_owner.AssertOwner();
    const auto move = gridscroll::ByPage(m_scrollBar->Position(), down, m_height, RangeOf(*m_scrollBar));
    if (!move) return FALSE;
    // A page is a jump, so the step of 1 has no effect: ApplyMove reads it for animated moves
    // alone.
    ApplyMove(move->position, false, 1);
    return TRUE;
}

BOOL CMediaGridView::ScrollToEnd(bool end) {
    m_owner.AssertOwner();
    const auto move = gridscroll::ToEnd(m_scrollBar->Position(), end, RangeOf(*m_scrollBar));
    if (!move) return FALSE;
    // SelectFirstOrLast redraws nothing itself, so it runs before the move sends its WM_VSCROLL.
    // When ToEnd gives no move, the selection stays as it was.
    SelectFirstOrLast(end);
    ApplyMove(move->position, false, 1);
    return TRUE;
}

// A null position means the focused item. FALSE means the target is not in the layout; TRUE with
// *scrolled still FALSE means it needed no move, and the caller then has to redraw a changed
// selection itself.
BOOL CMediaGridView::ScrollToItem(BOOL* scrolled, const GridPosition* position, bool smooth) {
    m_owner.AssertOwner();
    if (scrolled) *scrolled = FALSE;
    const GridPosition target = position ? *position : m_selection.Focus();
    if (!m_layout.IsValid(target)) return FALSE;
    const GridMetrics& metrics = m_layout.Metrics();
    const auto move = gridscroll::ToItem(m_scrollBar->Position(), m_layout.ItemTop(target), metrics.size,
                                         metrics.vgap, m_height, smooth, RangeOf(*m_scrollBar));
    if (!move) return TRUE;
    if (scrolled) *scrolled = TRUE;
    if (move->animate) {
        m_scrollBar->SetPosition(move->position, false);
        SetScrollStep(move->step);
    } else {
        m_scrollBar->SetPosition(move->position, false);
        m_scrollBar->SetRenderedPosition(move->position);
    }
    SendVScroll();
    RepaintScrollBar();
    return TRUE;
}

// The group is found by pointer identity in the shown list, whose index is also the index of its
// box in the layout. TRUE is returned even when no move is needed.
BOOL CMediaGridView::ScrollToGroup(CTagTree* group, bool jump) {
    m_owner.AssertOwner();
    if (!group) return FALSE;
    const NodeList* list = GetShownList();
    if (!list) return FALSE;
    const auto found =
        std::find_if(list->begin(), list->end(), [group](const auto& node) { return node.get() == group; });
    if (found == list->end()) return FALSE;
    const int index = static_cast<int>(found - list->begin());
    if (index >= m_layout.GroupCount()) return FALSE;
    const auto move = gridscroll::ToGroup(m_scrollBar->Position(), m_layout.Box(index).top, jump, m_height,
                                          RangeOf(*m_scrollBar));
    if (!move) return TRUE;
    ApplyMove(move->position, move->animate, move->step);
    return TRUE;
}

BOOL CMediaGridView::ScrollContinuously() {
    m_owner.AssertOwner();
    // Runs on a timer: every tick moves the window by the current step until the bar clears the flag
    // (StopScrolling) or an end is reached; the position stays where the scrolling stopped.
    m_scrolling = true;
    // m_continuous marks the run itself and stays set until FinishContinuous, whereas m_scrolling
    // is the flag that is cleared to ask for a stop.
    m_continuous = true;
    SetTimer(kContinuousScrollTimer, 10, nullptr);
    return TRUE;
}

void CMediaGridView::ContinuousTick() {
    const int position = m_scrollBar->Position();
    const ScrollRange range = RangeOf(*m_scrollBar);
    // Clamping makes the last step shorter: with a maximum of 1000, a position of 990 and a step
    // of 40, the target is 1000. On the next tick the target equals the position, which ends the
    // run.
    const int target = range.Clamp(m_scrollDown ? position + m_scrollStep : position - m_scrollStep);
    if (!m_scrolling || target == position) {
        FinishContinuous();
        return;
    }
    m_scrollBar->SetPosition(target, false);
    FindBandTop();
    RenderBand();
    PresentFrom(m_finalY);
}

void CMediaGridView::FinishContinuous() {
    KillTimer(kContinuousScrollTimer);
    m_continuous = false;
    m_scrolling = false;
    RepaintScrollBar();
}

BOOL CMediaGridView::ReloadAndShow(const GridPosition* position) {
    m_owner.AssertOwner();
    LayoutGroups();
    m_selection.Clear();
    m_cache->Clear();
    if (position) {
        m_selection.SelectOnly(*position);
        BOOL scrolled = FALSE;
        ScrollToItem(&scrolled, position, false);
        // A move has already sent WM_VSCROLL and repainted the bar. Without one (no position, an
        // invalid one, or no move needed) the lines below do both.
        if (scrolled) return TRUE;
    }
    m_scrollBar->SetRenderedPosition(m_scrollBar->Position());
    SendVScroll();
    RepaintScrollBar();
    return TRUE;
}

BOOL CMediaGridView::ResetAndScrollTo(int y) {
    m_owner.AssertOwner();
    m_host.ServedThumbnailsChanged();  // the list is laid out anew and the focus dropped, shown or not
    LayoutGroups();
    m_selection.Clear();
    m_scrollBar->SetPosition(y, false);
    m_scrollBar->SetRenderedPosition(RangeOf(*m_scrollBar).Clamp(y));
    m_cache->ClearLaidOutItems();
    SendVScroll();
    RepaintScrollBar();
    return TRUE;
}

void CMediaGridView::SyncRenderedPosition() {
    m_owner.AssertOwner();
    m_scrollBar->SetRenderedPosition(m_scrollBar->Position());
    SendVScroll();
}

void CMediaGridView::SyncWithCurrentView(bool force) {
    m_owner.AssertOwner();
    if (!m_model) return;
    CCategoryView* current = m_model->CurrentView();
    int index = -1;
    for (size_t i = 0; i < m_model->ViewCount(); ++i) {
        if (m_model->GetViewAt(static_cast<int>(i)) == current) index = static_cast<int>(i);
    }
    if (index < 0) {
        m_view = nullptr;
        return;
    }
    // Compared before force resets the index, so a forced refresh of the same view keeps the
    // layout's current thumbnail size instead of taking the one stored in the view.
    const bool same = index == m_viewIndex;
    if (force) m_viewIndex = -1;
    if (m_viewIndex == index) return;
    if (m_viewIndex >= 0) {
        // The size goes back into the view being left, which must happen before the layout takes
        // over the new view's size below.
        if (CCategoryView* old = m_model->GetViewAt(m_viewIndex)) old->thumbSize = m_layout.ThumbSize();
    }
    m_viewIndex = index;
    m_view = current;
    if (!same) m_layout.SetThumbSize(current->thumbSize);
    m_cache->Clear();
    ResetAndScrollTo(0);
    m_host.SetThumbSizeSlider(m_layout.ThumbSize());
}

void CMediaGridView::ForgetView() {
    m_owner.AssertOwner();
    m_viewIndex = -1;
    m_view = nullptr;
}

void CMediaGridView::OnLibrarySwitch(bool leavingCloud, IGridScrollBar* newScrollBar) {
    m_owner.AssertOwner();
    // With the index at -1, the next SyncWithCurrentView treats the current view as new and writes
    // no size back into an earlier one.
    ForgetView();
    // The size must be read before the layout is set to 0 on the next line. It is stored when
    // entering the cloud library, as the setting belongs to the local one.
    if (!leavingCloud) StoreThumbSizeSetting(m_layout.ThumbSize());
    m_layout.SetThumbSize(0);
    SetScrollBar(newScrollBar);
    // The local library scrolls smoothly with its thumbnail worker running; the cloud library re-renders
    // each step and the local worker rests.
    m_smooth = leavingCloud;
    if (leavingCloud) m_cache->CancelDownloads();  // the cloud thumbnails asked for are no longer wanted
    if (CThumbWorker* worker = m_cache->Worker()) {
        worker->Pause(!leavingCloud);
        if (!leavingCloud) m_cache->CancelDownloads();
    }
}
