/*
 * Opens a photo by its id, keeps a display copy of it, and draws, zooms and pans that copy while
 * the edit document holds the full picture. Opening leads through ShowLoadedMedia to one of the
 * Build methods, which replace m_display and then set m_imageRect (where it lies in the window)
 * and m_sourceRect (the part of the copy shown there). Painting and mouse handling work from these
 * three, so they have to change together. m_fit and m_zoom choose which Build method runs. A left
 * press works the selection in fit mode and otherwise pans.
 */
#include "import/editor/ImageEditView.h"

#include "browse/WaitCursor.h"
#include "browse/host/CaptionPopup.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "core/db/MediaEntries.h"
#include "core/db/MediaTable.h"
#include "media/files/Factory.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockDrawing.h"
#include "media/image/PixelOps.h"
#include "platform/base/Paths.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaImages.h"
#include "shell/app/SharedLibrary.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/SkinGdi.h"
#include "shell/skin/SkinMenu.h"

namespace {

using edit_layout::Size;

// The message map routes this range to OnMediaCommand, so a menu entry with an id outside it would
// not reach the grid's handler.
constexpr UINT kMediaCommandFirst = 6000;
constexpr UINT kMediaCommandLast = 6050;

struct MenuEntry {
    UINT id;  // 0: a separator
    const char* text;
    const char* accelerator;
    bool local;  // shown in the local library
    bool cloud;  // shown in the cloud library
};

// In menu order. 6007 stands twice under different texts, but each row is flagged for one library,
// so no menu holds both. The cloud menu comes out as Delete, separator, Export, wallpaper,
// separator, Properties; the first separator is local so that the cloud menu has no doubled one.
constexpr MenuEntry kMediaMenu[] = {
    {6002, "Locate on Disk", "Ctrl+Enter", true, false},
    {6004, "Open File", "Ctrl+O", true, false},
    {0, nullptr, nullptr, true, false},
    {6007, "Remove from Library", "Delete", true, false},
    {6012, "Delete", "Ctrl+Delete", true, false},
    {6007, "Delete", "Delete", false, true},
    {6008, "Update Thumbnail", nullptr, true, false},
    {0, nullptr, nullptr, true, true},
    {6010, "Export", nullptr, true, true},
    {6013, "Upload", "Ctrl+U", true, false},
    {6011, "Set as Desktop Wallpaper", nullptr, true, true},
    {0, nullptr, nullptr, true, true},
    {6009, "Properties", "Alt+Enter", true, true},
};

}  // namespace

SkinMenuItems BuildEditMediaMenu(bool cloudLibrary) {
    SkinMenuItems items;
    for (const MenuEntry& entry : kMediaMenu) {
        if (!(cloudLibrary ? entry.cloud : entry.local)) continue;
        items.push_back(entry.id ? std::make_unique<CSkinMenuItem>(entry.id, entry.text, entry.accelerator)
                                 : CSkinMenuItem::MakeSeparator());
    }
    return items;
}

BEGIN_MESSAGE_MAP(CImageEditView, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_COMMAND(CImageEditView::kEndDragCommand, OnEndDrag)
ON_COMMAND_RANGE(kMediaCommandFirst, kMediaCommandLast, OnMediaCommand)
ON_MESSAGE(cloud::WM_TRANSFER_FINISHED, OnTransferFinished)
ON_MESSAGE(cloud::WM_TRANSFER_PROGRESS, OnTransferProgress)
ON_MESSAGE(cloud::WM_TRANSFER_ITEM_DONE, OnTransferItemDone)
END_MESSAGE_MAP()

CImageEditView::CImageEditView(IEditPaneHost& host) : m_host(host) {}

CImageEditView::~CImageEditView() {
    // Download and worker end while the window still exists, and the window is destroyed here
    // rather than in the base class, while this class's handlers and members are still intact.
    EndCloudDownload();
    m_worker.reset();  // its thread posts to this window
    DestroyWindow();
}

BOOL CImageEditView::Create(CWnd* parent, const RECT& rect) {
    // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and the double click that closes the
    // viewer would be lost.
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, 0);
}

CMediaTable* CImageEditView::MediaTable() {
    return SharedLibrary().LocalMedia();
}

std::unique_ptr<CEditWorker> CImageEditView::MakeDocument() {
    // The document is given the window handle, so Create must have succeeded before the first
    // photo is opened.
    return std::make_unique<CEditWorker>(m_hWnd, m_host.MediaObjects());
}

