/*
 * Shows one medium of a grid in a large pane and steps through the grid by moving its focus.
 * OpenMedia settles which medium is wanted, checks it and makes a matching pane, but leaves the
 * loading to a short timer whose handler calls OpenInPane. Closing travels as a posted kClose
 * command to OnCloseView, which asks the parent window to take the view down. m_mediaId,
 * m_position and m_paneType record what is shown and decide whether a later call can keep the
 * medium or the pane.
 */
#include "browse/host/SingleBrowserWnd.h"

#include <string>

#include "browse/grid/GridThumbCache.h"
#include "browse/grid/MediaGridView.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/host/MediaBrowserHost.h"
#include "browse/host/MediaBrowserWnd.h"
#include "browse/host/PicturePane.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "platform/base/MessageBox.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaImages.h"
#include "shell/skin/SkinClassTables.h"

namespace {

constexpr UINT kPhotoOpenMs = 5;
constexpr UINT kVideoOpenMs = 10;
constexpr char kMediaGone[] = "The media does not exist.";
constexpr char kCannotOpen[] = "Couldn't open the media.";

void ShowMessage(CWnd* owner, const char* text) {
    MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, text, "Vistrelle", MB_OK);
}

// Paints what is pending at once, so a new pane shows before a long open.
void PaintPendingNow() {
    // PeekMessage does not take WM_PAINT off the queue; the message stops coming once the window's
    // update region is validated. The loop therefore ends only if the paint handlers it dispatches
    // to leave their windows valid.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        ::DispatchMessageA(&msg);
}

// Input that arrived while the pane was being made would act on a half-opened view: it is dropped.
void DropPendingInput() {
    // The null window handle covers the whole thread, so keys and clicks meant for its other
    // windows are dropped too.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (::PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CSingleBrowserWnd, CSkinWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(WM_OPEN_FOCUSED_MEDIA, OnOpenFocusedMedia)
ON_COMMAND(CSingleBrowserWnd::kPrev, OnPrevious)
ON_COMMAND(CSingleBrowserWnd::kNextButton, OnNext)
ON_COMMAND(CSingleBrowserWnd::kClose, OnCloseView)
END_MESSAGE_MAP()

CSingleBrowserWnd::CSingleBrowserWnd(IMediaBrowserHost& host, CTagModel& model, CMediaGridView* grid)
    : CSkinWnd("SingleBrowser", kSingleBrowserClasses), m_host(host), m_model(model), m_grid(grid) {}

CSingleBrowserWnd::~CSingleBrowserWnd() {
    // The pane is a child: it goes before the browser's window.
    m_pane.reset();
    // Destroyed here and not left to the base class, so messages sent during destruction still
    // find this class's message map.
    DestroyWindow();
}

CWnd* CSingleBrowserWnd::PaneWindow() const {
    return m_pane ? m_pane->Window() : nullptr;
}

CRect CSingleBrowserWnd::PaneRect() const {
    CRect client;
    GetClientRect(&client);
    // A client shorter than the bar gives an empty rectangle, not an inverted one: with a bar of
    // 40 and a client of 30, top and bottom are both 30.
    client.top = std::min<LONG>(client.bottom, m_barHeight);
    return client;
}

int CSingleBrowserWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    // Must be set before OpenMedia, which places the pane under the bar through PaneRect. Without
    // the group the height stays 0 and the pane fills the client.
    if (SkinGroup* bar = m_layout->FindGroup("BrowserAct")) m_barHeight = bar->height;
    if (!OpenMedia(kFocused)) return -1;
    return 0;
}

