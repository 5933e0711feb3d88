// The grid's selection and input: clicks with Shift and Ctrl, the keys, the wheel, a double click, the
// rubber band with its auto-scroll, and what the rest of the window is told about the focus.
#include <algorithm>

#include "browse/grid/CellDrawing.h"
#include "browse/grid/GridContextMenu.h"
#include "browse/grid/GridDragDrop.h"
#include "browse/grid/GridViewParts.h"
#include "browse/grid/MediaGridView.h"
#include "browse/grid/MiniMapView.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/model/TagModel.h"
#include "browse/model/WebThumbCache.h"
#include "cloud/client/ConnectionLost.h"
#include "cloud/worker/TransferTask.h"
#include "media/image/PixelOps.h"
#include "media/text/BlockFrames.h"
#include "platform/ui/Messaging.h"

namespace {
// DrawRectFrame gets this colour with red and blue swapped, while TintRect takes kBandTint as it
// stands.
constexpr std::uint32_t kBandFrame = 0xC4AA9A;
constexpr std::uint32_t kBandTint = 0xCFD9E8;
}  // namespace

using gridview::AsSurface;

// ---- selection ----

BOOL CMediaGridView::ClearSelection() {
    // The result tells whether the selection changed. Nothing is redrawn here, so the caller has
    // to do it.
    m_owner.AssertOwner();
    return m_selection.Clear();
}

void CMediaGridView::RedrawAllCells() {
    m_host.ServedThumbnailsChanged();  // the selection or the focus changed
    if (!m_bandA) return;
    m_cache->RedrawAll(m_bandA.get(), m_bandOffset);
    CopyShownToScreenCopy();
    // A running animation presents its own frames; showing m_finalY now would make the picture
    // jump to the end of the scroll.
    if (!m_animation.active) PresentFrom(m_finalY);
}

// An open single view is told to open the focused medium; otherwise the status text is updated.
// With compareWithShown, a medium the single view already shows is not opened again. The message
// is posted, so it is handled after the current handler has returned.
void CMediaGridView::NotifyFocus(bool compareWithShown) {
    m_host.ServedThumbnailsChanged();
    const CMedia* focused = GetFocusedItem(nullptr);
    if (CWnd* single = m_host.SingleBrowserWindow()) {
        if (compareWithShown && focused && m_host.SingleBrowserMediaId() == focused->mediaId) return;
        single->PostMessage(WM_OPEN_FOCUSED_MEDIA, 0, 0);
        return;
    }
    m_host.UpdateStatusText(focused, 2);
}

CMedia* CMediaGridView::MoveFocus(bool forward, const GridPosition* position, bool notify) {
    m_owner.AssertOwner();
    const GridPosition start = position ? *position : m_selection.Focus();
    // The start comes from the focus, so the step is worked out before the selection is cleared.
    // Without a next item the selection is left untouched and null is returned.
    const auto next = GridSelection::Step(start, forward, m_layout.Counts());
    if (!next) return nullptr;
    // ScrollToItem can send WM_VSCROLL and so draw cells at once; clearing first keeps the old
    // selection out of that picture. The new one is set afterwards and drawn by RedrawAllCells.
    m_selection.Clear();
    BOOL scrolled = FALSE;
    ScrollToItem(&scrolled, &*next, true);
    m_selection.SelectOnly(*next);
    RedrawAllCells();
    if (notify) NotifyFocus(false);
    return GetItemAt(*next);
}

BOOL CMediaGridView::SelectAndNotify(const GridPosition* position) {
    m_owner.AssertOwner();
    // A null position drops the selection and succeeds without a call to NotifyFocus.
    if (!position) {
        m_selection.Clear();
        RedrawAllCells();
        return TRUE;
    }
    if (position->group < 0 || position->item < 0) return FALSE;
    BOOL scrolled = FALSE;
    // FALSE here means the position lies outside the layout, and the selection is then left alone.
    // An item that needs no scrolling still gives TRUE.
    if (!ScrollToItem(&scrolled, position, true)) return FALSE;
    m_selection.SelectOnly(*position);
    RedrawAllCells();
    NotifyFocus(false);
    return TRUE;
}

BOOL CMediaGridView::FocusFirstVisibleItem() {
    m_owner.AssertOwner();
    if (!BandShown() || m_band.firstItem < 0) return FALSE;
    const GridPosition first{m_band.groupIndex, m_band.firstItem};
    // An item that already has the focus counts as success, without a redraw or another
    // notification.
    if (m_selection.Focus() == first) return TRUE;
    return SelectAndNotify(&first);
}

