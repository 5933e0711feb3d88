/*
 * Runs the thumbnail popup of the map's markers: an outer window with the buttons and, inside it,
 * a strip that does the drawing. ShowForPlace sizes and positions the popup, then hands the place
 * to the strip, which clones it and draws into an off-screen canvas; painting just presents that
 * canvas. DrawItems rebuilds two lists as it goes, one for hit testing and one of slots still
 * waiting for a cloud thumbnail, which OnThumbnailArrived fills in later. Both lists borrow their
 * media pointers, so SetPlace must run before those media are freed.
 */
#include "browse/host/MarkerBrowser.h"

#include <algorithm>

#include "browse/grid/CellDrawing.h"
#include "browse/grid/GridThumbCache.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/EarthMarkers.h"
#include "browse/host/EarthPane.h"
#include "browse/host/MediaBrowserHost.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockDrawing.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"

namespace {

constexpr COLORREF kStripBackground = RGB(0, 0, 0);
constexpr int kVideoMarkOffset = 3;
constexpr int kMissingThumbBit = 8;  // cloud media whose thumbnail is known to be missing

// The pitch exceeds the slot size by two pixels, which is the gap between slots: slot 0 spans 2 to
// 130, slot 1 spans 132 to 260.
RECT SlotRect(int slot) {
    const int left = CMarkerStripWnd::kSlotLeft + CMarkerStripWnd::kSlotPitch * slot;
    return RECT{left, 0, left + CMarkerStripWnd::kSlotSize, CMarkerStripWnd::kSlotSize};
}

CTagModel* ModelOf(CEarthPane* pane) {
    return pane ? pane->Model() : nullptr;
}

}  // namespace

// ---- the strip ----

BEGIN_MESSAGE_MAP(CMarkerStripWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEACTIVATE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CMarkerStripWnd::CMarkerStripWnd(IMediaBrowserHost& host, CEarthPane* pane, CWnd* owner)
    : m_host(host), m_pane(pane), m_owner(owner) {}

// The window is destroyed while the strip's members still exist, because messages sent during
// destruction reach its handlers.
CMarkerStripWnd::~CMarkerStripWnd() {
    DestroyWindow();
}

BOOL CMarkerStripWnd::Create(CWnd* parent, const RECT& rect) {
    const char* windowClass =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_HAND));
    return CreateEx(0, windowClass, "", WS_CHILD | WS_VISIBLE, rect, parent, 0);
}

// Without a canvas there is nothing to paint from, so -1 makes the creation fail and Create
// returns FALSE.
int CMarkerStripWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    return m_canvas.Open(m_hWnd) ? 0 : -1;
}

void CMarkerStripWnd::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    // A collapsed window keeps its last usable size and canvas.
    if (width <= 0 || height <= 0) return;
    m_width = width;
    m_height = height;
    m_canvas.Ensure(width, height);
}

void CMarkerStripWnd::OnPaint() {
    CPaintDC paint(this);
    if (!m_canvas.Ensure(m_width, m_height)) return;
    m_canvas.Present(nullptr);
}

// The click is still delivered to OnLButtonDown; it just doesn't activate the window.
int CMarkerStripWnd::OnMouseActivate(CWnd*, UINT, UINT) {
    return MA_NOACTIVATE;
}

int CMarkerStripWnd::MediaCount() const {
    return m_place && m_place->children ? static_cast<int>(m_place->children->size()) : 0;
}

// Null for an index out of range and also for a child node that is no CMedia, so callers must test
// the result.
CMedia* CMarkerStripWnd::MediaAt(int index) const {
    return index >= 0 && index < MediaCount() ? dynamic_cast<CMedia*>((*m_place->children)[index]) : nullptr;
}

// The clone is made before reset frees the old copy. Both item lists are emptied here because
// DrawItems returns at once when there is no place and would leave their pointers behind.
void CMarkerStripWnd::SetPlace(const CTagTree* place) {
    m_place.reset(place ? place->Clone() : nullptr);
    m_first = 0;
    m_hoverId = 0;
    // The items point to the media of the place before.
    m_items.clear();
    m_pending.clear();
    UpdateButtons();
    DrawItems();
}

const CMarkerStripWnd::Item* CMarkerStripWnd::HitTest(CPoint point) const {
    for (const Item& item : m_items)
        if (::PtInRect(&item.rect, point)) return &item;
    return nullptr;
}

