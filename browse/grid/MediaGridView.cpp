/*
 * Draws the shown list as groups of thumbnail rows in a scrolling child window. A layout turns the
 * list and the client width into boxes, FindBandTop and RenderBand compose the rows for the
 * current scroll position on band A, and PresentFrom copies one client height of it to the window.
 * Band B keeps a copy of the last composed view, from which the next scroll step is built, so both
 * must change together. Pictures come from a cache fed by a loader and an optional worker, whose
 * results are posted back to this window. After a layout change the order is layout, band top,
 * render, present.
 */
#include "browse/grid/MediaGridView.h"

#include <algorithm>
#include <cstring>

#include "browse/grid/CellDrawing.h"
#include "browse/grid/GridContextMenu.h"
#include "browse/grid/GridDragDrop.h"
#include "browse/grid/GridScroll.h"
#include "browse/grid/GridViewParts.h"
#include "browse/grid/LibraryThumbLoader.h"
#include "browse/grid/ShownLibraryThumbLoader.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/lists/DateLabels.h"
#include "browse/model/TagModel.h"
#include "browse/model/WebThumbCache.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/display/DDrawDisplay.h"
#include "media/image/PixelOps.h"
#include "media/text/BlockFrames.h"
#include "platform/base/StartupTrace.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Messaging.h"
#include "shell/app/MyApp.h"
#include "shell/app/TextDrawing.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"

namespace {

constexpr COLORREF kHeaderText = 0x2D2F36;  // a GDI colour: red 0x36, green 0x2F, blue 0x2D
constexpr UINT kTextFlags = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;

LOGFONTA HeaderFont() {
    LOGFONTA font{};
    // A negative height asks GDI for the character height, here 12 pixels in a pixel-mapped
    // context, without the internal leading.
    font.lfHeight = -12;
    font.lfWeight = 500;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = 6;
    font.lfPitchAndFamily = FF_SWISS;
    // The structure starts zeroed and the last byte is never written, so the name stays
    // terminated.
    std::strncpy(font.lfFaceName, "Verdana", sizeof font.lfFaceName - 1);
    return font;
}

}  // namespace

namespace gridview {

void StoreThumbSizeSetting(int size) {
    CMyApp* app = GetMyApp();
    if (CUIConfig* config = app ? app->UIConfig() : nullptr) config->m_thumbSize = size;
}

}  // namespace gridview

using gridview::AsSurface;
using gridview::StoreThumbSizeSetting;

