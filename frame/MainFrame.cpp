#include "frame/MainFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "browse/WaitCursor.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/CentreHostWnd.h"
#include "browse/host/EarthPane.h"
#include "browse/host/MediaBrowserWnd.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/CategoryView.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/ModelHandle.h"
#include "browse/web/GeoMapView.h"
#include "cloud/account/CloudLibrarySession.h"
#include "cloud/account/CloudServices.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud_ui/CloudTransfers.h"
#include "core/db/MediaTable.h"
#include "frame/FrameCommands.h"
#include "frame/FrameMetrics.h"
#include "frame/FrameSplitter.h"
#include "frame/FrameUpload.h"
#include "frame/MediaStatus.h"
#include "frame/ModalLoops.h"
#include "frame/StartupReport.h"
#include "frame/StatusText.h"
#include "frame/StatusTotals.h"
#include "frame/WebDbReminder.h"
#include "import/device/DeviceArrivalNotices.h"
#include "import/editor/EditPane.h"
#include "import/entry/ImportCommands.h"
#include "import/entry/ImportEntry.h"
#include "import/export/ExportCommand.h"
#include "import/window/ImportProgressWnd.h"
#include "platform/base/StartupTrace.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Messaging.h"
#include "platform/ui/Resources.h"
#include "playback/ui/PlayPane.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaImages.h"
#include "shell/app/MyApp.h"
#include "shell/app/SharedLibrary.h"
#include "shell/app/Splash.h"
#include "shell/app/UIConfig.h"
#include "shell/popups/SkinMessageBox.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"
#include "shell/skin/SkinLayout.h"
#include "shell/skin/SkinMenu.h"
#include "shell/skin/SkinSlider.h"
#include "update/UpdateController.h"