BOOL CMediaGridView::OpenInSingleView(const GridPosition* position) {
    m_owner.AssertOwner();
    if (!m_host.HasMediaBrowser()) return FALSE;
    if (position) {
        // Recorded as if the item had been clicked, since a later double click selects m_lastHit
        // again.
        m_lastHit = *position;
        m_selection.SelectOnly(*position);
    }
    if (CWnd* single = m_host.SingleBrowserWindow()) {
        if (position && BandShown()) RedrawAllCells();
        single->PostMessage(WM_OPEN_FOCUSED_MEDIA, 0, 0);
        return TRUE;
    }
    if (m_view) m_view->thumbSize = m_layout.ThumbSize();
    if (!m_host.OpenSingleMediaView()) {
        if (BandShown()) RedrawAllCells();
        return FALSE;
    }
    if (position) {
        // Selected again after the view has opened, because ScrollToItem is called with null below
        // and therefore goes to the focus. A scroll draws the cells itself, so RedrawAllCells is
        // needed when there was none.
        m_selection.SelectOnly(*position);
        BOOL scrolled = FALSE;
        ScrollToItem(&scrolled, nullptr, false);
        if (!scrolled) RedrawAllCells();
    }
    return TRUE;
}

BOOL CMediaGridView::SelectFirstOrLast(bool last) {
    m_owner.AssertOwner();
    const auto target = GridSelection::FirstOrLast(last, m_layout.Counts());
    if (!target) return FALSE;
    m_selection.SelectOnly(*target);
    NotifyFocus(false);
    return TRUE;
}

// ---- input ----

void CMediaGridView::OnLButtonDown(UINT flags, CPoint point) {
    if (m_rubber.active) return;
    // With the capture, moves and the release still arrive when the cursor leaves the window,
    // which the rubber band's auto-scroll relies on. It is taken before the early return below,
    // and OnLButtonUp releases it in either case.
    SetCapture();
    m_rubber.armed = m_rubber.active = false;
    m_pressedOnItem = false;
    // While the picture is moving, the scroll position need not match what is on screen, so a hit
    // test could find the wrong cell.
    if (m_animation.active || m_continuous || !BandShown()) return;
    SetFocus();
    const int position = m_scrollBar->Position();
    GridPosition hit;
    int part = 0;
    // Hit tests work in content coordinates: a click at y 50 with the window scrolled to 1200
    // tests y 1250.
    CGridThumbCache::Cell* cell = m_cache->HitTestPart(point.x, point.y + position, &hit, &part);
    m_lastHit = hit;
    if (cell) {
        CheckMissingFiles(false);
    } else {
        m_rubber.armed = true;
        m_rubber.anchorX = point.x;
        // The anchor's y is kept in content coordinates, so it stays on the same spot while the
        // band scrolls the grid; x needs no conversion, as scrolling is vertical.
        m_rubber.anchorY = point.y + position;
    }
    bool changed = false;
    // The order decides: Shift wins over Ctrl, and both win over the place icon, so a click on the
    // icon with either key held changes the selection and opens no picker.
    if (flags & MK_SHIFT) {
        changed = m_selection.ExtendTo(hit, m_layout.Counts());
    } else if (flags & MK_CONTROL) {
        changed = m_selection.Toggle(hit);
    } else if (cell && part == 2) {
        m_selection.SelectOnly(hit);
        RedrawAllCells();
        NotifyFocus(true);
        // Posted, so the picker runs after this handler has returned. m_pressedOnItem is still
        // false here, so moving the mouse starts no drag.
        PostMessage(WM_GRID_PLACE_PICKER, static_cast<WPARAM>(hit.group), static_cast<LPARAM>(hit.item));
        return;
    } else if (cell) {
        // A plain press on a cell is what prepares a drag; presses with Shift or Ctrl do not get
        // here.
        m_pressedOnItem = true;
        m_pressPoint = point;
        changed = m_selection.Press(hit);
    } else {
        changed = m_selection.Clear();
    }
    if (changed) RedrawAllCells();
    if (cell) NotifyFocus(true);
}