BEGIN_MESSAGE_MAP(CMediaGridView, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_VSCROLL()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_TIMER()
ON_WM_RBUTTONDOWN()
ON_MESSAGE(WM_GRID_PLACE_PICKER, OnPlacePicker)
ON_MESSAGE(WM_TRANSFER_ITEM_DONE, OnTransferItemDone)
ON_MESSAGE(WM_THUMB_ARRIVED, OnThumbArrived)
ON_MESSAGE(CMediaGridView::kPresentMessage, OnPresent)
ON_COMMAND(CMediaGridView::kImportButtonId, OnImportButton)
ON_WM_CHAR()
ON_COMMAND_RANGE(gridcmd::kAttachTag, gridcmd::kLastMediaCommand, OnMediaCommandMessage)
END_MESSAGE_MAP()

CMediaGridView::CMediaGridView(IGridHost& host)
    : m_host(host), m_cache(std::make_unique<CGridThumbCache>(this)) {}

CMediaGridView::~CMediaGridView() {
    // The worker posts to this window: stop it first.
    m_cache->SetWorker(nullptr);
    // Destroying the window here lets OnDestroy still run with this class's members alive; in the
    // base destructor its handlers could no longer be reached.
    DestroyWindow();
}

BOOL CMediaGridView::Create(CWnd* parent, const RECT& rect, UINT id) {
    m_owner.AssertOwner();
    // Without CS_DBLCLKS the window would get no double-click messages. The null background brush
    // goes with OnEraseBkgnd, as the band paints the whole client area.
    LPCSTR windowClass =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW), nullptr);
    return CreateEx(0, windowClass, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CMediaGridView::OnCreate(LPCREATESTRUCT create) {
    if (CWnd::OnCreate(create) == -1) return -1;
    // The exception must not leave the window procedure; returning -1 makes the creation fail
    // instead.
    try {
        m_display = std::make_unique<CDDrawDisplay>(m_hWnd);
    } catch (...) {
        return -1;
    }
    m_dragDrop = std::make_unique<CGridDragDrop>(*this);
    m_dragDrop->Register();
    return 0;
}

void CMediaGridView::SetTagModel(CTagModel* model, bool threaded) {
    m_owner.AssertOwner();
    m_model = model;
    if (!model) return;
    // The worker posts to this window, so it is made only once the window exists. Calling this
    // before Create therefore leaves the grid with the loader alone, even when threaded is set.
    auto worker = threaded && m_hWnd ? MakeLibraryThumbWorker(model->Library(), m_hWnd) : nullptr;
    SetThumbSource(std::make_unique<CShownLibraryThumbLoader>(*model, *this), std::move(worker));
}

void CMediaGridView::SetThumbSource(std::unique_ptr<IThumbLoader> loader,
                                    std::unique_ptr<CThumbWorker> worker) {
    m_owner.AssertOwner();
    m_host.ServedThumbnailsChanged();  // the thumbnails come from elsewhere now
    // Entries of the old source go first, so that none of its pictures are shown as coming from
    // the new one.
    m_cache->Clear();
    m_cache->SetWorker(std::move(worker));
    m_cache->SetLoader(std::move(loader));
}

void CMediaGridView::SetScrollBar(IGridScrollBar* scrollBar) {
    m_owner.AssertOwner();
    // m_scrollBar is used without null checks throughout, so passing null falls back to the
    // built-in one.
    m_scrollBar = scrollBar ? scrollBar : &m_ownScroll;
}

CImgBlock* CMediaGridView::PlaceholderImage(const CMedia& media) const {
    m_owner.AssertOwner();
    // Only the cloud library has placeholders; for the local one the caller gets null.
    if (!m_model || !m_model->CloudShown()) return nullptr;
    return media.status & CWebThumbCache::kNoThumbnailBit ? m_model->GetMissingThumbImage(true)
                                                          : m_model->GetDownloadingImage(true);
}

CImgBlock* CMediaGridView::OverlayImage(int which) const {
    m_owner.AssertOwner();
    if (!m_model) return nullptr;
    switch (which) {
        case kMissingMark:
            return m_model->GetMissingImage(true);
        case kVideoTag:
            return m_model->GetVideoTagImage(true);
        case kPlaceIcon:
            return m_model->GetPlaceIconImage(true);
        default:
            return nullptr;
    }
}

// ---- the shown list ----

CTagTable::NodeList* CMediaGridView::GetShownList() const {
    m_owner.AssertOwner();
    // A list set through SetMediaList wins over the model. After it comes the list of the current
    // view, if that view shows one, and last the category's list. Each caller has to cope with
    // null.
    if (m_ownList) return m_ownList;
    if (!m_model) return nullptr;
    CCategoryView* view = m_model->CurrentView();
    if (!view) return nullptr;
    if (view->showsList) return view->shownList;
    return m_model->GetCategoryList(view->kind, true);
}

void CMediaGridView::SetMediaList(NodeList* list) {
    m_owner.AssertOwner();
    m_host.ServedThumbnailsChanged();  // another medium may be the focused one
    m_ownList = list;
}

CMedia* CMediaGridView::GetItemAt(GridPosition position) const {
    m_owner.AssertOwner();
    const NodeList* list = GetShownList();
    // Only the group is checked against its upper bound here; the item index goes on to
    // GroupMediaAt.
    if (!list || position.group < 0 || position.item < 0 ||
        position.group >= static_cast<int>(list->size())) {
        return nullptr;
    }
    return GroupMediaAt((*list)[static_cast<size_t>(position.group)].get(), position.item);
}

CMedia* CMediaGridView::GetFocusedItem(GridPosition* position) const {
    m_owner.AssertOwner();
    const GridPosition focus = m_selection.Focus();
    // The position is written even when nothing has the focus, so a caller must go by the returned
    // pointer.
    if (position) *position = focus;
    return m_selection.HasFocus() ? GetItemAt(focus) : nullptr;
}

BOOL CMediaGridView::FindItemById(std::int64_t id, GridPosition* position) const {
    m_owner.AssertOwner();
    GridPosition found;
    const NodeList* list = GetShownList();
    if (list) {
        // The inner break leaves only the group, and the test on found.group then ends the outer
        // loop. The first match in list order wins when a medium appears in several groups.
        for (size_t g = 0; g < list->size() && found.group < 0; ++g) {
            const CTagTree* group = (*list)[g].get();
            for (int i = 0; i < GroupMediaCount(group); ++i) {
                const CMedia* media = GroupMediaAt(group, i);
                if (media && media->mediaId == id) {
                    found = {static_cast<int>(g), i};
                    break;
                }
            }
        }
    }
    // After a failed search this writes the default position, whose group is negative.
    if (position) *position = found;
    return found.group >= 0;
}

BOOL CMediaGridView::GetSelectedItems(std::vector<CMedia*>* items) const {
    m_owner.AssertOwner();
    if (!items) return FALSE;
    // Clearing before the list check leaves no stale pointers behind when FALSE is returned. TRUE
    // means only that a list exists; the result may still be empty.
    items->clear();
    if (!GetShownList()) return FALSE;
    for (GridPosition position : m_selection.Positions()) {
        // A selected position that no longer leads to a medium is skipped.
        if (CMedia* media = GetItemAt(position)) items->push_back(media);
    }
    return TRUE;
}

void CMediaGridView::UpdateItemThumbnail(GridPosition position, const std::uint8_t* data, int size) {
    m_owner.AssertOwner();
    RefreshItemThumbnail(GetItemAt(position), data, size);
}

void CMediaGridView::RefreshItemThumbnail(CMedia* media, const std::uint8_t* data, int size) {
    m_owner.AssertOwner();
    m_host.ServedThumbnailsChanged();  // the map pages' pictures read it anew, shown here or not
    if (!BandShown() || !media) return;
    if (m_cache->UpdateThumbnail(m_bandA.get(), media, data, size, m_bandOffset)) {
        // The cell was redrawn in band A only. Band B must get the same pixels, or the next scroll
        // step would bring back the old picture.
        CopyShownToScreenCopy();
        // During an animation the window shows another part of the band than m_finalY, so
        // presenting here would make the picture jump.
        if (!m_animation.active) PresentFrom(m_finalY);
    }
}

void CMediaGridView::RedrawBand() {
    m_owner.AssertOwner();
    if (BandShown()) RedrawAllCells();
}

void CMediaGridView::SetCaption(const char* text) {
    m_owner.AssertOwner();
    m_caption = text ? text : "";
}

void CMediaGridView::RenumberGroups() {
    m_owner.AssertOwner();
    // DrawHeaderText recognises the first group by index 0, so the caption depends on these
    // numbers after groups were added or moved.
    if (NodeList* list = GetShownList()) {
        int index = 0;
        for (auto& node : *list)
            node->index = index++;
    }
}

BOOL CMediaGridView::CheckMissingFiles(bool redraw) {
    m_owner.AssertOwner();
    // The marks describe local files and are stored in the local table, so they are left alone
    // while the cloud is shown.
    if (!m_model || m_model->CloudShown()) return FALSE;
    CLibraryThumbLoader paths(&m_model->Library());
    const bool changed = UpdateMissingMarks(*m_cache, m_model->Library(), paths);
    if (changed && redraw) RedrawBand();
    return changed;
}

void CMediaGridView::DiscardPendingMessages(HWND window) {
    m_owner.AssertOwner();
    // A null handle must not get through: PeekMessage would then take the messages of every window
    // of this thread.
    if (!::IsWindow(window)) return;
    MSG msg;
    // The layer frees the owned payloads of the messages taken here.
    while (::PeekMessage(&msg, window, WM_THUMB_ARRIVED, WM_THUMB_ARRIVED, PM_REMOVE)) {
    }
    while (::PeekMessage(&msg, window, WM_TRANSFER_ITEM_DONE, WM_TRANSFER_ITEM_DONE, PM_REMOVE)) {
    }
}

void CMediaGridView::OnGroupInserted(int index) {
    m_owner.AssertOwner();
    m_selection.OnGroupInserted(index);
}

void CMediaGridView::GetSelectionTagName(std::string* text) const {
    m_owner.AssertOwner();
    if (!text) return;
    // Every early return below leaves the text empty, so the caller never sees the name of an
    // earlier selection.
    text->clear();
    const CMedia* focused = GetFocusedItem(nullptr);
    if (!focused || !m_model) return;
    // The navigation list's selected node names the selection first once that list is there; until then
    // the focused medium's place (places) or first tag (other categories) does.
    const BOOL cloud = m_model->CloudShown() ? TRUE : FALSE;
    MediaDb& library = m_model->Library();
    auto* media = dynamic_cast<CMediaTable*>(library.GetTable("Tbl_Media", cloud));
    if (!media) return;
    CMediaTable::IdList tags;
    std::int64_t place = 0;
    if (!media->GetMediaTags(focused->mediaId, &tags, &place)) return;
    const bool places = m_model->CurrentKind() == kPlaceCategory;
    // An id of 0 stands for no tag and ends the search below, as a medium without a place does
    // when its id is not positive.
    const std::int64_t id = places ? place : (tags.empty() ? 0 : tags.front());
    auto* names = dynamic_cast<CTagTable*>(library.GetTable(places ? "Tbl_Place" : "Tbl_Event", cloud));
    if (id <= 0 || !names) return;
    std::string name;
    // The caller gets at most 259 bytes, so a longer name is cut.
    if (names->GetNameById(id, name, 260)) text->assign(name, 0, 259);
}

// ---- layout ----

void CMediaGridView::SetThumbSize(int size) {
    m_owner.AssertOwner();
    // Setting the same size again keeps the cached pictures and the scroll position.
    if (size == m_layout.ThumbSize()) return;
    m_layout.SetThumbSize(size);
    // The cached pictures were loaded for the old size and cannot be reused.
    m_cache->Clear();
    // Without a window or a width there is nothing to lay out yet; the first OnSize does it.
    if (m_hWnd && m_width > 0) ResetAndScrollTo(m_scrollBar->Position());
}

void CMediaGridView::LayoutGroups() {
    m_owner.AssertOwner();
    m_layout.Layout(m_width, GetShownList());
    const int total = m_layout.TotalHeight();
    // The range ends where the last row touches the lower edge: with a total of 2000 and a client
    // height of 600 it is 1400, and with a total of 400 it is 0.
    const int maximum = total ? std::max(0, total - m_height) : 0;
    m_scrollBar->SetRange(maximum, m_height, true);
    UpdateImportButton();
}

void CMediaGridView::UpdateImportButton() {
    bool wanted = m_model && m_hWnd && m_model->CurrentKind() == kTagCategory;
    if (wanted && m_model->IsAllMediaCached()) {
        const NodeList* all = m_model->GetMediaList(kTagCategory);
        wanted = !all || all->empty();
    }
    if (!wanted) {
        m_importButton.reset();
        return;
    }
    if (!m_importButton) {
        // The button becomes the member only after its window exists. If creation fails, the local
        // one is dropped and the next call tries again.
        auto button = std::make_unique<CGraphButton>(static_cast<int>(kImportButtonId));
        button->LoadImages(GetSkinFolder().c_str(), "importsome");
        // A size of at least 1 by 1 keeps the window valid when the images give no dimensions.
        const CRect rect(0, 0, std::max<int>(button->width, 1), std::max<int>(button->height, 1));
        if (!button->CButton::Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, this, kImportButtonId))
            return;
        m_importButton = std::move(button);
    }
    // Centred in the client area.
    CRect rect;
    m_importButton->GetWindowRect(&rect);
    // In a client area 800 wide, a button 120 wide gets its left edge at 400 - 60 = 340.
    m_importButton->MoveWindow(m_width / 2 - rect.Width() / 2, m_height / 2 - rect.Height() / 2, rect.Width(),
                               rect.Height());
}