// ---- opening ----

BOOL CImageEditView::OpenMediaById(std::int64_t mediaId) {
    if (mediaId <= 0) return FALSE;
    // A newly opened photo starts fitted, whatever zoom the last one had; the old copies go now so
    // that a failed opening does not leave the last photo's picture behind.
    m_fit = true;
    m_mediaId = mediaId;
    m_media.reset();
    FreeCopies();
    // The cloud library's photos are downloaded into the local cache first.
    if (IsCloudLibraryShown()) return OpenCloudMedia();
    CMediaTable* table = MediaTable();
    if (!table) return FALSE;
    m_media = table->NewMediaItem(mediaId);
    if (!m_media) return FALSE;
    // Made at the first local opening and kept for later photos. ShowLoadedMedia uses m_document
    // without a check, so it has to exist before that call.
    if (!m_document) {
        m_document = MakeDocument();
        m_document->Start();
    }
    return ShowLoadedMedia();
}

BOOL CImageEditView::ShowLoadedMedia() {
    // The finished download gets its final file name first, because the next line refuses a photo
    // whose file is not there.
    if (m_media && IsCloudLibraryShown()) TakeDownloadedFile();
    if (!m_media || !PathFileExistsA(m_media->path.c_str())) return FALSE;
    CWaitCursorScope wait;
    m_imageWidth = m_media->width;
    m_imageHeight = m_media->height;
    m_document->SetMedia(m_media.get(), m_media->fileType);
    if (m_imageWidth < 1 || m_imageHeight < 1) {
        // A row without a size: the decoded picture gives it.
        if (CImgBlock* image = m_document->GetImage(-1, -1)) {
            m_imageWidth = image->width;
            m_imageHeight = image->height;
        }
    }
    m_host.EnableSizeSlider(true);
    // The slider's range comes from the fit percentage, which needs the image size settled above;
    // the position is set afterwards, within the new range.
    m_host.SetZoomSliderRange(true);
    if (m_fit) {
        BuildFitDisplay();
        EnterFitZoom();
    } else {
        // OpenMediaById turns fit mode on, so this branch serves callers that show the loaded
        // photo again while it is zoomed.
        ShowCentred();
    }
    // Placed after the display is built, since the visible rectangle is taken from the new
    // m_imageRect.
    if (m_tracker && !m_redEye) m_tracker->rect = selection::MiddleHalf(GetVisibleImageRect());
    UpdateHandCursor();
    if (!m_tracker || m_redEye) {
        RepaintNow();
    } else {
        FitSelectionToRatio();
    }
    if (IsCloudLibraryShown()) EndCloudDownload();
    m_host.ShowMediumStatus(CMedia(m_media->mediaId, m_media->mediaType, m_media->status));
    return TRUE;
}

// ---- display copy ----

void CImageEditView::FreeCopies() {
    m_display.reset();
    m_preview.reset();
}

std::unique_ptr<CImgBlock> CImageEditView::StretchedCopy(CImgBlock* source, int width, int height, int bits) {
    // Callers pass the document's GetImage result straight in, so a null source is expected and
    // gives null back, as do an empty size and a failed allocation or stretch. The copy takes
    // exactly the given size; keeping the proportions is up to the caller.
    if (!source || width < 1 || height < 1) return nullptr;
    auto copy = std::make_unique<CDIB>(bits, width, height, false);
    const RECT to{0, 0, width, height};
    const RECT from{0, 0, source->width, source->height};
    if (!copy->pixels || !StretchBltBlock(copy.get(), &to, source, &from)) return nullptr;
    return copy;
}

Size CImageEditView::GetFittedSize() const {
    CRect client;
    GetClientRect(&client);
    return edit_layout::FittedSize(client.Width(), client.Height(), m_imageWidth, m_imageHeight);
}