void CMediaGridView::OnLButtonUp(UINT, CPoint point) {
    ReleaseCapture();
    m_pressedOnItem = false;
    m_rubber.armed = false;
    m_pressPoint = CPoint(-1, -1);
    if (m_rubber.active) {
        m_rubber.active = false;
        // The hits are read from the snapshot, so this must run before DropRubberBand discards it.
        FinishRubberBand(point.x, point.y);
        DropRubberBand();
        // The band was painted straight to the window, so the rendered position and m_shownPos are
        // reset and a WM_VSCROLL is sent to bring back the normal picture.
        m_scrollBar->SetRenderedPosition(m_scrollBar->Position());
        m_shownPos = -1;
        SendVScroll();
    }
}

void CMediaGridView::OnLButtonDblClk(UINT, CPoint) {
    // With a single view already open, the presses have told it about the focus through
    // NotifyFocus, so there is nothing left to open.
    if (!m_host.HasMediaBrowser() || m_host.SingleBrowserWindow()) return;
    if (!GetFocusedItem(nullptr)) return;
    if (m_view) m_view->thumbSize = m_layout.ThumbSize();
    MSG msg;
    // Mouse and keyboard messages still queued are discarded, so that leftovers of the double
    // click do not act on the view about to open.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
    }
    if (!m_host.OpenSingleMediaView()) {
        RedrawBand();
        return;
    }
    // m_lastHit comes from the press before the double click. If it is not valid in the layout,
    // the selection stays and ScrollToItem goes to the current focus.
    if (m_layout.IsValid(m_lastHit)) m_selection.SelectOnly(m_lastHit);
    BOOL scrolled = FALSE;
    ScrollToItem(&scrolled, nullptr, false);
    if (!scrolled) RedrawBand();
    NotifyFocus(false);
}

void CMediaGridView::OnMouseMove(UINT flags, CPoint point) {
    if (!(flags & MK_LBUTTON)) return;
    if (m_rubber.active) {
        UpdateRubberBand(point.x, point.y);
    } else if (m_pressedOnItem) {
        StartMediaDrag();
        m_pressedOnItem = false;
    } else if (m_rubber.armed) {
        // The first move after a press on empty space turns the armed band into an active one, so
        // a click without a move never becomes a band.
        m_rubber.active = true;
        UpdateRubberBand(point.x, point.y);
    }
}

BOOL CMediaGridView::OnMouseWheel(UINT, short delta, CPoint) {
    // One row per message, whatever the delta.
    if (!m_rubber.active && delta / 120 != 0) ScrollByRow(delta < 0);
    return TRUE;
}

void CMediaGridView::OnKeyDown(UINT key, UINT, UINT) {
    // Left, Right, Backspace and Space move the focus; Up, Down and the page keys scroll and leave
    // the selection alone; Home and End do both.
    switch (key) {
        case VK_BACK:
        case VK_LEFT:
            MoveFocus(false, nullptr, true);
            break;
        case VK_SPACE:
        case VK_RIGHT:
            MoveFocus(true, nullptr, true);
            break;
        case VK_PRIOR:
        case VK_NEXT:
            ScrollByPage(key == VK_NEXT);
            break;
        case VK_HOME:
        case VK_END:
            ScrollToEnd(key == VK_END);
            break;
        case VK_UP:
        case VK_DOWN:
            ScrollByRow(key == VK_DOWN);
            break;
        case VK_DELETE:
            // The shortcuts the context menu shows beside its two delete items.
            OnMediaCommand(GetKeyState(VK_CONTROL) < 0 ? gridcmd::kDeleteToTrash
                                                       : gridcmd::kRemoveFromLibrary);
            break;
        case VK_RETURN:
            // The shortcut the context menu shows beside "View + Edit" / "Play" (Ctrl+Enter comes as the
            // frame's accelerator).
            if (GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0)
                OnMediaCommand(gridcmd::kViewOrPlay);
            break;
        case 'A':
            // GetKeyState is negative while the key is held. SelectAll comes second in the
            // condition, so a plain A selects nothing.
            if (GetKeyState(VK_CONTROL) < 0 && m_selection.SelectAll(m_layout.Counts())) {
                RedrawAllCells();
                NotifyFocus(true);
            }
            break;
        case VK_ESCAPE:
            OnEscapeKey();
            break;
        default:
            break;
    }
}