bool CMediaGridView::EnsureBandSurfaces() {
    if (!m_display || m_width <= 0 || m_height <= 0) return false;
    auto fits = [](const std::unique_ptr<CDIBSurface>& s, int w, int h) {
        return s && s->width == w && s->height == h;
    };
    // Band A is two client heights tall, so that the old view and the strip scrolled in fit
    // together during an animation.
    if (!fits(m_bandA, m_width, 2 * m_height)) {
        m_bandA =
            AsSurface(m_display->CreateSurface(0, m_width, 2 * m_height, m_systemMemory, kBlockDibSurface));
        // A new surface holds no frame; -1 keeps RenderBand from composing out of it. The header
        // strip needs no such reset, as it is filled anew for each header.
        m_shownPos = -1;
    }
    if (!fits(m_bandB, m_width, m_height)) {
        m_bandB = AsSurface(m_display->CreateSurface(0, m_width, m_height, m_systemMemory, kBlockDibSurface));
        m_shownPos = -1;
    }
    if (!fits(m_headerStrip, m_width, GridLayout::kHeaderHeight)) {
        m_headerStrip = AsSurface(m_display->CreateSurface(0, m_width, GridLayout::kHeaderHeight,
                                                           m_systemMemory, kBlockDibSurface));
    }
    return m_bandA && m_bandB && m_headerStrip;
}