void CSingleBrowserWnd::OnSize(UINT type, int cx, int cy) {
    CSkinWnd::OnSize(type, cx, cy);
    if (CWnd* pane = PaneWindow())
        pane->SetWindowPos(nullptr, 0, 0, cx, std::max(0, cy - m_barHeight),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSingleBrowserWnd::OnPaint() {
    // Widens the update region to the whole client before the base class paints. Placed after the
    // base call it would leave the window invalid again, and the loop in PaintPendingNow would not
    // end.
    Invalidate(FALSE);
    CSkinWnd::OnPaint();
}

BOOL CSingleBrowserWnd::OpenMedia(int which) {
    CMediaGridView* grid = Grid();
    if (!grid) return FALSE;
    GridPosition position = m_position;
    CMedia* media = nullptr;
    switch (which) {
        case kFocused:
            media = grid->GetFocusedItem(&position);
            break;
        case kPrevious:
        case kNext:
            // The grid moves its focus on from the shown cell; the new cell is where its focus lands.
            media = grid->MoveFocus(which == kNext, &position, false);
            if (media) grid->GetFocusedItem(&position);
            break;
        default:
            return FALSE;
    }
    // None of the view's fields has changed yet, so when the grid yields no item the shown medium
    // stays as it is.
    if (!media) return FALSE;
    m_scene = 0;
    m_position = position;
    // The position is stored first because the same medium can be reached at another cell. The
    // pane is left alone; ReopenShownMedia is the way to load the same medium again.
    if (media->mediaId == m_mediaId) return TRUE;
    m_mediaId = media->mediaId;
    if (!IsCloudLibraryShown()) {
        auto* table = dynamic_cast<CMediaTable*>(m_model.Library().GetTable("Tbl_Media", FALSE));
        std::string path;
        if (!table || !table->GetFilePath(m_mediaId, path) || !CheckMediaFileExists(path.c_str(), media)) {
            ShowMessage(this, kMediaGone);
            return FALSE;
        }
    }
    if (media->mediaType != kPhotoMedia && media->mediaType != kVideoMedia) {
        ShowMessage(this, kCannotOpen);
        PostMessage(WM_COMMAND, kClose, 0);
        return FALSE;
    }
    if (!EnsurePane(media->mediaType)) {
        FailAndClose();
        return FALSE;
    }
    // Setting a timer that is still running replaces it, so several quick steps between media of
    // one type load just the last one.
    SetTimer(kOpenTimer, media->mediaType == kVideoMedia ? kVideoOpenMs : kPhotoOpenMs, nullptr);
    PaintPendingNow();
    return TRUE;
}

bool CSingleBrowserWnd::EnsurePane(int mediaType) {
    if (m_pane && m_paneType == mediaType) return true;
    // The old pane goes before the new one is made, and its type falls back to -1, so a failure
    // below leaves no pane and the next call tries again.
    DropPane();
    const CRect rect = PaneRect();
    m_pane = m_host.MakeMediaPane(mediaType, this, rect);
    // The host may return null for a type; the picture pane then takes its place, whichever type
    // was asked for.
    if (!m_pane) {
        auto picture = std::make_unique<CPicturePane>(m_model.Library(), m_host.MediaObjects());
        if (!picture->Create(this, rect)) return false;
        m_pane = std::move(picture);
    }
    m_paneType = mediaType;
    return true;
}

void CSingleBrowserWnd::DropPane() {
    if (m_pane) m_pane->CloseMedia();
    m_pane.reset();
    m_paneType = -1;
}

void CSingleBrowserWnd::OnTimer(UINT_PTR id) {
    if (id != kOpenTimer) return;
    // A window timer repeats, so it is stopped before the open, which may show a message box whose
    // own loop would deliver it again.
    KillTimer(kOpenTimer);
    DropPendingInput();
    OpenInPane();
}

void CSingleBrowserWnd::OpenInPane() {
    const BOOL cloud = IsCloudLibraryShown() ? TRUE : FALSE;
    // Done when the timer fires and not in OpenMedia, so a medium stepped past before that is not
    // counted.
    if (auto* table = dynamic_cast<CMediaTable*>(m_model.Library().GetTable("Tbl_Media", cloud)))
        table->ShiftPosition(m_mediaId);
    if (!m_pane || !m_pane->OpenMedia(m_mediaId, m_scene)) FailAndClose();
}

void CSingleBrowserWnd::FailAndClose() {
    ShowMessage(this, kCannotOpen);
    // Posted, not called, because closing destroys this window and the handler that led here has
    // to return first.
    PostMessage(WM_COMMAND, kClose, 0);
}

void CSingleBrowserWnd::CloseMedia() {
    if (IsCloudLibraryShown()) {
        m_host.EnableSizeSlider(FALSE);
        if (CMediaGridView* grid = Grid())
            if (CGridThumbCache* cache = grid->GetThumbCache())
                if (CThumbWorker* worker = cache->Worker()) worker->Pause(false);
    }
    // A photo pane is left as it is; DropPane is the place that closes a pane of either type.
    if (m_pane && m_paneType == kVideoMedia) m_pane->CloseMedia();
}

bool CSingleBrowserWnd::RotateShownMedia(std::int64_t mediaId, bool counterClockwise) {
    return m_pane && m_mediaId == mediaId && m_pane->RotateShownImage(counterClockwise);
}

void CSingleBrowserWnd::ReopenShownMedia(std::int64_t mediaId) {
    if (m_pane && m_mediaId == mediaId) m_pane->OpenMedia(mediaId, 0);
}

// kMissingBit is a mask, not a bit index: a status of 1 becomes 5. The item is found by the stored
// position, not by media id.
void CSingleBrowserWnd::MarkViewedMediaMissing() {
    if (CMediaGridView* grid = Grid())
        if (CMedia* media = grid->GetItemAt(m_position)) media->status |= kMissingBit;
}

LRESULT CSingleBrowserWnd::OnOpenFocusedMedia(WPARAM, LPARAM) {
    OpenMedia(kFocused);
    return 0;
}

void CSingleBrowserWnd::OnPrevious() {
    OpenMedia(kPrevious);
}

void CSingleBrowserWnd::OnNext() {
    OpenMedia(kNext);
}

// MFC offers a message to the parents of its target window as well, which is how Escape pressed in
// the pane gets here.
BOOL CSingleBrowserWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        PostMessage(WM_COMMAND, kClose, 0);
        return TRUE;
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

void CSingleBrowserWnd::OnCloseView() {
    // The host destroys this window and keeps the object until its handlers have returned; only copies are
    // used from here on.
    const GridPosition position = m_position;
    if (auto* host = dynamic_cast<CMediaBrowserWnd*>(GetParent())) host->CloseSingleView(position);
}