void CImageEditView::BuildFitDisplay() {
    FreeCopies();
    if (!m_media || !m_document) return;
    const Size box = GetFittedSize();
    if (box.width < 1) return;
    // The document works on its own thread; waiting for it keeps Result and Working from changing
    // while they are read and stretched here.
    m_document->WaitIdle();
    // A finished result wins over the working image, so edits not yet saved stay visible. The file
    // is read only when the document has neither.
    CImgBlock* source = m_document->Result() ? m_document->Result() : m_document->Working();
    if (source) {
        m_display = StretchedCopy(source, box.width, box.height, 32);
    } else {
        const char* path = m_media->path.c_str();
        // For a raw photo the embedded preview is tried first, then the document's full decode;
        // the general loader below is the last resort for it and the first for other types.
        if (IsRawType(m_media->fileType)) {
            m_display = LoadEmbeddedPreview(path, box.width, box.height, m_media->fileType);
            if (!m_display)
                m_display = StretchedCopy(m_document->GetImage(-1, -1), box.width, box.height, 32);
        }
        if (!m_display)
            m_display = LoadMediaImage(m_host.MediaObjects(), nullptr, path, m_mediaId, box.width, box.height,
                                       m_media->fileType);
    }
    // Without a picture the rectangles keep their old values until DrawImage empties them.
    if (!m_display) return;
    CRect client;
    GetClientRect(&client);
    const auto placement =
        edit_layout::FitPlacement(client.Width(), client.Height(), {m_display->width, m_display->height});
    m_imageRect = placement.imageRect;
    m_sourceRect = placement.sourceRect;
}