int CMediaGridView::BandOffset() const {
    m_owner.AssertOwner();
    return m_bandOffset;
}

// ---- the band ----

void CMediaGridView::FindBandTop() {
    const int position = m_scrollBar->Position();
    const int rendered = m_scrollBar->RenderedPosition();
    const bool down = rendered < position;
    // A smooth scroll down keeps the old view and adds rows below it, so the new content starts at
    // its lower edge. With rendered 0, position 200 and height 600 the reference is 600. In the
    // other cases it starts at the new position.
    const int reference = down && m_smooth ? rendered + m_height : position;
    m_band = BandState{};
    const int group = m_layout.GroupAt(reference);
    const NodeList* list = GetShownList();
    if (group < 0 || !list || group >= static_cast<int>(list->size())) {
        // An empty band, with no top group, is what makes RenderBand draw the "No Media" frame.
        m_cache->Clear();
        return;
    }
    m_band.topGroup = (*list)[static_cast<size_t>(group)].get();
    m_band.groupIndex = group;
    const int d = reference - GridLayout::kHeaderHeight - m_layout.Box(group).top;
    if (d > 0) {
        // Whole rows above the reference are skipped. With a pitch of 100, 5 columns and d = 250,
        // the first item is 5 * 2 = 10 and the offset is 50. While the header is still in view d
        // is not positive and both stay at their defaults.
        m_band.firstItem = m_layout.Columns() * (d / m_layout.Pitch());
        m_band.offsetInGroup = d % m_layout.Pitch();
    }
    m_cache->PruneLaidOutItems(position, rendered, m_height, m_smooth);
}