// The last start is the one that fills the strip: with 10 media m_first runs from 0 to 4, since 4
// + 6 is no longer below 10. With six or fewer it stays 0.
void CMarkerStripWnd::Scroll(bool next) {
    if (next && m_first + kMaxThumbs < MediaCount()) {
        ++m_first;
        DrawItems();
    } else if (!next && m_first > 0) {
        --m_first;
        DrawItems();
    }
    UpdateButtons();
}

void CMarkerStripWnd::UpdateButtons() {
    auto* browser = dynamic_cast<CSkinWnd*>(m_owner);
    CSkinLayout* layout = browser ? browser->Layout() : nullptr;
    if (!layout) return;
    const std::pair<UINT, bool> states[] = {{CMarkerBrowserWnd::kNext, m_first + kMaxThumbs < MediaCount()},
                                            {CMarkerBrowserWnd::kPrev, m_first > 0}};
    for (const auto& [id, enable] : states) {
        if (CWnd* button = layout->GetControl(static_cast<int>(id))) {
            button->EnableWindow(enable ? TRUE : FALSE);
            button->Invalidate();
        }
    }
}

// The returned rectangle becomes the item's hit area, so the empty margins around a narrow picture
// don't react to the mouse.
RECT CMarkerStripWnd::DrawIntoSlot(HDC dc, int slot, CImgBlock* picture, const CMedia& media) {
    const RECT slotRect = SlotRect(slot);
    RECT fitted{};
    ShrinkToBox(kSlotSize, kSlotSize, picture->width, picture->height, &fitted);
    ::OffsetRect(&fitted, slotRect.left, slotRect.top);
    StretchBlockToDC(picture, &fitted, dc);
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FrameRect(dc, &fitted, white);
    ::DeleteObject(white);
    CTagModel* model = ModelOf(m_pane);
    if (media.mediaType == 1 && model) {
        if (CImgBlock* mark = model->GetVideoTagImage(true))
            DrawBlockToDC(mark, nullptr, dc, fitted.left + kVideoMarkOffset, fitted.top + kVideoMarkOffset);
    }
    return fitted;
}

void CMarkerStripWnd::DrawItems() {
    // SetPlace(nullptr) and a strip without a usable size both end here, before the lists are
    // touched.
    if (!m_place || !m_canvas.Ensure(m_width, m_height)) return;
    const bool cloud = IsCloudLibraryShown();
    CMediaGridView* grid = m_pane ? m_pane->Grid() : nullptr;
    CGridThumbCache* cache = grid ? grid->GetThumbCache() : nullptr;
    CTagModel* model = ModelOf(m_pane);
    HDC dc = m_canvas.BeginDraw();
    if (!dc) return;
    const RECT all{0, 0, m_width, m_height};
    HBRUSH background = ::CreateSolidBrush(kStripBackground);
    ::FillRect(dc, &all, background);
    ::DeleteObject(background);
    m_items.clear();
    m_pending.clear();
    int slot = 0;
    // Slot and index advance separately. If the second of three local media has no stored
    // thumbnail, slot 0 holds index 0 and slot 1 holds index 2; the item keeps the list index,
    // which opening the medium needs. In the cloud library the loop draws nothing when the grid
    // has no cache.
    for (int index = m_first; index < MediaCount() && slot < kMaxThumbs && (!cloud || cache); ++index) {
        CMedia* media = MediaAt(index);
        if (!media) continue;
        std::unique_ptr<CImgBlock> thumb;
        if (cloud) {
            // A medium flagged as missing isn't asked for, but it still takes a placeholder slot
            // and can be pointed at and clicked.
            if (!(media->status & kMissingThumbBit)) thumb = cache->LoadThumbnail(*media, kSlotSize);
            if (!thumb) {
                // The placeholder's slot waits for the cache's download.
                m_pending.push_back({SlotRect(slot), index, media});
                m_items.push_back({SlotRect(slot), index, media});
                ++slot;
                continue;
            }
        } else if (model) {
            thumb = model->Library().LoadThumbnail(media, kSlotSize, kSlotSize, 0);
        }
        // A local medium without a stored thumbnail takes no slot.
        if (!thumb) continue;
        m_items.push_back({DrawIntoSlot(dc, slot, thumb.get(), *media), index, media});
        ++slot;
    }
    m_canvas.EndDraw(dc);
    if (GetSafeHwnd()) {
        m_canvas.Present(nullptr);
        Invalidate(FALSE);
    }
}