// Escape leaves the single view beside the grid, or else drops the selection.
void CMediaGridView::OnEscapeKey() {
    if (CWnd* single = m_host.SingleBrowserWindow()) {
        single->PostMessage(WM_COMMAND, kCloseSingleBrowserCommand, 0);
        return;
    }
    // With nothing selected there is no change to draw and the status text stays.
    if (!m_selection.Clear()) return;
    RedrawAllCells();
    m_host.UpdateStatusText(nullptr, 2);
}

void CMediaGridView::OnTimer(UINT_PTR id) {
    if (id == kScrollAnimationTimer) {
        AnimationTick();
    } else if (id == kContinuousScrollTimer) {
        ContinuousTick();
    } else if (id == kDragScrollTimer && m_dragDrop) {
        m_dragDrop->OnScrollTimer();
    } else if (id == kRubberBandTimer) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        // A cursor resting outside the window sends no moves, so the timer makes one up at its
        // present place. MK_LBUTTON is needed because OnMouseMove ignores moves without it;
        // UpdateRubberBand then scrolls one more row.
        SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cursor.x, cursor.y));
    }
}

// The context menu and its commands come with the grid commands; a right press only moves nothing yet.
// The place picker: the mini map of the medium at (group, item).
LRESULT CMediaGridView::OnPlacePicker(WPARAM group, LPARAM item) {
    CMiniMapView::Run(this, GridPosition{static_cast<int>(group), static_cast<int>(item)});
    return 0;
}

// A cloud thumbnail download ended: its medium is redrawn with the thumbnail, or with the missing-thumbnail
// placeholder when the object does not exist; any other failure pauses the downloads and tells the frame
// the connection is lost.
LRESULT CMediaGridView::OnTransferItemDone(WPARAM, LPARAM lParam) {
    // The message hands over ownership of the task, so it is adopted before anything can return
    // and is freed on every path.
    const std::unique_ptr<cloud::CTransferTask> task =
        platform::ui::AdoptPayload<cloud::CTransferTask>(lParam);
    CWebThumbCache* thumbs = m_model ? m_model->WebThumbs() : nullptr;
    if (!task || !thumbs) return 0;
    // The cache hears of the arrival before the check whether the cloud library is shown, so a
    // download that ends after a switch is still accounted for.
    const WebThumbArrival arrival = thumbs->Arrive(*task);
    const CMedia* fetched = CWebThumbCache::ThumbTaskMedia(*task);
    if (arrival == WebThumbArrival::kForeign || !fetched) return 0;
    if (arrival == WebThumbArrival::kFailed) {
        if (IThumbLoader* loader = m_cache->Loader()) loader->PauseDownloads(true);
        if (CWnd* main = m_host.FrameWindow())
            main->SendMessage(cloud::WM_CLOUD_CONNECTION_LOST, static_cast<WPARAM>(task->status), 0);
        return 0;
    }
    if (!m_model->CloudShown()) return 0;
    // The task has its own medium, so the one in the shown list is looked up by id. It may no
    // longer be there, and then there is nothing to redraw.
    CMedia* media = CTagModel::FindMediaInGroups(GetShownList(), fetched->mediaId, nullptr);
    if (!media) return 0;
    if (arrival == WebThumbArrival::kNoThumbnail) {
        // The bit must be set before the refresh, which gets no bytes and has to draw the cell
        // from the medium's state.
        media->status |= CWebThumbCache::kNoThumbnailBit;
        RefreshItemThumbnail(media, nullptr, 0);
    } else {
        media->status &= ~CWebThumbCache::kNoThumbnailBit;
        // The view points into the task's buffer, which lives until this method returns.
        const std::string_view bytes = task->ReceivedData();
        RefreshItemThumbnail(media, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             static_cast<int>(bytes.size()));
    }
    return 0;
}

// ---- rubber band ----