void CMediaGridView::RenderBand() {
    if (!m_bandA || !m_bandB) return;
    const int position = m_scrollBar->Position();
    int rendered = m_scrollBar->RenderedPosition();
    // Compose from the last frame only when B really holds the rendered position and the new strip fits A.
    if (rendered != position &&
        (!m_smooth || rendered != m_shownPos || std::abs(position - rendered) >= m_height)) {
        // Making both positions equal selects the full redraw below. The laid-out cells belong to
        // the old view, and the band top was found with the old rendered position, so both are
        // done again.
        m_scrollBar->SetRenderedPosition(position);
        rendered = position;
        m_cache->ClearLaidOutItems();
        FindBandTop();
    }
    if (!m_band.topGroup) {
        DrawNoMedia();
        m_bandOffset = position;
        m_finalY = 0;
        m_shownPos = position;
        return;
    }
    if (rendered == position) {
        // m_bandOffset is the content position of band A's row 0. Cells, headers and late
        // thumbnails are placed by subtracting it, so it has to be set before anything is drawn.
        m_bandOffset = position;
        FillBlockRect(0, 0, m_width, 2 * m_height, kBackground, m_bandA.get());
        RenderContent(position, position + m_height, true);
        m_finalY = 0;
    } else if (rendered < position) {
        // Scrolling down: the old view fills the upper half and the new strip goes below it. From
        // 1000 to 1200 with height 600, content 1600 to 1800 lands on rows 600 to 800, and the
        // final view starts at row 200.
        const int d = position - rendered;
        m_bandOffset = rendered;
        const RECT top{0, 0, m_width, m_height};
        BltSurface(&top, m_bandA.get(), m_bandB.get(), nullptr);
        FillBlockRect(0, m_height, m_width, d, kBackground, m_bandA.get());
        RenderContent(rendered + m_height, position + m_height, true);
        m_finalY = d;
    } else {
        // Scrolling up: the old view moves down by d and the new strip goes above it. From 1200 to
        // 1000, the old view takes rows 200 to 800, the new content rows 0 to 200, and the final
        // view starts at row 0.
        const int d = rendered - position;
        m_bandOffset = position;
        const RECT below{0, d, m_width, d + m_height};
        BltSurface(&below, m_bandA.get(), m_bandB.get(), nullptr);
        FillBlockRect(0, 0, m_width, d, kBackground, m_bandA.get());
        RenderContent(position, rendered, false);
        // Rows were laid out above existing ones, so the cells are put in order again; OnSize
        // takes the front cell as its anchor.
        m_cache->OrderCells();
        m_finalY = 0;
    }
    CopyShownToScreenCopy();
    // Band B now holds the view at this position, and m_shownPos says so. The next call reuses B
    // only if the rendered position equals it.
    m_shownPos = position;
}