void CImageEditView::BuildZoomDisplay(double cx, double cy) {
    // A cx of zero or less, such as SetZoom's -1, means "keep the point now in the middle". It is
    // read before m_display is replaced, because GetCentre relates the source rectangle to the old
    // copy's size.
    if (cx <= 0) {
        const auto centre = GetCentre();
        cx = centre.x;
        cy = centre.y;
    }
    if (!m_document) return;
    RECT box{};
    FitToBox(static_cast<int>(m_imageHeight * m_zoom), static_cast<int>(m_imageWidth * m_zoom), m_imageWidth,
             m_imageHeight, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    auto display = StretchedCopy(m_document->GetImage(width, height), width, height, 32);
    m_preview.reset();
    // Also taken over when null: LayoutDisplay then leaves the rectangles alone and the next paint
    // shows the plain background.
    m_display = std::move(display);
    LayoutDisplay(cx, cy);
}

void CImageEditView::BuildActualSizeDisplay(double cx, double cy) {
    if (!m_document || !m_media) return;
    CImgBlock* source = m_document->GetImage(-1, -1);
    if (cx <= 0) {
        const auto centre = GetCentre();
        cx = centre.x;
        cy = centre.y;
    }
    m_preview.reset();
    // A clone, not the document's own block, because the view may change its display copy, for
    // example when alpha is flattened for drawing.
    m_display = source ? CloneBlock(source)
                       : LoadMediaImage(m_host.MediaObjects(), nullptr, m_media->path.c_str(), m_mediaId, -1,
                                        -1, m_media->fileType);
    LayoutDisplay(cx, cy);
}

void CImageEditView::LayoutDisplay(double cx, double cy) {
    if (!m_display) return;
    CRect client;
    GetClientRect(&client);
    const auto placement =
        edit_layout::ZoomPlacement(client, {m_display->width, m_display->height}, {cx, cy});
    m_imageRect = placement.imageRect;
    m_sourceRect = placement.sourceRect;
}

edit_layout::Centre CImageEditView::GetCentre() const {
    if (!m_display) return {};
    // The centre is a fraction of the copy's size, 0.5 being the middle, so it stays valid when a
    // copy of another size replaces this one.
    return edit_layout::CentreOf(m_sourceRect, {m_display->width, m_display->height});
}

void CImageEditView::ShowCentred() {
    FreeCopies();
    // The centre is given outright since FreeCopies has just removed the copy it could be read
    // from. At exactly 1.0 the picture is cloned rather than stretched.
    if (m_zoom != 1.0) {
        BuildZoomDisplay(0.5, 0.5);
    } else {
        BuildActualSizeDisplay(0.5, 0.5);
    }
}

void CImageEditView::Rerender(double cx, double cy) {
    if (m_fit) {
        BuildFitDisplay();
    } else {
        BuildZoomDisplay(cx, cy);
    }
    Invalidate(FALSE);
}

CRect CImageEditView::GetVisibleImageRect() const {
    CRect client;
    GetClientRect(&client);
    CRect visible = m_imageRect;
    visible.right = std::min<LONG>(visible.right, client.right);
    // The strip of kMarginBottom at the lower edge is kept free of the photo, as in DrawImage, so
    // a selection cannot start out in it.
    visible.bottom = std::min<LONG>(visible.bottom, client.bottom - edit_layout::kMarginBottom);
    return visible;
}

bool CImageEditView::IsPannable() const {
    CRect client;
    GetClientRect(&client);
    return edit_layout::IsPannable(client.Width(), client.Height(), m_imageWidth, m_imageHeight, m_zoom);
}

// ---- zoom ----

void CImageEditView::EnterFitZoom() {
    m_fit = true;
    // A fitted photo has nothing to pan, so the hand goes, and OnSetCursor can show the
    // selection's cursors again.
    m_handCursor = nullptr;
    SyncZoomSlider();
}

int CImageEditView::FitPercent() const {
    CRect client;
    GetClientRect(&client);
    return edit_layout::FitPercent(client.Width(), client.Height(), m_imageWidth, m_imageHeight);
}

void CImageEditView::SyncZoomSlider() {
    // Outside fit mode this sets 100 percent whatever m_zoom was, so it suits a switch to actual
    // size but not a chosen zoom; SetZoom therefore does not call it. In fit mode m_zoom takes the
    // whole percentage: 37 gives 0.37.
    const int percent = m_fit ? FitPercent() : 100;
    m_zoom = percent / 100.0;
    m_host.SetZoomSliderPosition(percent);
}

void CImageEditView::SetZoom(int percent) {
    m_fit = false;
    m_zoom = percent / 100.0;
    BuildZoomDisplay(-1, -1);
    UpdateHandCursor();
    RepaintNow();
}

void CImageEditView::SetFitToWindow(bool on) {
    if (on) {
        if (!m_fit) {
            m_fit = true;
            BuildFitDisplay();
            EnterFitZoom();
        }
    } else {
        // Already at actual size, so neither the copy nor the pan position is touched.
        if (m_zoom == 1.0 && !m_fit) return;
        const auto centre = GetCentre();
        // Cleared before SyncZoomSlider, which would otherwise report the fit percentage instead
        // of 100.
        m_fit = false;
        BuildActualSizeDisplay(centre.x, centre.y);
        SyncZoomSlider();
        if (m_display) UpdateHandCursor();
    }
    Invalidate(FALSE);
}

// ---- drawing ----

void CImageEditView::RepaintNow() {
    // No background erase, as DrawImage covers the whole client area itself; UpdateWindow then
    // paints at once instead of waiting for the message queue.
    Invalidate(FALSE);
    UpdateWindow();
}

void CImageEditView::OnPaint() {
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CImageEditView::OnDraw(CDC* dc) {
    CImgBlock* shown = m_preview ? m_preview.get() : m_display.get();
    // The preview stands in for the display copy, and DrawImage decides by this flag whether to
    // flatten, so both must agree.
    if (m_preview && m_display) m_preview->hasAlpha = m_display->hasAlpha;
    DrawImage(shown, dc);
    if (m_tracker && !m_tracker->rect.IsRectEmpty() && !m_redEye) m_tracker->Draw(dc);
}

void CImageEditView::DrawImage(CImgBlock* image, CDC* dc) {
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    CRect client;
    GetClientRect(&client);
    // Cuts the stored rectangle itself, not a local copy, so later hit tests use the area really
    // drawn.
    m_imageRect.bottom = std::min<LONG>(m_imageRect.bottom, client.bottom - edit_layout::kMarginBottom);
    CRect shadow;
    if (image) {
        // The photo with its edge and shadow: 1 pixel more at the left and top, 4 at the right and
        // bottom. The background fill at the end leaves this area out, or it would paint over the
        // shadow.
        shadow =
            CRect(m_imageRect.left - 1, m_imageRect.top - 1, m_imageRect.right + 4, m_imageRect.bottom + 4);
        CRect source = m_sourceRect;
        // Never takes more of the copy than fits the target: with 1000 source pixels and an image
        // rectangle 800 wide, 800 are drawn.
        source.right = std::min<LONG>(source.right, source.left + m_imageRect.Width());
        source.bottom = std::min<LONG>(source.bottom, source.top + m_imageRect.Height());
        // kBackground has three equal parts (92), so swapping red and blue leaves it unchanged
        // now; the swap matters once a tinted colour is used.
        if (image->bitsPerPixel == 32 && image->hasAlpha) FlattenAlpha(image, SwapRedBlue(kBackground));
        DrawBlockToDC(image, &source, dc->m_hDC, m_imageRect.left, m_imageRect.top);
        DrawGradientShadow(&m_imageRect, dc->m_hDC, edit_layout::kMarginBottom, kShadowColour, kBackground,
                           TRUE);
    } else {
        m_imageRect.SetRectEmpty();
        m_sourceRect.SetRectEmpty();
    }
    FillOutsideRect(&shadow, SwapRedBlue(kBackground), dc->m_hDC, client.Width(), client.Height());
}

// ---- size, cursor and mouse ----

void CImageEditView::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (!m_media || cx < 1 || cy < 1) return;
    // Same photo in a new window size, so the largest zoom is not worked out again. Any resize
    // then drops a chosen zoom and goes back to fit.
    m_host.SetZoomSliderRange(false);
    EnterFitZoom();
    BuildFitDisplay();
    if (m_tracker && !m_redEye) FitSelectionToRatio();
    Invalidate(FALSE);
}

void CImageEditView::UpdateHandCursor() {
    if (m_mediaId <= 0 || m_fit || !IsPannable()) {
        m_handCursor = nullptr;
    } else if (!m_handCursor) {
        m_handCursor = LoadCursorA(nullptr, IDC_SIZEALL);
    }
}

BOOL CImageEditView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    // TRUE ends the cursor handling here, so the default does not put the arrow back over the
    // cursor OnMouseMove sets.
    if (m_handCursor) return TRUE;
    if (m_tracker && !m_redEye && m_tracker->SetCursor(this, hitTest)) return TRUE;
    return CWnd::OnSetCursor(window, hitTest, message);
}