// Finds the waiting slot by id and type together, not by pointer, so the record may be another
// object than the strip's medium. A thumbnail for media not on display is ignored, and one that
// can't be decoded leaves the slot waiting.
void CMarkerStripWnd::OnThumbnailArrived(const CMedia* record, const BYTE* jpeg, int size) {
    if (!record) return;
    const auto pending = std::find_if(m_pending.begin(), m_pending.end(), [&](const Item& item) {
        return item.media->mediaId == record->mediaId && item.media->mediaType == record->mediaType;
    });
    if (pending == m_pending.end()) return;
    std::unique_ptr<CImgBlock> picture = DecodeJpegThumbnail(jpeg, size, kSlotSize);
    if (!picture) return;
    // Turns the slot's rectangle back into its number: a left edge of 262 gives (262 - 2) / 130 =
    // 2. This works because a pending entry keeps the whole slot, not a fitted rectangle.
    const int slot = (pending->rect.left - kSlotLeft) / kSlotPitch;
    HDC dc = m_canvas.BeginDraw();
    if (!dc) return;
    HBRUSH background = ::CreateSolidBrush(kStripBackground);
    ::FillRect(dc, &pending->rect, background);
    ::DeleteObject(background);
    const RECT fitted = DrawIntoSlot(dc, slot, picture.get(), *pending->media);
    m_canvas.EndDraw(dc);
    // The hit area shrinks from the whole slot to the picture. This must come before the erase,
    // which ends the life of the pending entry.
    for (Item& item : m_items)
        if (item.media == pending->media) item.rect = fitted;
    m_pending.erase(pending);
    Invalidate(FALSE);
}

void CMarkerStripWnd::OnLButtonDown(UINT flags, CPoint point) {
    const Item* hit = HitTest(point);
    CMediaGridView* grid = m_pane ? m_pane->Grid() : nullptr;
    if (hit && grid && m_place) {
        // The position is copied out before the popup hides. SendMessage returns after OnHide has
        // run, so the focus has already gone back to the pane when the grid opens the medium.
        const GridPosition position{m_place->index, hit->index};
        m_owner->SendMessage(WM_COMMAND, CMarkerBrowserWnd::kHide, 0);
        grid->OpenInSingleView(&position);
    }
    CWnd::OnLButtonDown(flags, point);
}

void CMarkerStripWnd::OnMouseMove(UINT flags, CPoint point) {
    const Item* hit = HitTest(point);
    // The status line is rewritten when the pointer reaches another medium, not on every move.
    // Leaving the thumbnails keeps the last id.
    if (hit && hit->media->mediaId != m_hoverId) {
        m_hoverId = hit->media->mediaId;
        m_host.UpdateStatusText(hit->media, 2);
    }
    CWnd::OnMouseMove(flags, point);
}

// ---- the browser ----

BEGIN_MESSAGE_MAP(CMarkerBrowserWnd, CSkinWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CMarkerBrowserWnd::kPrev, OnPrev)
ON_COMMAND(CMarkerBrowserWnd::kNext, OnNext)
ON_COMMAND(CMarkerBrowserWnd::kHide, OnHide)
END_MESSAGE_MAP()

int CMarkerBrowserWnd::WidthForMedia(int mediaCount) {
    // The 58 is the 56 pixels of kSideWidth plus the left margin of 2. Two media give 3 slots and
    // a width of 448, so the strip gets 392 = 2 + 3 * 130; ten media stop at 6 slots and 838.
    const int slots = std::min(std::max(mediaCount, 0) + 1, CMarkerStripWnd::kMaxThumbs);
    return slots * CMarkerStripWnd::kSlotPitch + 58;
}

CMarkerBrowserWnd::CMarkerBrowserWnd(IMediaBrowserHost& host, CEarthPane* pane)
    : CSkinWnd("markerbrowser", kMarkerBrowserClasses), m_host(host), m_pane(pane) {}

// The strip goes first, as it points back to this window as its owner.
CMarkerBrowserWnd::~CMarkerBrowserWnd() {
    m_strip.reset();
    DestroyWindow();
}

BOOL CMarkerBrowserWnd::CreateFor(CWnd* owner) {
    return CreateLayeredPopup(owner);
}

int CMarkerBrowserWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    for (UINT id : {kPrev, kNext}) {
        if (auto* button = dynamic_cast<CGraphButton*>(m_layout->GetControl(static_cast<int>(id)))) {
            button->m_selfManaged = TRUE;
            button->m_autoRepeat = TRUE;
        }
    }
    RECT rect{};
    if (!m_layout->GetItemRect("BrowserRect", &rect, nullptr)) return -1;
    m_strip = std::make_unique<CMarkerStripWnd>(m_host, m_pane, this);
    return m_strip->Create(this, rect) ? 0 : -1;
}