void CMediaGridView::RenderContent(int contentTop, int contentBottom, bool goingDown) {
    NodeList* list = GetShownList();
    if (!list) return;
    const int pitch = m_layout.Pitch();
    const int columns = m_layout.Columns();
    // The list may have changed since the last layout, so the loop stays within both counts.
    for (int g = 0; g < m_layout.GroupCount() && g < static_cast<int>(list->size()); ++g) {
        const GroupBox& box = m_layout.Box(g);
        // The content range is half open: a group that ends exactly at contentTop or starts at
        // contentBottom is left out.
        if (box.height == 0 || box.top >= contentBottom || box.top + box.height <= contentTop) continue;
        CTagTree* group = (*list)[static_cast<size_t>(g)].get();
        if (box.top < contentBottom && box.top + GridLayout::kHeaderHeight > contentTop) {
            // A header that starts above the band is cut to its visible part. With the band at
            // 1000, a header 30 high and a box top of 990, it covers rows 0 to 20.
            RECT header{0, std::max(0, box.top - m_bandOffset), m_width,
                        box.top + GridLayout::kHeaderHeight - m_bandOffset};
            DrawGroupHeader(group, header);
        }
        const int rowsTop = box.top + GridLayout::kHeaderHeight;
        // The row cut by contentTop is included. With contentTop 1600, rows from 1030 and a pitch
        // of 100, it is 570 / 100 = 5, which starts at 1530 and is laid out whole.
        const int firstRow = contentTop > rowsTop ? (contentTop - rowsTop) / pitch : 0;
        const int count = m_layout.MediaCount(g);
        for (int row = firstRow; row < box.rows && rowsTop + row * pitch < contentBottom; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int item = row * columns + column;
                // The last row may be partly filled: with 7 media in 5 columns, the second row
                // ends after two cells.
                if (item >= count) break;
                CMedia* media = GroupMediaAt(group, item);
                const RECT cell = OffsetRectBy(m_layout.CellRect({g, item}), -m_bandOffset);
                m_cache->LayOutItem(m_bandA.get(), media, group, g, item, cell, m_bandOffset, goingDown);
            }
        }
    }
    // This runs once, after all cells of the pass are laid out, not once per cell.
    m_cache->FlushRequests();
}

void CMediaGridView::DrawGroupHeader(CTagTree* group, const RECT& header) {
    // The header is composed on the strip (its top rows when the band cuts it) and then copied into band A.
    CDIBSurface* surface = m_headerStrip.get();
    const int width = header.right - header.left;
    if (!surface) return;
    // The height is limited by the strip and by the rows left in band A, so the copy cannot run
    // past either surface.
    const int height = std::min({header.bottom - header.top, surface->height, m_bandA->height - header.top});
    if (width <= 0 || width > surface->width || height <= 0) return;
    FillBlockRect(0, 0, width, height, kHeaderColour, surface);
    const LOGFONTA font = HeaderFont();
    if (surface->BeginText(kHeaderText, &font)) {
        DrawHeaderText(group, surface, width, height);
        // The text context is used only between BeginText and EndText; the strip is copied after
        // it has been given back.
        surface->EndText();
    }
    const RECT from{0, 0, width, height};
    const RECT to{header.left, header.top, header.left + width, header.top + height};
    BltSurface(&to, m_bandA.get(), surface, &from);
}

void CMediaGridView::DrawHeaderText(CTagTree* group, CDIBSurface* surface, int width, int height) {
    // The box ends 10 pixels early as the margin of the right-aligned label; the caption on the
    // left starts at 10.
    const RECT box{0, 0, width - 10, height};
    const bool first = m_layout.GroupCount() > 0 && group->index == 0;
    bool captionShown = !m_caption.empty() && first;
    if (captionShown) {
        const bool single = m_host.SingleBrowserWindow() != nullptr;
        const bool dates = m_model && m_model->CurrentKind() == kDateCategory;
        // In a single browser window the caption is dropped for the dates category and for groups
        // of these two kinds, leaving the label on the right alone.
        if (single && (dates || group->kind == 0 || group->kind == 3)) captionShown = false;
    }
    if (captionShown) DrawTextAt(&box, 0, surface->textDC.get(), m_caption.c_str(), 10, kTextFlags);
    // A named group shows its name; a date of the dates category its date label; a month or import-day group
    // of the other categories its date and count.
    const char* named = group->textBuffer && *group->textBuffer ? group->textBuffer : group->name;
    const bool datesCategory = m_model && m_model->CurrentKind() == kDateCategory;
    const std::string right = named && *named ? std::string(named)
                              : datesCategory ? FormatDateNodeLabel(*group, MonthFirstDates())
                                              : FormatDateGroupCaption(*group, MonthFirstDates());
    if (!right.empty()) DrawTextAt(&box, 0, surface->textDC.get(), right.c_str(), 0, kTextFlags | DT_RIGHT);
}