void CImageEditView::OnLButtonDown(UINT, CPoint point) {
    if (m_fit) {
        if (m_tracker) OnSelectionButtonDown(point);
        return;
    }
    if (!m_display || !m_imageRect.PtInRect(point) || !IsPannable()) return;
    // Capture keeps the moves and the release coming when the pointer leaves the view during the
    // pan.
    SetCapture();
    m_grabCursor = LoadCursorA(nullptr, IDC_SIZEALL);
    ::SetCursor(m_grabCursor);
    m_dragStart = point;
    // Each move is worked out from the source rectangle at the press, not from the last move, so
    // rounding and stops at the edges do not add up.
    m_dragSource = m_sourceRect;
}

void CImageEditView::OnMouseMove(UINT flags, CPoint point) {
    // A dragStart.x of -1 means no pan is running.
    if (m_dragStart.x >= 0) {
        ::SetCursor(m_grabCursor);
    } else if (m_handCursor && m_imageRect.PtInRect(point)) {
        ::SetCursor(m_handCursor);
    }
    if (m_dragStart.x >= 0 && m_display) {
        // The pointer's distance from the press goes in: pressed at x 300 and now at 260, it is
        // -40.
        m_sourceRect =
            edit_layout::PannedSource(m_dragSource, point.x - m_dragStart.x, point.y - m_dragStart.y,
                                      {m_display->width, m_display->height});
        Invalidate(FALSE);
        return;
    }
    if ((flags & MK_LBUTTON) && m_fit && m_tracker) OnSelectionMouseMove(point);
}

void CImageEditView::OnLButtonUp(UINT, CPoint point) {
    // The selection finishes its gesture before EndPan releases the capture.
    if (m_tracker) OnSelectionButtonUp(point);
    EndPan();
}

void CImageEditView::OnEndDrag() {
    EndPan();
}

void CImageEditView::EndPan() {
    m_grabCursor = nullptr;
    if (m_handCursor) ::SetCursor(m_handCursor);
    m_dragStart = CPoint(-1, -1);
    // Released only when this view holds it, since EndPan also runs for a release or command
    // without a pan.
    if (GetCapture() == this) ReleaseCapture();
}

void CImageEditView::OnLButtonDblClk(UINT, CPoint) {
    PostCloseViewerCommand();
}

void CImageEditView::PostCloseViewerCommand() {
    CWnd* target = m_host.SingleBrowserWindow();
    if (!target) target = m_host.FrameWindow();
    // Posted, not sent, so this mouse handler has returned before the viewer is closed.
    if (target) target->PostMessage(WM_COMMAND, kCloseViewerCommand, 0);
}

void CImageEditView::OnRButtonDown(UINT, CPoint point) {
    // Read once, so that the pause and the resume below stay a pair even if the shown library
    // changes while the menu is up.
    const bool cloud = IsCloudLibraryShown();
    ClientToScreen(&point);
    if (cloud) m_host.PauseGridThumbLoading(true);
    TrackSkinMenu(m_hWnd, point.x, point.y, BuildEditMediaMenu(cloud));
    if (cloud) m_host.PauseGridThumbLoading(false);
}

void CImageEditView::OnMediaCommand(UINT id) {
    m_host.ForwardMediaCommand(id);
}
