/*
 * Arranges the panes of the media browser: one grid, which moves between a local and a cloud
 * panel, and next to it the map or the single-media browser, divided by a splitter. ShowGridView
 * reads the model's current view and either opens its arrangement (reload TRUE) or puts it away
 * (FALSE), passing the work to ShowEarthView, ShowGridPanel and ShowSingleView. m_current is the
 * panel that holds the grid at the moment, and the splitter is rebuilt for each arrangement.
 * Whether m_single exists decides which skin the splitter uses, so it must be made or dropped
 * before MakeSplitter runs.
 */
#include "browse/host/MediaBrowserWnd.h"

#include <cstdio>

#include "browse/PlainPane.h"
#include "browse/WaitCursor.h"
#include "browse/grid/GridThumbCache.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/EarthPane.h"
#include "browse/host/GridSlider.h"
#include "browse/host/MediaBrowserHost.h"
#include "browse/host/MediaScrollWnd.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/host/ViewSplits.h"
#include "browse/model/TagModel.h"
#include "core/services/MyError.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MyApp.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/GraphSplitWnd.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinGdi.h"

namespace {

// Frees a single browser whose window was destroyed inside its own handler.
constexpr UINT WM_HOST_FREE_RETIRED = WM_USER + 1620;
// The range of the map messages the local web server posts to the earth pane.
constexpr UINT kFirstMapMessage = WM_USER + 1800;
constexpr UINT kLastMapMessage = WM_USER + 1810;
constexpr int kPlacesCategory = 2;
constexpr int kPlacesOnMap = 1;
constexpr std::size_t kCaptionBytes = 256;

CUIConfig* Config() {
    CMyApp* app = GetMyApp();
    return app ? app->UIConfig() : nullptr;
}

// With show false the window is moved but keeps its visibility; it is not hidden.
void Place(CWnd* window, const CRect& r, bool show) {
    window->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : 0));
}

}  // namespace

BEGIN_MESSAGE_MAP(CMediaBrowserWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_HOST_FREE_RETIRED, OnFreeRetired)
END_MESSAGE_MAP()

CMediaBrowserWnd::CMediaBrowserWnd(IMediaBrowserHost& host, IGridHost& gridHost, CTagModel* model)
    : m_host(host), m_gridHost(gridHost), m_model(model) {}

// The splitter and the single browsers go before the panes and the grid they were given. A retired
// browser is freed here directly, since its posted message may no longer arrive. The shared model
// is released last, after the panes that point to it, and only if OnCreate acquired it.
CMediaBrowserWnd::~CMediaBrowserWnd() {
    m_splitter.reset();
    m_single.reset();
    m_retiredSingle.reset();
    m_local.reset();
    m_cloud.reset();
    m_earth.reset();
    DestroyWindow();
    if (m_sharedModel) CTagModel::Release();
}