void CMediaGridView::DrawNoMedia() {
    FillBlockRect(0, 0, m_width, 2 * m_height, kBackground, m_bandA.get());
    const RECT header{0, 0, m_width, GridLayout::kHeaderHeight};
    FillBlockRect(0, 0, m_width, GridLayout::kHeaderHeight, kHeaderColour, m_bandA.get());
    const LOGFONTA font = HeaderFont();
    if (m_bandA->BeginText(kHeaderText, &font)) {
        DrawTextAt(&header, 0, m_bandA->textDC.get(), "No Media", 10, kTextFlags);
        m_bandA->EndText();
    }
    CopyShownToScreenCopy();
}

void CMediaGridView::CopyShownToScreenCopy() {
    if (!m_bandA || !m_bandB) return;
    // RenderBand composes only steps shorter than the client height, so m_finalY stays below it
    // and this rectangle lies within the two heights of band A.
    const RECT source{0, m_finalY, m_width, m_finalY + m_height};
    const RECT target{0, 0, m_width, m_height};
    BltSurface(&target, m_bandB.get(), m_bandA.get(), &source);
}

void CMediaGridView::PresentFrom(int y) {
    m_host.ServedThumbnailsChanged();  // the focus or the media shown may have changed
    if (!m_display || !m_bandA || !m_hWnd) return;
    // y is a row of band A, not a content position: m_finalY at rest, a value between the old and
    // the new view during an animation.
    const RECT source{0, y, m_width, y + m_height};
    m_display->BltToWindow(m_bandA.get(), 0, 0, &source, m_width, m_height);
    if (!m_firstGridFrameMarked) MarkFirstGridFrame();
}

void CMediaGridView::MarkFirstGridFrame() {
    // The start-up trace's last milestone: the first frame on the display whose cells all show their
    // thumbnails.
    if (!startup_trace::Enabled() || !m_cache->LaidOutCellsSettled()) return;
    m_firstGridFrameMarked = true;
    // The display is flushed first, so that the mark is not set before the frame has been handed
    // over.
    platform::ui::FlushDisplay();
    startup_trace::Mark("grid-painted");
}

// The CPaintDC draws nothing; it only validates the update region, without which Windows would
// keep sending WM_PAINT. The pixels go through the display.
void CMediaGridView::OnPaint() {
    { CPaintDC dc(this); }
    if (!m_bandA) return;
    if (m_bandA->RestoreSurfaceIfLost() == 1 || m_bandB->RestoreSurfaceIfLost() == 1) {
        // A restored surface has lost its pixels. With equal positions and no shown frame,
        // RenderBand draws everything anew.
        m_scrollBar->SetRenderedPosition(m_scrollBar->Position());
        m_shownPos = -1;
        SendVScroll();
        return;
    }
    // While a selection rectangle is dragged, its composed frame replaces the plain band, so a
    // repaint does not wipe the rectangle away.
    if (m_rubber.active && m_rubber.composed) {
        m_display->BltToWindow(m_rubber.composed.get(), 0, 0, nullptr, m_width, m_height);
        return;
    }
    // With a distance of 200 and 50 done, a scroll down shows the band from row 50 and a scroll up
    // from row 150, as the old view starts at row 0 or at row 200.
    const int y = m_animation.active
                      ? (m_animation.down ? m_animation.done : m_animation.distance - m_animation.done)
                      : m_finalY;
    PresentFrom(y);
}