void CMediaGridView::UpdateRubberBand(int x, int y) {
    const int position = m_scrollBar->Position();
    const bool scrollUp = y < 0 && position > 0;
    const bool scrollDown = y > m_height && position < m_scrollBar->Maximum();
    // Auto-scroll needs both a cursor beyond the edge and room left in that direction; at either
    // end of the range the timer is stopped again.
    if (scrollUp || scrollDown) {
        if (!m_rubber.timer) m_rubber.timer = SetTimer(kRubberBandTimer, 100, nullptr);
    } else if (m_rubber.timer) {
        KillTimer(kRubberBandTimer);
        m_rubber.timer = 0;
    }
    if (!m_rubber.shown && m_display) {
        // shown holds the grid's picture without the band and composed is where the band is drawn
        // over it. Both are made on the first move and kept until DropRubberBand.
        m_rubber.shown = AsSurface(m_display->CreateSurface(0, m_width, m_height, true, kBlockDibSurface));
        m_rubber.composed = AsSurface(m_display->CreateSurface(0, m_width, m_height, true, kBlockDibSurface));
        m_cache->SnapshotItemRects();
        if (m_rubber.shown) BltSurface(nullptr, m_rubber.shown.get(), m_bandB.get(), nullptr);
    }
    // The timer may have been started a few lines above, so the first move beyond the edge scrolls
    // at once. Real moves out there scroll a row too, not just the ticks.
    if (m_rubber.timer && (scrollUp || scrollDown)) {
        m_scrollBar->SetPosition(position + (scrollUp ? -m_layout.Pitch() : m_layout.Pitch()), true);
        FindBandTop();
        RenderBand();
        if (m_rubber.shown) BltSurface(nullptr, m_rubber.shown.get(), m_bandB.get(), nullptr);
    }
    // Read again, because the scroll above may have changed the position.
    const int now = m_scrollBar->Position();
    int anchorY = m_rubber.anchorY - now;
    anchorY = y + now >= m_rubber.anchorY ? std::min(anchorY, m_height) : std::max(anchorY, 0);
    if (!m_rubber.shown || !m_rubber.composed) return;
    // Starting from the plain picture wipes out the band and the highlights of the previous move.
    BltSurface(nullptr, m_rubber.composed.get(), m_rubber.shown.get(), nullptr);
    RECT band{std::min(m_rubber.anchorX, x), std::min(anchorY, y), std::max(m_rubber.anchorX, x),
              std::max(anchorY, y)};
    // Unlike band, this rectangle is not cut to the window, so it also covers the part of the band
    // that has scrolled out of sight.
    const RECT content{std::min(m_rubber.anchorX, x), std::min(m_rubber.anchorY, y + now),
                       std::max(m_rubber.anchorX, x), std::max(m_rubber.anchorY, y + now)};
    m_cache->HighlightItemsInRect(m_rubber.composed.get(), content, now);
    band.left = std::max<LONG>(band.left, 0);
    band.right = std::min<LONG>(band.right, m_width);
    // A band that goes on beyond the window gets its edge one pixel outside: anchored at 900 with
    // the window at 1200, the top becomes -1, so no frame line closes it off. The bottom does the
    // same with m_height + 1.
    band.top = std::max<LONG>(band.top, m_rubber.anchorY < now ? -1 : 0);
    band.bottom = std::min<LONG>(band.bottom, m_rubber.anchorY > now + m_height ? m_height + 1 : m_height);
    DrawRectFrame(&band, m_rubber.composed.get(), SwapRedBlue(kBandFrame));
    // The tint stays inside the one-pixel frame: a band 100 wide is tinted 98 wide, starting at
    // left + 1.
    TintRect(kBandTint, 80, m_rubber.composed.get(), band.left + 1, band.top + 1, band.right - band.left - 2,
             band.bottom - band.top - 2);
    m_display->BltToWindow(m_rubber.composed.get(), 0, 0, nullptr, m_width, m_height);
}

void CMediaGridView::FinishRubberBand(int x, int y) {
    const int position = m_scrollBar->Position();
    const RECT content{std::min(m_rubber.anchorX, x), std::min(m_rubber.anchorY, y + position),
                       std::max(m_rubber.anchorX, x), std::max(m_rubber.anchorY, y + position)};
    const auto hits = m_cache->ItemsInRect(content);
    // A rectangle of one pixel finds the item under the cursor, if there is one. Both queries must
    // come before the snapshot is dropped.
    const auto under = m_cache->ItemsInRect(RECT{x, y + position, x + 1, y + position + 1});
    m_selection.FinishBand(hits, under.empty() ? std::nullopt : std::optional<GridPosition>(under.front()));
    m_cache->DropSnapshot();
}

// Frees both surfaces, so the next band copies the grid's picture and takes its snapshot anew.
void CMediaGridView::DropRubberBand() {
    if (m_rubber.timer) KillTimer(kRubberBandTimer);
    m_rubber.timer = 0;
    m_rubber.shown.reset();
    m_rubber.composed.reset();
    m_cache->DropSnapshot();
}