// This can run before the strip exists, hence the test. The strip keeps its skin position and
// fixed height and follows the width. The system owns the region once it is set, so it isn't
// deleted here.
void CMarkerBrowserWnd::OnSize(UINT type, int width, int height) {
    CSkinWnd::OnSize(type, width, height);
    if (m_strip && m_strip->GetSafeHwnd())
        m_strip->SetWindowPos(nullptr, 0, 0, std::max(0, width - kSideWidth), CMarkerStripWnd::kSlotSize,
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, width + 1, height + 1, 6, 6), TRUE);
}

int CMarkerBrowserWnd::ShowForPlace(std::int64_t placeId) {
    CTagTree* place = m_pane ? m_pane->FindMarker(placeId) : nullptr;
    // This test also guarantees that the children list read below exists.
    if (!earth::HasMedia(place) || !m_strip) return 0;
    m_host.SetPopupActive(TRUE);
    const int width = WidthForMedia(static_cast<int>(place->children->size()));
    const int height = SkinHeight();
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Centred on the cursor and pushed back inside the screen: a width of 448 with the cursor at x
    // = 100 gives -124, which becomes 0. The window sits above the cursor, or starts at it when
    // there is no room above.
    int left = cursor.x - width / 2;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    if (left + width > screenWidth) left = screenWidth - width;
    if (left < 0) left = 0;
    int top = cursor.y - height;
    if (top < 0) top = cursor.y;
    // Resizing first lets OnSize widen the strip, so that SetPlace draws into a canvas of the new
    // width.
    SetWindowPos(nullptr, left, top, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
    m_strip->SetPlace(place);
    return 1;
}

// The window is hidden before the focus moves, so the OnKillFocus that SetFocus causes finds it
// invisible and doesn't call Hide again.
void CMarkerBrowserWnd::Hide() {
    ShowWindow(SW_HIDE);
    if (m_pane && m_pane->GetSafeHwnd()) m_pane->SetFocus();
    m_host.SetPopupActive(FALSE);
}

// The strip is emptied even when the popup is already hidden, because Hide leaves the last place
// in it. Unlike Hide, this leaves the focus alone.
void CMarkerBrowserWnd::ForgetPlace() {
    if (m_strip) m_strip->SetPlace(nullptr);
    if (!GetSafeHwnd() || !IsWindowVisible()) return;
    ShowWindow(SW_HIDE);
    m_host.SetPopupActive(FALSE);
}

void CMarkerBrowserWnd::OnThumbnailArrived(const CMedia* record, const BYTE* jpeg, int size) {
    if (m_strip) m_strip->OnThumbnailArrived(record, jpeg, size);
}

void CMarkerBrowserWnd::OnPrev() {
    if (m_strip) m_strip->Scroll(false);
}

void CMarkerBrowserWnd::OnNext() {
    if (m_strip) m_strip->Scroll(true);
}

void CMarkerBrowserWnd::OnHide() {
    Hide();
}

// Escape is caught before dispatch, so it also works while a child of the popup has the focus.
BOOL CMarkerBrowserWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        Hide();
        return TRUE;
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

void CMarkerBrowserWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    CRect window;
    GetWindowRect(&window);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Arrow keys scroll while the mouse is over the popup; the base class receives the key in
    // either case.
    if (m_strip && window.PtInRect(cursor)) {
        if (key == VK_LEFT || key == VK_UP) m_strip->Scroll(false);
        if (key == VK_RIGHT || key == VK_DOWN) m_strip->Scroll(true);
    }
    CSkinWnd::OnKeyDown(key, repeat, flags);
}

BOOL CMarkerBrowserWnd::OnMouseWheel(UINT, short delta, CPoint) {
    // One step per event, however many notches it carries.
    if (m_strip && delta / WHEEL_DELTA != 0) m_strip->Scroll(delta < 0);
    return TRUE;
}

// The strip counts as part of the popup. A null window, as when the focus leaves the program,
// hides it too.
void CMarkerBrowserWnd::OnKillFocus(CWnd* next) {
    CSkinWnd::OnKillFocus(next);
    const HWND gaining = next ? next->GetSafeHwnd() : nullptr;
    if (gaining != m_hWnd && (!m_strip || gaining != m_strip->GetSafeHwnd()) && IsWindowVisible()) Hide();
}

// A press on the popup's own surface is passed on as a press on a caption, which lets the user
// drag a window that has no title bar.
void CMarkerBrowserWnd::OnLButtonDown(UINT flags, CPoint point) {
    CSkinWnd::OnLButtonDown(flags, point);
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}