BOOL CMediaGridView::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CMediaGridView::OnSize(UINT type, int width, int height) {
    // A minimised window reports a size of zero; the old surfaces, layout and position are kept
    // for its return.
    if (width <= 0 || height <= 0) return;
    CWnd::OnSize(type, width, height);
    m_width = width;
    m_height = height;
    EnsureBandSurfaces();
    if (m_layout.ThumbSize() <= 0) return;
    std::optional<GridPosition> first;
    int oldRowTop = 0;
    const int oldPosition = m_scrollBar->Position();
    // The anchor has to be taken before LayoutGroups, since a new width can change the column
    // count and move the item to another row.
    if (BandShown() && !m_cache->Cells().empty()) {
        const auto& cell = m_cache->Cells().front();
        first = GridPosition{cell.groupIndex, cell.item};
        if (m_layout.IsValid(*first)) oldRowTop = m_layout.ItemTop(*first);
    }
    LayoutGroups();
    if (first && m_layout.IsValid(*first)) {
        // The first visible row stays at the top across size changes; a header shown above it stays shown.
        const int y = gridscroll::KeepTopRow(oldPosition, oldRowTop, m_layout.ItemTop(*first),
                                             m_layout.Box(first->group).top, RangeOf(*m_scrollBar));
        m_scrollBar->SetPosition(y, true);
    }
    // Equal positions force a full redraw. The laid-out cells carry rectangles of the old width,
    // so they are cleared before the band is found and drawn.
    m_scrollBar->SetRenderedPosition(m_scrollBar->Position());
    m_cache->ClearLaidOutItems();
    FindBandTop();
    RenderBand();
    UpdateImportButton();
    // Nothing is presented here; the paint message does that from the finished band.
    Invalidate(FALSE);
}

void CMediaGridView::OnVScroll(UINT, UINT, CScrollBar*) {
    // A new scroll step ends the running animation first, so its timer cannot go on with offsets
    // of a band that is about to be recomposed.
    if (m_animation.active) {
        KillTimer(kScrollAnimationTimer);
        m_animation = Animation{};
    }
    m_scrolling = true;
    FindBandTop();
    RenderBand();
    const int position = m_scrollBar->Position();
    // The rendered position is read only after RenderBand, which sets it to the new one when it
    // had to redraw everything. Then there is no old view to animate from and the frame is
    // presented at once.
    const int from = m_scrollBar->RenderedPosition();
    if (m_smooth && from != position && m_band.topGroup) {
        StartAnimation(from < position, std::abs(position - from));
    } else {
        PresentFrom(m_finalY);
        // During continuous scrolling the flag stays set between the steps.
        if (!m_continuous) m_scrolling = false;
    }
}

// ---- thumbnail arrivals, the import button, the end ----

LRESULT CMediaGridView::OnThumbArrived(WPARAM, LPARAM lParam) {
    // Ownership is taken before any check, so the image is freed on the early return as well.
    std::unique_ptr<ThumbArrival> arrival = platform::ui::AdoptPayload<ThumbArrival>(lParam);
    if (!arrival || !m_bandA) return 0;
    const int redrawn = m_cache->OnThumbnailArrived(arrival->request.id, arrival->request.mediaType,
                                                    std::move(arrival->image), m_bandA.get(), m_bandOffset);
    if (redrawn > 0 && !m_presentPending) {
        // One present for the arrivals queued together.
        m_presentPending = true;
        PostMessage(kPresentMessage, 0, 0);
    }
    return 0;
}

LRESULT CMediaGridView::OnPresent(WPARAM, LPARAM) {
    // Cleared before presenting, so that an arrival handled later posts a new message.
    m_presentPending = false;
    // Band B gets the new pictures even during an animation or a rubber-band drag, when the
    // present itself is left out.
    CopyShownToScreenCopy();
    if (!m_animation.active && !m_rubber.active) PresentFrom(m_finalY);
    return 0;
}

void CMediaGridView::PauseThumbLoading(bool pause) {
    // Without a worker there is nothing to pause.
    if (CThumbWorker* worker = m_cache->Worker()) worker->Pause(pause);
}

void CMediaGridView::OnImportButton() {
    m_host.SendFrameCommand(16111);
}

void CMediaGridView::OnDestroy() {
    // The pointer is still null when OnCreate gave up before making it.
    if (m_dragDrop) m_dragDrop->Revoke();
    KillTimer(kScrollAnimationTimer);
    KillTimer(kContinuousScrollTimer);
    if (m_rubber.timer) KillTimer(kRubberBandTimer);
    m_rubber.timer = 0;
    // The worker is stopped before the queue is emptied; otherwise it could post another payload
    // after the last one was removed. Both need the window handle, so they come before the base
    // call.
    m_cache->SetWorker(nullptr);
    DiscardPendingMessages(m_hWnd);
    // The size is not saved while the cloud is shown, which leaves the stored setting as it was.
    // Otherwise a single browser window with a view saves that view's size, and the other cases
    // save the layout's.
    if (!m_model || !m_model->CloudShown()) {
        const bool single = m_host.SingleBrowserWindow() != nullptr;
        StoreThumbSizeSetting(single && m_view ? m_view->thumbSize : m_layout.ThumbSize());
    }
    CWnd::OnDestroy();
}