BOOL CMediaBrowserWnd::Create(CWnd* parent, const RECT& rect, UINT id) {
    const char* windowClass =
        AfxRegisterWndClass(CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    return CreateEx(0, windowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CMediaBrowserWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // A model passed in belongs to the caller. Without one the shared model is acquired, and the
    // flag makes the destructor release it once.
    if (!m_model) {
        m_model = CTagModel::Acquire();
        m_sharedModel = true;
    }
    // The exception is turned into a failed creation here, so that it doesn't travel out through
    // the window procedure.
    try {
        m_local = std::make_unique<CMediaScrollWnd>(m_gridHost);
        m_local->SetModel(m_model);
        const CRect area(0, 0, cs->cx, cs->cy);
        if (!m_local->CreateChild(0, &area, this)) return -1;
    } catch (const EMyUIError&) {
        m_local.reset();
        return -1;
    }
    if (CMediaGridView* grid = m_local->View()) grid->SetInteractive(true);
    m_current = m_local.get();
    return 0;
}

CMediaScrollWnd* CMediaBrowserWnd::LocalPanel() const {
    return m_local.get();
}

// The local panel owns the grid even while the cloud panel shows it, so this returns the same grid
// in both libraries.
CMediaGridView* CMediaBrowserWnd::Grid() const {
    return m_local ? m_local->OwnedGrid() : nullptr;
}

CRect CMediaBrowserWnd::Client() const {
    CRect client;
    GetClientRect(&client);
    return client;
}

// While a splitter exists it shares the new size out between its two panes; otherwise the current
// panel fills the window.
void CMediaBrowserWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_splitter && m_splitter->GetSafeHwnd())
        m_splitter->ResizePanes(cx, cy);
    else if (m_current && m_current->GetSafeHwnd())
        m_current->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMediaBrowserWnd::OnPaint() {
    // The paint context is made even when nothing is drawn, because it validates the window;
    // without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_host.IsSplashShown()) dc.FillSolidRect(&dc.m_ps.rcPaint, BrowserBackColour());
}

LRESULT CMediaBrowserWnd::OnFreeRetired(WPARAM, LPARAM) {
    m_retiredSingle.reset();
    return 0;
}

// This only stores the wish. The panes move at the next ShowEarthView.
void CMediaBrowserWnd::SetEarthLayout(int orientation, bool gridShown) {
    m_earthOrientation = orientation;
    m_earthGridShown = gridShown;
}

void CMediaBrowserWnd::EnableFrameControl(int id, bool enable) {
    m_host.EnableFrameControl(id, enable ? TRUE : FALSE);
}

// Builds the splitter object only; the caller's CreateSplitter makes its window. The old splitter
// is dropped first because the container it was built from may be replaced below.
bool CMediaBrowserWnd::MakeSplitter(bool sideBySide) {
    DropSplitter();
    const char* container = m_single ? "SingleBrowser" : "earthview";
    if (!m_splitContainer || std::string(m_splitContainer->name) != container) {
        m_splitContainer = std::make_unique<SkinContainer>(container);
        if (!m_splitContainer->Load()) {
            m_splitContainer.reset();
            return false;
        }
    }
    // A kept container was already read by the splitter before, so it is rewound for the next one.
    m_splitContainer->readPosition = 0;
    const CRect client = Client();
    m_splitter = std::make_unique<CGraphSplitWnd>(
        m_splitContainer.get(), sideBySide ? kViewSplitHClasses : kViewSplitVClasses, &client);
    return true;
}

void CMediaBrowserWnd::DropSplitter() {
    m_splitter.reset();
}

// The window disappears at once and m_single becomes null, so a splitter made right after this
// takes the map's skin. The object itself is freed later by OnFreeRetired.
void CMediaBrowserWnd::DropSingleBrowser() {
    if (!m_single) return;
    m_single->DestroyWindow();
    // Its close command may be what brought us here: the object stays until that handler has returned.
    m_retiredSingle = std::move(m_single);
    PostMessage(WM_HOST_FREE_RETIRED, 0, 0);
}

void CMediaBrowserWnd::SetGridThumbSize(int size) {
    CMediaGridView* grid = Grid();
    // An unchanged size returns here, which keeps the cache. Otherwise the thumbnails held for the
    // old size are cleared before the grid changes.
    if (!grid || grid->ThumbSize() == size) return;
    if (CGridThumbCache* cache = grid->GetThumbCache()) cache->Clear();
    grid->SetThumbSize(size);
}

// While a medium is shown alone the grid's own size is left as it is. The slider's value goes into
// the view, and RestoreThumbSize applies it when the single browser closes.
void CMediaBrowserWnd::SetSliderThumbSize(int size) {
    if (m_single) {
        if (CCategoryView* view = m_model->CurrentView()) view->thumbSize = size;
        return;
    }
    SetGridThumbSize(size);
}

void CMediaBrowserWnd::RestoreThumbSize() {
    if (CCategoryView* view = m_model->CurrentView()) SetGridThumbSize(view->thumbSize);
}

// Moves the grid to the other panel and returns false if it is there already. The new panel is not
// shown here; ShowGridPanel does that.
bool CMediaBrowserWnd::SwitchToPanel(CMediaScrollWnd* target) {
    if (target == m_current) return false;
    if (m_current && m_current->GetSafeHwnd()) m_current->ShowWindow(SW_HIDE);
    target->AttachView(Grid());
    m_current = target;
    return true;
}

// Clears out what still refers to the library being left: the shown list, the map, the single
// browser and the grid's view. The map starts without the grid beside it the next time.
void CMediaBrowserWnd::DropLibraryViews() {
    m_model->SetShownList(false, nullptr);
    m_earthGridShown = false;
    m_earth.reset();
    if (m_single) m_single->CloseMedia();
    DropSplitter();
    DropSingleBrowser();
    if (CMediaGridView* grid = Grid()) grid->ForgetView();
}

BOOL CMediaBrowserWnd::SwitchLibraryView() {
    DropLibraryViews();
    // The library mode must still be the old one when this is called, as it tells which library is
    // being left and so which panel comes next.
    const bool leavingCloud = IsCloudLibraryShown();
    CMediaScrollWnd* target = m_local.get();
    if (!leavingCloud) {
        // The cloud panel is made at its first use, over the area of the current one. It is stored
        // only after its window exists, so a failed attempt leaves m_cloud null and the next
        // switch tries again.
        if (!m_cloud) {
            CRect area(0, 0, 0, 0);
            if (m_current) GetRectInParent(m_current->m_hWnd, &area);
            try {
                auto cloud = std::make_unique<CWebMediaScrollWnd>();
                cloud->SetModel(m_model);
                if (!cloud->CreateChild(0, &area, this)) return FALSE;
                m_cloud = std::move(cloud);
            } catch (const EMyUIError&) {
                return FALSE;
            }
        }
        target = m_cloud.get();
    }
    // If the panel already holds the grid, the switch counts as done and the grid is not told.
    if (!SwitchToPanel(target)) return TRUE;
    if (CMediaGridView* grid = Grid()) grid->OnLibrarySwitch(leavingCloud, target->Bar());
    return TRUE;
}

BOOL CMediaBrowserWnd::ShowGridView(BOOL reload) {
    CCategoryView* view = m_model->CurrentView();
    // No view, or a kind outside 1 to 3, counts as success with nothing changed.
    if (!view || view->kind < 1 || view->kind > 3) return TRUE;
    CMediaGridView* grid = Grid();
    if (grid) grid->ClearSelection();
    const bool places = view->kind == kPlacesCategory;
    if (places && view->placesLayout == kPlacesOnMap) {
        if (reload) {
            if (!ShowEarthView()) return FALSE;
            // Until the map lists the media of the places in its view, the grid beside it shows all of them.
            m_model->SetShownList(true, m_model->GetCurrentMediaList());
            if (grid) {
                grid->SetCaption(nullptr);
                grid->SyncWithCurrentView(true);
            }
        } else {
            // The grid panel is put away first, because that also closes a single browser that may
            // stand in front of the map.
            if (!ShowGridPanel(FALSE)) return FALSE;
            DropSplitter();
            if (m_earth) {
                MSG msg;
                // Map messages still queued for the pane are removed without being dispatched, so
                // they can't act on a map that is no longer shown. The pane itself is only hidden
                // and is used again later.
                while (::PeekMessageA(&msg, m_earth->m_hWnd, kFirstMapMessage, kLastMapMessage, PM_REMOVE)) {
                }
                m_earth->ShowWindow(SW_HIDE);
            }
        }
    } else if (places) {
        EnableFrameControl(kGeotagControl, true);
        if (reload) {
            CTagModel::NodeList* list = m_model->GetCurrentMediaList();
            m_model->SetShownList(true, list);
            if (grid) {
                // The empty test protects front(). The first node's position is printed as the
                // media count: a position of 120 in a list of 8 nodes reads "All Places (120 media
                // in 8 place)".
                if (list && !list->empty()) {
                    char caption[kCaptionBytes];
                    std::snprintf(caption, sizeof caption, "All Places (%lld media in %d place)",
                                  static_cast<long long>(list->front()->position),
                                  static_cast<int>(list->size()));
                    grid->SetCaption(caption);
                } else {
                    grid->SetCaption(nullptr);
                }
            }
        }
        if (!ShowGridPanel(reload)) return FALSE;
    }
    if (places) {
        // Places never allow attaching a tag. Their geotag control was set above for the list and
        // is set by ShowEarthView for the map.
        EnableFrameControl(kAttachTagControl, false);
    } else {
        if (!ShowGridPanel(reload)) return FALSE;
        EnableFrameControl(kAttachTagControl, true);
        EnableFrameControl(kGeotagControl, true);
    }
    if (reload) m_host.UpdateSearchCue();
    return TRUE;
}

BOOL CMediaBrowserWnd::ShowGridPanel(BOOL show) {
    CCategoryView* view = m_model->CurrentView();
    CMediaGridView* grid = Grid();
    if (show) {
        if (grid) grid->SyncWithCurrentView(false);
        // The view remembers that it was showing a medium alone, so opening it again brings the
        // single browser back instead of the plain grid.
        if (view && view->singleViewLayout) {
            if (!ShowSingleView()) return FALSE;
        } else if (m_current && !m_current->IsWindowVisible()) {
            // A panel that is already visible keeps its place; a hidden one is spread over the
            // whole client area.
            m_current->Invalidate(FALSE);
            m_current->UpdateWindow();
            Place(m_current, Client(), true);
        }
        if (grid && grid->GetSafeHwnd()) grid->SetFocus();
        return TRUE;
    }
    // The grid gets the view's own thumbnail size back before the panes go. Clearing the layout
    // means that the next opening shows the grid alone.
    if (view && view->singleViewLayout) {
        if (m_single) m_single->CloseMedia();
        RestoreThumbSize();
        DropSplitter();
        DropSingleBrowser();
        view->singleViewLayout = 0;
    }
    if (m_current && m_current->IsWindowVisible()) m_current->ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CMediaBrowserWnd::ShowEarthView() {
    const bool beside = m_earthOrientation == kMapBeside;
    // Nothing is rebuilt when map, grid and splitter already stand in the wanted orientation. With
    // the map alone this test fails and the arrangement is always made again.
    if (m_earthGridShown && m_splitter && m_splitter->GetSafeHwnd() && m_splitter->IsWindowVisible() &&
        m_earth && m_earth->IsWindowVisible() && m_splitBeside == beside)
        return TRUE;
    CWaitCursorScope wait;
    if (!m_earth) {
        try {
            auto earth = std::make_unique<CEarthPane>(m_host, m_model, this);
            if (!earth->CreateChild(WS_CLIPCHILDREN, nullptr, this)) return FALSE;
            m_earth = std::move(earth);
        } catch (const EMyUIError&) {
            return FALSE;
        }
    }
    // This must precede MakeSplitter, which would otherwise load the single browser's skin.
    DropSingleBrowser();
    if (!MakeSplitter(beside)) return FALSE;
    m_splitBeside = beside;
    const CRect client = Client();
    const auto* earth = static_cast<CEarthPane*>(m_earth.get());
    const browse::PaneSize mapMinimum = browse::ViewerPaneMinimum(earth->SkinWidth(), earth->SkinHeight());
    const browse::PaneSize gridMinimum = m_current->MinSize();
    CUIConfig* config = Config();
    if (beside) {
        // Here the grid is on the left and the map on the right. A split of 400 with a bar 6 wide
        // puts the grid at 0 to 400 and the map from 406 on.
        const int bar = m_splitter->Layout()->designWidth;
        const int split = browse::MapSplitBeside(config ? config->m_mapSplitPosX : 0, client.Width(), bar,
                                                 gridMinimum.width, mapMinimum.width);
        if (!m_splitter->CreateSplitter(m_current, 1, this, 1, m_earth.get(), split, 0, client.Height(),
                                        gridMinimum.width, mapMinimum.width))
            return FALSE;
        Place(m_earth.get(), CRect(split + bar, 0, client.right, client.bottom), true);
        Place(m_current, CRect(0, 0, split, client.bottom), true);
    } else {
        // The order turns round here: the map is on top, so its window and its minimum height are
        // passed first.
        const int bar = m_splitter->Layout()->designHeight;
        const int split = browse::MapSplitAbove(config ? config->m_mapSplitPosY : 0, client.Height(), bar,
                                                mapMinimum.height, gridMinimum.height);
        if (!m_splitter->CreateSplitter(m_earth.get(), 0, this, 1, m_current, 0, split, client.Width(),
                                        mapMinimum.height, gridMinimum.height))
            return FALSE;
        Place(m_earth.get(), CRect(0, 0, client.right, split), true);
        Place(m_current, CRect(0, split + bar, client.right, client.bottom), true);
    }
    // For the map alone, the grid and the splitter are hidden after being laid out and the map
    // takes the whole area. The geotag control is enabled only when the grid is shown with the
    // map.
    if (!m_earthGridShown) {
        if (m_current->IsWindowVisible()) {
            m_current->ShowWindow(SW_HIDE);
            m_splitter->ShowWindow(SW_HIDE);
            Place(m_earth.get(), client, true);
        }
        EnableFrameControl(kGeotagControl, false);
    } else {
        EnableFrameControl(kGeotagControl, true);
    }
    return TRUE;
}

BOOL CMediaBrowserWnd::ShowSingleView() {
    CCategoryView* view = m_model->CurrentView();
    if (!view) return FALSE;
    DropSplitter();
    DropSingleBrowser();
    try {
        // The new browser is stored in m_single before MakeSplitter runs, because that is how the
        // splitter finds the right skin.
        m_single = std::make_unique<CSingleBrowserWnd>(m_host, *m_model, Grid());
        if (!m_single->CreateChild(WS_CLIPCHILDREN, nullptr, this)) {
            m_single.reset();
            return FALSE;
        }
    } catch (const EMyUIError&) {
        m_single.reset();
        return FALSE;
    }
    const bool earthWasVisible = m_earth && m_earth->IsWindowVisible();
    if (earthWasVisible) m_earth->ShowWindow(SW_HIDE);
    // Zero means that no single layout was chosen yet. It becomes 1, the grid beside the medium;
    // any other value puts the medium above the grid.
    if (view->singleViewLayout == 0) {
        view->singleViewLayout = 1;
        view->singleViewSplit = 0;
    }
    const bool beside = view->singleViewLayout == 1;
    if (!MakeSplitter(beside)) return FALSE;
    const CRect client = Client();
    const browse::PaneSize gridMinimum = m_current->MinSize();
    const browse::PaneSize viewerMinimum =
        browse::ViewerPaneMinimum(m_single->SkinWidth(), m_single->SkinHeight());
    if (beside) {
        const int bar = m_splitter->Layout()->designWidth;
        // The split is written back to the view, so a later opening starts from the adjusted
        // position. The layout below derives its split from the client height and stores nothing.
        view->singleViewSplit = browse::SingleSplitBeside(view->singleViewSplit, gridMinimum.width);
        const int split = view->singleViewSplit;
        if (!m_splitter->CreateSplitter(m_current, 1, this, 1, m_single.get(), split, 0, client.Height(),
                                        gridMinimum.width, viewerMinimum.width))
            return FALSE;
        Place(m_single.get(), CRect(split + bar, 0, client.right, client.bottom), true);
        // Only the grid changes to the strip's size. The view's thumbSize stays as it was, which
        // is what RestoreThumbSize relies on.
        SetGridThumbSize(kSingleStripThumbSize);
        if (earthWasVisible)
            if (CMediaGridView* grid = Grid()) grid->ResetAndScrollTo(grid->ScrollBar().Position());
        Place(m_current, CRect(0, 0, split, client.bottom), true);
    } else {
        const int bar = m_splitter->Layout()->designHeight;
        const int split = browse::SingleSplitAbove(client.Height(), bar, gridMinimum.height);
        if (!m_splitter->CreateSplitter(m_single.get(), 0, this, 1, m_current, 0, split, client.Width(),
                                        viewerMinimum.height, gridMinimum.height))
            return FALSE;
        Place(m_single.get(), CRect(0, 0, client.right, split), true);
        Place(m_current, CRect(0, split + bar, client.right, client.bottom), true);
    }
    return TRUE;
}

// The position is taken by value, so it outlives the browser that is being closed.
void CMediaBrowserWnd::CloseSingleView(GridPosition position) {
    CWaitCursorScope wait;
    // ShowGridPanel may close the medium again on the way through ShowGridView, so CloseMedia has
    // to accept a second call.
    if (m_single) m_single->CloseMedia();
    ShowGridView(FALSE);
    CCategoryView* view = m_model->CurrentView();
    // ShowGridPanel normally clears this already; repeating it covers a view kind that
    // ShowGridView leaves alone.
    if (view) view->singleViewLayout = 0;
    RestoreThumbSize();
    // On the map the whole arrangement is opened again and the position isn't used. Elsewhere the
    // panel gets its full size while still hidden, then appears with the closed medium selected.
    if (view && view->kind == kPlacesCategory && view->placesLayout == kPlacesOnMap) {
        ShowGridView(TRUE);
    } else if (m_current) {
        Place(m_current, Client(), false);
        m_current->ShowWindow(SW_SHOW);
        // The closed view may have had the keyboard: the grid takes it, as when it is shown.
        if (CMediaGridView* grid = Grid()) {
            grid->SelectAndNotify(&position);
            if (grid->GetSafeHwnd()) grid->SetFocus();
        }
    }
    // The slider shows the view's size, including a change made while the medium was shown alone.
    if (view) m_host.SetThumbSizeSlider(view->thumbSize);
    UpdateWindow();
}