namespace {

constexpr UINT kTitleString = 100;
constexpr UINT kSearchBarId = 1;
constexpr UINT kLeftViewId = 2;
constexpr UINT kCentreHostId = 3;
constexpr UINT kMinimizeButton = 811;
constexpr UINT kMaximizeButton = 812;
constexpr UINT kCloseButton = 813;
constexpr int kLocalButton = 201;
constexpr const char* kSizeSliderName = "Scroll_zoomthumb";
constexpr int kStatusLibraryTotals = 1;
constexpr int kStatusMedia = 2;
constexpr COLORREF kStatusTextColour = RGB(82, 92, 109);
constexpr COLORREF kStatusBackColour = RGB(0xEE, 0xF1, 0xF5);  // the bottom row of the container "main"
constexpr COLORREF kFallbackBackground = RGB(230, 230, 230);

// The first line of the frame's title string, or the program's name.
std::string FrameTitle(const CMyApp& app) {
    char text[260] = {};
    app.LoadResString(kTitleString, text);
    std::string title = text;
    title = title.substr(0, title.find('\n'));
    return title.empty() ? "Vistrelle" : title;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMyFrameWnd, CFrameWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_ACTIVATE()
ON_MESSAGE(WM_ACTIVATEAPP, OnActivateApp)
ON_WM_SYSCOMMAND()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_COMMAND(kMinimizeButton, OnMinimizeButton)
ON_COMMAND(kMaximizeButton, OnMaximizeButton)
ON_COMMAND(kCloseButton, OnCloseButton)
ON_WM_GETMINMAXINFO()
ON_WM_HSCROLL()
ON_COMMAND(kCommandExit, OnExitCommand)
ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
ON_MESSAGE(WM_FORWARD_COMMANDLINE, OnForwardCommandLine)
ON_COMMAND_RANGE(kImportFromDeviceCommand, kImportFoldersCommand, OnImportCommandId)
ON_MESSAGE(WM_SPLIT_MOVED, OnSplitMoved)
ON_COMMAND_RANGE(kFirstFrameCommand, kLastFrameCommand, OnFrameCommand)
ON_COMMAND(101, OnImportMenu)
ON_COMMAND(111, OnExport)
ON_COMMAND(102, OnLeftViewButton)
ON_COMMAND_RANGE(103, 105, OnCategoryButton)
ON_COMMAND(106, OnTagging)
ON_COMMAND(500, OnMainMenu)
ON_COMMAND(501, OnHelpMenu)
ON_COMMAND(810, OnWebSiteButton)
ON_COMMAND_RANGE(201, 202, OnLibraryButton)
ON_COMMAND(504, OnAccountButton)
ON_COMMAND(503, OnInvite)
ON_COMMAND_RANGE(600, 601, OnLayoutCommand)
// update
ON_COMMAND(502, OnCheckForUpdate)
ON_MESSAGE(WM_UPDATE_CHECK_DONE, OnUpdateCheckDone)
ON_MESSAGE(WM_TIPPOPUP_CLICKED, OnTipPopupClicked)
ON_MESSAGE(kCloudLibraryChangedMessage, OnCloudLibraryChanged)
ON_MESSAGE(kLibraryChangedMessage, OnLibraryChanged)
ON_MESSAGE(WM_UPDATER_NOTIFY, OnUpdaterNotify)
// geotag
ON_COMMAND(107, OnGeotagCommand)
// upload
ON_COMMAND(120, OnUpload)
END_MESSAGE_MAP()

CMyFrameWnd::CMyFrameWnd(CMyApp& app, FramePaneMakers panes)
    : m_layout(std::make_unique<CSkinLayout>("main", kMainFrameClasses)),
      m_searchLayout(std::make_unique<CSkinLayout>("main", kSearchPaneClasses)),
      m_paneMakers(std::move(panes)),
      m_app(app) {
    InitCloudTransfers();
    InitUploads();
}

CMyFrameWnd::~CMyFrameWnd() = default;

const MediaObjectMaker& CMyFrameWnd::MediaObjects() const {
    return m_app.MediaObjects();
}

bool CMyFrameWnd::CreateMainFrame(CMyApp& app, FramePaneMakers panes) {
    auto* frame = new CMyFrameWnd(
        app, std::move(panes));  // deletes itself with its window, also when its creation fails
    if (!frame->LoadFrame()) return false;
    app.m_pMainWnd = frame;
    frame->ShowAtStart();
    return true;
}

bool CMyFrameWnd::LoadFrame() {
    const CUIConfig* config = m_app.UIConfig();
    const int width =
        std::max(config && config->m_mainWndWidth > 0 ? config->m_mainWndWidth : m_layout->designWidth,
                 kMinTrackWidth);
    const int height =
        std::max(config && config->m_mainWndHeight > 0 ? config->m_mainWndHeight : m_layout->designHeight,
                 kMinTrackHeight);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int x = screenWidth - width >= 2 ? (screenWidth - width) / 2 : 0;
    const int y = screenHeight - height >= 2 ? (screenHeight - height) / 2 : 0;
    const LPCSTR className =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    return Create(className, FrameTitle(m_app).c_str(),
                  WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU,
                  CRect(x, y, x + width, y + height)) != FALSE;
}

int CMyFrameWnd::OnCreate(LPCREATESTRUCT create) {
    if (CFrameWnd::OnCreate(create) == -1) return -1;
    if (!m_app.m_trayStart) ShowSplash();
    startup_trace::Mark("splash-shown");
    if (!m_app.StartLibrary()) return -1;
    // Before the controls: they register their tips with it.
    m_app.CreateSharedToolTip(this);
    // The shared model's map pages, which the panes borrow, are made and parked under the frame.
    const ModelHandle model(nullptr);
    model->SetGeoBrowserHooks(MapPageGeoBrowserHooks(m_mapViewHost));
    if (!CreatePanes()) return -1;
    startup_trace::Mark("panes-created");
    WireBrowseImages(true);
    const CUIConfig* config = m_app.UIConfig();
    SetThumbSizeSlider(config ? config->m_thumbSize : CUIConfig::kDefaultThumbSize);
    // Storage requests follow the user's secure-transfer setting from the first one on.
    cloud::SetSecureTransfer(!config || config->m_s3Https);
    m_layout->FreeFileData();
    SetTrayIcon(true);
    // cloud account: the storage client, account client and account state live as long as the frame, and
    // a logout keeps a cloud library with changes not yet uploaded.
    m_cloudServices = std::make_unique<cloud::CloudServicesHold>();
    m_deviceArrivals = WatchDeviceArrivals(m_hWnd);
    return 0;
}

bool CMyFrameWnd::CreatePanes() {
    CRect client;
    GetClientRect(&client);
    if (!ComputeFramePanes(*m_layout, *m_searchLayout, client.Width(), client.Height(), m_panes))
        return false;
    m_layout->CreateControls(m_hWnd);
    m_layout->Resize(client.Width(), client.Height());
    startup_trace::Mark("frame-controls");
    if (SkinGroup* rightSpace = m_layout->FindGroup("RightSpace")) rightSpace->Show(TRUE);
    // The local library is shown first.
    if (auto* local = dynamic_cast<CGraphButton*>(m_layout->GetControl(kLocalButton))) local->SetCheck(TRUE);
    SetCloudLibraryShown(false);
    if (SkinGroup* searchGroup = m_searchLayout->FindGroup("SearchPane");
        searchGroup && m_paneMakers.searchBar)
        m_searchBar = m_paneMakers.searchBar(this, m_panes.search, kSearchBarId, *searchGroup, m_listsHost);
    startup_trace::Mark("search-bar");
    if (m_paneMakers.centreHost)
        m_centreHost =
            m_paneMakers.centreHost(this, m_panes.browser, kCentreHostId, m_browserHost, m_gridHost);
    startup_trace::Mark("centre-host");
    if (m_paneMakers.leftView)
        m_leftView = m_paneMakers.leftView(this, m_panes.leftView, kLeftViewId, m_listsHost);
    startup_trace::Mark("left-view");
    if (m_leftView && m_centreHost) {
        m_splitter = CreateFrameSplitter(*m_layout, this, m_leftView.get(), m_centreHost.get());
        if (!m_splitter) return false;
    }
    m_leftStatus = std::make_unique<CStatusText>(true, kStatusTextColour, kStatusBackColour);
    m_rightStatus = std::make_unique<CStatusText>(false, kStatusTextColour, kStatusBackColour);
    return m_leftStatus->Create(this, m_panes.leftStatus) && m_rightStatus->Create(this, m_panes.rightStatus);
}

void CMyFrameWnd::PlacePanes(int width, int height) {
    if (!ComputeFramePanes(*m_layout, *m_searchLayout, width, height, m_panes)) return;
    auto place = [](CWnd* pane, const CRect& rect) {
        if (pane && pane->GetSafeHwnd())
            pane->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(m_searchBar.get(), m_panes.search);
    if (m_splitter) {
        // The splitter keeps the bar where the user left it.
        m_splitter->ResizePanes(width, height);
        TakeSplitPanes();
    } else {
        place(m_leftView.get(), m_panes.leftView);
        place(m_centreHost.get(), m_panes.browser);
    }
    place(m_leftStatus.get(), m_panes.leftStatus);
    place(m_rightStatus.get(), m_panes.rightStatus);
}

void CMyFrameWnd::ShowSplash() {
    m_splash.reset();
    const bool install = m_app.GetCommandLine().install;
    m_splash = std::make_unique<CSplashDlg>(CSplashDlg::kSplashMode, m_app);
    m_splash->SetText(install ? "Configuring Vistrelle ..." : "Loading media library ...");
    if (!m_splash->CreateSplash(this)) {
        m_splash.reset();
        return;
    }
    m_splash->ShowWindow(SW_SHOW);
    m_splash->UpdateWindow();
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

void CMyFrameWnd::ShowAtStart() {
    const CUIConfig* config = m_app.UIConfig();
    // Shown maximised without a system command: the button takes its restore look here.
    if (config && config->m_mainWndMax) CheckMaximizeButton(true);
    if (!m_app.m_trayStart) {
        ShowWindow(config && config->m_mainWndMax ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        UpdateWindow();
        ReportFirstFramePresented();
    }
    // The category shown first (Main.ini TagMode0): places, dates, or else tags.
    const int firstCategory = config ? config->m_tagMode0 : kTagCategory;
    SendMessage(WM_COMMAND, firstCategory == kPlaceCategory  ? 104
                            : firstCategory == kDateCategory ? 105
                                                             : 103);
    startup_trace::Mark("category-shown");
    m_splash.reset();
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    if (IsWindowVisible()) {
        // The program closed over the cloud library opens it again (logging in first); refused, the local
        // library's totals show.
        if (config && config->m_location == 1) SendMessage(WM_COMMAND, 202);
        if (!IsCloudLibraryShown()) UpdateLibraryTotals();
        UpdateStatusText(kStatusLibraryTotals);
        m_app.m_initialViewPending = 0;
    }
    StartUpdateChecks();  // update
}

BOOL CMyFrameWnd::UpdateLibraryTotals() {
    SharedLibrary library;
    auto* media = dynamic_cast<CMediaTable*>(
        library.Library().GetTable("Tbl_Media", IsCloudLibraryShown() ? TRUE : FALSE));
    if (!media) return 1;
    m_app.m_totalFileSize = media->TotalFileSize();
    media->CountMedia(&m_app.m_photoCount, &m_app.m_videoCount);
    return 1;
}

void CMyFrameWnd::UpdateStatusText(int flags) {
    if (!(flags & kStatusLibraryTotals) || !m_leftStatus) return;
    LibraryTotals totals;
    totals.photos = m_app.m_photoCount;
    totals.videos = m_app.m_videoCount;
    totals.totalSize = m_app.m_totalFileSize;
    totals.cloud = IsCloudLibraryShown();
    ModelHandle model(nullptr);
    m_leftStatus->SetText(FormatLibraryStatus(WithCurrentCategory(totals, *model)));
}

void CMyFrameWnd::UpdateStatusText(const CMedia* media, int flags) {
    UpdateStatusText(flags);
    if (flags & kStatusMedia) ShowMediaStatus(media);
}

void CMyFrameWnd::ShowMediaStatus(const CMedia* media) {
    if (!media) {
        CMediaGridView* grid = GetMediaGrid();
        const CMedia* focused = grid && grid->GetSafeHwnd() ? grid->GetFocusedItem(nullptr) : nullptr;
        if (focused && !(focused->status & CMediaTable::kMissingFlag)) media = focused;
    }
    const std::int64_t id = media ? media->mediaId : 0;
    if (m_rightStatus) {
        SharedLibrary library;
        m_rightStatus->SetText(id > 0 ? MediaStatusText(library.Library(), IsCloudLibraryShown(), id)
                                      : std::string());
    }
    // The related tags of the tags view follow the medium the line tells of.
    ModelHandle model(nullptr);
    if (model->CurrentKind() == kTagCategory) ShowRelatedTags(id);
}

void CMyFrameWnd::SaveWindowSize() {
    CUIConfig* config = m_app.UIConfig();
    if (!config || ::IsZoomed(m_hWnd) || ::IsIconic(m_hWnd)) return;
    CRect window;
    GetWindowRect(&window);
    const CSize size = SavedWindowSize(window);
    config->m_mainWndWidth = size.cx;
    config->m_mainWndHeight = size.cy;
}

void CMyFrameWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.Width() < kMinTrackWidth / 2 || client.Height() < kMinTrackHeight / 2) {
        dc.FillSolidRect(&client, kFallbackBackground);
        return;
    }
    FitRowsAboveLeftView(*m_layout, m_panes.leftView);
    m_layout->PaintBackground(m_hWnd);
    DrawBorder(dc.m_hDC);
}

void CMyFrameWnd::DrawBorder(HDC dc) const {
    if (!dc || ::IsIconic(m_hWnd)) return;
    CRect client;
    GetClientRect(&client);
    const FrameBorder border = FrameBorderRects(client.Width(), client.Height());
    HBRUSH brush = CreateSolidBrush(FrameBorderColour(m_active != FALSE, m_popupActive != FALSE));
    for (const CRect* line : {&border.top, &border.left, &border.right, &border.bottom})
        FillRect(dc, line, brush);
    DeleteObject(brush);
}

void CMyFrameWnd::InvalidateBorder() {
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const FrameBorder border = FrameBorderRects(client.Width(), client.Height());
    for (const CRect* line : {&border.top, &border.left, &border.right, &border.bottom})
        InvalidateRect(line, FALSE);
}

void CMyFrameWnd::SetPopupActive(BOOL active) {
    if ((m_popupActive != FALSE) == (active != FALSE)) return;
    m_popupActive = active ? TRUE : FALSE;
    InvalidateBorder();
}

void CMyFrameWnd::TakeSplitPanes() {
    RECT rect{};
    if (m_leftView && m_leftView->GetSafeHwnd()) {
        GetRectInParent(m_leftView->m_hWnd, &rect);
        m_panes.leftView = rect;
    }
    if (m_centreHost && m_centreHost->GetSafeHwnd()) {
        GetRectInParent(m_centreHost->m_hWnd, &rect);
        m_panes.browser = rect;
    }
}

LRESULT CMyFrameWnd::OnSplitMoved(WPARAM, LPARAM) {
    const CRect before = FitRowsAboveLeftView(*m_layout, m_panes.leftView);
    TakeSplitPanes();
    // The rows above the left view follow its new width: their stretched pictures change as a whole.
    CRect rows;
    rows.UnionRect(before, FitRowsAboveLeftView(*m_layout, m_panes.leftView));
    InvalidateRect(&rows, FALSE);
    return 0;
}

void CMyFrameWnd::ShowLeftView(bool show) {
    if (!m_splitter) return;
    m_splitter->ShowPane(TRUE, TRUE, show ? TRUE : FALSE);
    TakeSplitPanes();
    ShowRowsAboveLeftView(*m_layout, LeftViewShown());
    const CRect rows = FitRowsAboveLeftView(*m_layout, m_panes.leftView);
    InvalidateRect(&rows, FALSE);
}

BOOL CMyFrameWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CMyFrameWnd::OnSize(UINT type, int cx, int cy) {
    CFrameWnd::OnSize(type, cx, cy);
    if (cx <= 0 || cy <= 0) return;
    m_layout->Resize(cx, cy);
    PlacePanes(cx, cy);
    // Resize put the rows' buttons at their design places; the "<" button goes back to the left view's edge.
    FitRowsAboveLeftView(*m_layout, m_panes.leftView);
    Invalidate();
}

CMediaBrowserWnd* CMyFrameWnd::GetMediaBrowser() {
    auto* centre = dynamic_cast<CCentreHostWnd*>(m_centreHost.get());
    return centre ? centre->Browser() : nullptr;
}

CMediaGridView* CMyFrameWnd::GetMediaGrid() {
    CMediaBrowserWnd* browser = GetMediaBrowser();
    return browser ? browser->Grid() : nullptr;
}

CGridThumbCache* CMyFrameWnd::GetGridThumbCache() {
    CMediaGridView* grid = GetMediaGrid();
    return grid ? grid->GetThumbCache() : nullptr;
}

CSingleBrowserWnd* CMyFrameWnd::GetSingleBrowser() {
    CMediaBrowserWnd* browser = GetMediaBrowser();
    return browser ? browser->SingleBrowser() : nullptr;
}

CWnd* CMyFrameWnd::SingleBrowserWindow() {
    return GetSingleBrowser();
}

std::int64_t CMyFrameWnd::SingleBrowserMediaId() {
    CSingleBrowserWnd* single = GetSingleBrowser();
    return single ? single->ShownMediaId() : 0;
}

BOOL CMyFrameWnd::OpenSingleMediaView() {
    CMediaBrowserWnd* browser = GetMediaBrowser();
    return browser ? browser->ShowSingleView() : FALSE;
}

std::unique_ptr<ISingleMediaPane> CMyFrameWnd::MakeMediaPane(int mediaType, CWnd* parent, const RECT& rect) {
    if (mediaType == kPhotoMedia) {
        auto editor = std::make_unique<CEditPane>(m_editPaneHost);
        if (!editor->Create(parent, rect)) return nullptr;
        return editor;
    }
    if (mediaType != kVideoMedia) return nullptr;
    auto pane = std::make_unique<CPlayPane>(m_playPaneHost);
    if (!pane->Create(parent, rect)) return nullptr;
    return pane;
}

void CMyFrameWnd::ForwardMediaCommand(UINT commandId) {
    if (CMediaGridView* grid = GetMediaGrid()) grid->OnMediaCommand(commandId);
}

void CMyFrameWnd::EnableFrameControl(int id, BOOL enable) {
    if (ISkinElement* control = m_layout->FindElementById(id)) control->Enable(enable, TRUE);
}

CSkinSlider* CMyFrameWnd::SizeSlider() const {
    return dynamic_cast<CSkinSlider*>(m_layout->FindElementByName(kSizeSliderName));
}

void CMyFrameWnd::SetThumbSizeSlider(int thumbSize) {
    m_thumbSliderPosition = ThumbSizeToSliderPosition(thumbSize);
    if (auto* slider = SizeSlider()) {
        slider->SetRange(0, 100, FALSE);
        slider->SetPos(m_thumbSliderPosition, TRUE);
    }
}

void CMyFrameWnd::OnHScroll(UINT code, UINT, CScrollBar* bar) {
    CSkinSlider* slider = SizeSlider();
    if (!slider || reinterpret_cast<CWnd*>(bar) != static_cast<CWnd*>(slider)) return;
    // A click on the track pages the thumb (SB_PAGEUP, SB_PAGEDOWN): what it sizes follows, as after a drag.
    if (code != SB_THUMBPOSITION && code != SB_ENDSCROLL && code != SB_PAGEUP && code != SB_PAGEDOWN) return;
    // While the editor shows a photo the slider zooms it; at its minimum the photo fits the view.
    if (CImageEditView* view = ShownEditView()) {
        CWaitCursorScope wait;
        // The thumb's own position: GetPos still reports the one before a jump or a page.
        const int percent = slider->Position();
        if (percent <= slider->Minimum()) {
            view->SetFitToWindow(true);
        } else {
            view->SetZoom(percent);
        }
        return;
    }
    // The grid takes the size when it exists; the settings keep it for the next start.
    m_thumbSliderPosition = slider->Position();
    const int size = SliderPositionToThumbSize(m_thumbSliderPosition);
    if (CUIConfig* config = m_app.UIConfig()) config->m_thumbSize = size;
    if (CMediaBrowserWnd* browser = GetMediaBrowser()) browser->SetSliderThumbSize(size);
}

void CMyFrameWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = kMinTrackWidth;
    info->ptMinTrackSize.y = kMinTrackHeight;
}

void CMyFrameWnd::OnLButtonDblClk(UINT, CPoint) {
    PostMessage(WM_SYSCOMMAND, IsMaximizeButtonChecked() ? SC_RESTORE : SC_MAXIMIZE);
}

void CMyFrameWnd::OnLButtonUp(UINT, CPoint point) {
    CRect client;
    GetClientRect(&client);
    if (const int id = HitWindowlessControl(*m_layout, client.Width(), client.Height(), point))
        PostMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void CMyFrameWnd::OnMinimizeButton() {
    PostMessage(WM_SYSCOMMAND, SC_MINIMIZE);
}

void CMyFrameWnd::OnMaximizeButton() {
    PostMessage(WM_SYSCOMMAND, ::IsZoomed(m_hWnd) ? SC_RESTORE : SC_MAXIMIZE);
}

void CMyFrameWnd::CheckMaximizeButton(bool checked) {
    if (auto* button = dynamic_cast<CGraphButton*>(m_layout->GetControl(kMaximizeButton)))
        button->SetCheck(checked ? TRUE : FALSE);
}

bool CMyFrameWnd::IsMaximizeButtonChecked() const {
    auto* button = dynamic_cast<CGraphButton*>(m_layout->GetControl(kMaximizeButton));
    return button ? button->IsChecked() != FALSE : ::IsZoomed(m_hWnd) != FALSE;
}

void CMyFrameWnd::OnSysCommand(UINT id, LPARAM lParam) {
    const UINT command = id & 0xFFF0;
    // The normal size is kept before the window leaves it.
    if (command == SC_MAXIMIZE || command == SC_MINIMIZE) SaveWindowSize();
    CFrameWnd::OnSysCommand(id, lParam);
    if (command == SC_MAXIMIZE) CheckMaximizeButton(true);
    if (command == SC_RESTORE) CheckMaximizeButton(::IsZoomed(m_hWnd) != FALSE);
}

void CMyFrameWnd::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CFrameWnd::OnActivate(state, other, minimized);
    m_active = state != WA_INACTIVE ? TRUE : FALSE;
    InvalidateBorder();
}

LRESULT CMyFrameWnd::OnActivateApp(WPARAM active, LPARAM) {
    if (!active) return 0;
    // The popup the frame waits on (a modal box over it) comes back in front, else the frame.
    HWND popup = ::GetWindow(m_hWnd, GW_ENABLEDPOPUP);
    if (!popup || !::IsWindowVisible(popup)) popup = m_hWnd;
    ::SetForegroundWindow(popup);
    ::BringWindowToTop(popup);
    ::SetFocus(popup);
    // Files may have gone while another program was in front; the list shows itself afresh.
    if (CMediaGridView* grid = GetMediaGrid(); grid && grid->IsWindowVisible()) grid->CheckMissingFiles(true);
    if (CTagNavList* list = GetTagNavList()) {
        list->Invalidate(FALSE);
        list->UpdateWindow();
    }
    return 0;
}

void CMyFrameWnd::OnCloseButton() {
    PostMessage(WM_CLOSE);
}

void CMyFrameWnd::OnClose() {
    // With the tray icon on the desktop the close box hides the window into the tray; without one it ends
    // the program, as hiding the window would leave it unreachable.
    if (ClosesToTray()) {
        ShowWindow(SW_HIDE);
        return;
    }
    // cloud transfers: a pending cloud library upload goes up before the program ends.
    if (m_webDbReminder && m_webDbReminder->Dirty()) SyncWebDb();
    if (CUIConfig* config = m_app.UIConfig(); config && IsWindowVisible()) {
        config->m_mainWndMax = ::IsZoomed(m_hWnd) ? 1 : 0;
        // The library shown and its category are where the next start begins.
        config->m_location = IsCloudLibraryShown() ? 1 : 0;
        if (const int kind = ModelHandle(nullptr)->CurrentKind(); kind != kNoCategory)
            (IsCloudLibraryShown() ? config->m_tagMode1 : config->m_tagMode0) = kind;
    }
    SaveWindowSize();
    m_splash.reset();
    DestroyWindow();
}

void CMyFrameWnd::OnDestroy() {
    m_update.reset();  // update: stops a running check or download (bounded)
    m_cloudServices.reset();
    m_deviceArrivals.reset();
    WireBrowseImages(false);
    SetTrayIcon(false);
    m_app.DestroySharedToolTip();
    CFrameWnd::OnDestroy();
}

void CMyFrameWnd::OnExitCommand() {
    RequestExit();
    // A modal window's loop dispatched the command (a signal or a second instance sent it while a popup, a
    // message box or a dialog ran over the frame): the frame may not go while that loop and its caller
    // still use it. The loops end first, and the command comes back once they have returned.
    if (EndModalLoops() > 0) {
        PostMessage(WM_COMMAND, kCommandExit);
        return;
    }
    SendMessage(WM_CLOSE);
}

LRESULT CMyFrameWnd::OnForwardCommandLine(WPARAM wParam, LPARAM lParam) {
    // Values up to 15 carry no text.
    if (static_cast<ULONG_PTR>(lParam) <= 15) return 0;
    std::unique_ptr<ForwardedCommand> command = platform::ui::AdoptPayload<ForwardedCommand>(lParam);
    // A modal window is up over the frame: the request is dropped rather than start an import under it.
    // The trace tells tests what became of a request.
    if (!IsWindowEnabled()) {
        startup_trace::Mark("forward-dropped");
        return 0;
    }
    if (wParam != kForwardedPath && wParam != kForwardedDevice) return 0;
    startup_trace::Mark("forward-taken");
    // At the first start the request comes before the frame reached the display: the windows and boxes of
    // the import belong to the frame, so it is shown first and they come up over it, not behind it.
    platform::ui::FlushDisplay();
    // A forwarded path is imported (a removable drive's root through the device import); a device event
    // starts a device import (16110) with the device.
    if (wParam == kForwardedPath) {
        ImportCommandLinePath(m_importHost, command->path);
    } else {
        OnImportCommand(kImportFromDeviceCommand, std::make_unique<std::string>(command->device),
                        m_importHost);
    }
    return 0;
}

// ---- the import ----

void CMyFrameWnd::OnImportCommandId(UINT id) {
    OnImportCommand(static_cast<int>(id), nullptr, m_importHost);
}

void CMyFrameWnd::ImportDroppedFiles(const std::vector<std::string>& paths) {
    ::ImportDroppedFiles(m_importHost, paths);
}

void CMyFrameWnd::OnExport() {
    CMediaGridView* grid = GetMediaGrid();
    std::vector<CMedia*> selected;
    if (!grid || !grid->GetSelectedItems(&selected) || selected.empty()) return;
    std::vector<std::int64_t> ids;
    for (const CMedia* media : selected)
        ids.push_back(media->mediaId);
    ExportSelectedMedia(ids);
}

void CMyFrameWnd::ExportSelectedMedia(const std::vector<std::int64_t>& mediaIds) {
    std::string tagName;
    if (CMediaGridView* grid = GetMediaGrid()) grid->GetSelectionTagName(&tagName);
    RunExportCommand(this, *m_transferHost, mediaIds, tagName, MediaObjects());
    FocusCurrentView();
}

BOOL CMyFrameWnd::PreTranslateMessage(MSG* msg) {
    const LPCSTR kFrameAccelerators = MAKEINTRESOURCEA(100);
    if (!m_accelerators && AfxGetResourceHandle()) {
        m_accelerators = LoadAcceleratorsA(AfxGetResourceHandle(), kFrameAccelerators);
    }
    if (m_accelerators && IsWindowEnabled() && TranslateAcceleratorA(m_hWnd, m_accelerators, msg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}

int ConfirmMessageBox(const char* text, CWnd* window, const char* caption) {
    CMyApp* app = GetMyApp();
    CSkinMessageBox box;
    box.m_message = text ? text : "";
    box.m_title = caption ? caption : "";
    const int result = box.DoModal(app ? app->MainFrame() : nullptr);
    if (window && window->GetSafeHwnd() && !window->IsWindowEnabled()) window->EnableWindow(TRUE);
    return result;
}
