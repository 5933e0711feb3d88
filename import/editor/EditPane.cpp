/*
 * Turns the skin's button commands into actions on the edit view, the title pane and the photo's
 * file. Tool commands create the title pane on demand and let it select the tool; closing runs
 * through the title pane's own close command and comes back to CloseTitlePane. Rotation changes
 * the stored photo and then opens it again through OpenMedia, which also closes an open tool.
 * m_tool mirrors the tool the title pane has open, with 0 for none.
 */
#include "import/editor/EditPane.h"

#include "browse/WaitCursor.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/model/CloudRotation.h"
#include "core/db/MediaRecord.h"
#include "import/editor/TitlePane.h"
#include "import/editor/TitlePaneBridge.h"
#include "media/files/MediaFileType.h"
#include "platform/base/MessageBox.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaRotation.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"

BEGIN_MESSAGE_MAP(CEditPane, CSkinWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND_RANGE(CEditPane::kToolFirst, CEditPane::kToolLast, OnToolCommand)
ON_COMMAND_RANGE(CEditPane::kFitToWindow, CEditPane::kActualSize, OnZoomCommand)
ON_COMMAND_RANGE(CEditPane::kRotateLeft, CEditPane::kRotateRight, OnRotateCommand)
END_MESSAGE_MAP()

bool IsRotatableFileType(int fileType) {
    switch (fileType) {
        case kMediaTypeBmp:
        case kMediaTypeJpeg:
        case kMediaTypePng:
        case kMediaTypeGif:
        case kMediaTypeTif:
            return true;
        default:
            return false;
    }
}

CEditPane::CEditPane(IEditPaneHost& host) : CSkinWnd("imgedit", kImageEditPaneClasses), m_host(host) {}

CEditPane::~CEditPane() {
    // The title panes and the view are released while the pane's window still exists. The bridge
    // the title panes were built on is a member and goes after them.
    m_titlePane.reset();
    m_closedTitlePane.reset();
    m_view.reset();
    DestroyWindow();
}

BOOL CEditPane::Create(CWnd* parent, const RECT& rect) {
    return CreateChild(WS_VISIBLE, &rect, parent);
}

std::unique_ptr<CImageEditView> CEditPane::MakeView() {
    return std::make_unique<CImageEditView>(m_host);
}

CGraphButton* CEditPane::Button(UINT id) const {
    // Null when the skin has no such control or it is not a CGraphButton, so callers test the
    // result.
    return dynamic_cast<CGraphButton*>(m_layout->GetControl(static_cast<int>(id)));
}

void CEditPane::ShowMessage(const char* text) {
    MessageBoxA(GetSafeHwnd(), text, "Vistrelle", MB_OK);
}

// Returning -1 makes window creation fail. The top of the skin's ViewRect is kept because OnSize
// lays out the view from it.
int CEditPane::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    RECT area{0, 0, 0, 0};
    if (!m_layout->GetItemRect("ViewRect", &area, nullptr)) return -1;
    m_view = MakeView();
    if (!m_view->Create(this, area)) return -1;
    m_viewTop = area.top;
    m_layout->FreeFileData();
    return 0;
}

// A size message can arrive before OnCreate has made the view, hence the test for it. With the
// view's top at 60, a height of 600 gives the view 540, and a height of 40 gives 0 instead of a
// negative value.
void CEditPane::OnSize(UINT type, int width, int height) {
    CSkinWnd::OnSize(type, width, height);
    if (m_tool) CloseTool();
    // The view takes the pane below the tool bar.
    if (m_view && m_view->m_hWnd)
        m_view->MoveWindow(0, m_viewTop, width, std::max(0, height - m_viewTop), TRUE);
}

BOOL CEditPane::OpenMedia(std::int64_t mediaId) {
    CWaitCursorScope wait;
    // On failure the method returns before touching the rotate buttons or the open tool.
    if (!m_view || !m_view->OpenMediaById(mediaId)) return FALSE;
    const bool rotatable = m_view->Media() && IsRotatableFileType(m_view->Media()->fileType);
    for (UINT id : {kRotateLeft, kRotateRight})
        if (CGraphButton* button = Button(id)) button->EnableWindow(rotatable);
    if (m_tool) CloseTool();
    return TRUE;
}

void CEditPane::EnableZoomControls(bool enable) {
    CGraphButton* fit = Button(kFitToWindow);
    // The fit button's state stands for all three controls: when it already matches, neither the
    // other button nor the host's slider is updated.
    if (!fit || (fit->IsWindowEnabled() != FALSE) == enable) return;
    fit->EnableWindow(enable);
    if (CGraphButton* actual = Button(kActualSize)) actual->EnableWindow(enable);
    m_host.EnableSizeSlider(enable);
}

void CEditPane::OnToolCommand(UINT id) {
    // The title pane closed last has finished its message handling by now, so its object can go.
    m_closedTitlePane.reset();
    if (!m_titlePane) {
        if (!m_toolBridge) m_toolBridge = std::make_unique<CEditPaneToolBridge>(*this);
        auto title = std::make_unique<CEditTitlePane>(*m_toolBridge);
        // m_titlePane is set only after the window exists, so a failed creation leaves it null and
        // the next tool command tries again.
        if (!title->CreateFor(this)) return;
        m_titlePane = std::move(title);
    }
    CRect view;
    m_view->GetWindowRect(&view);
    // Kept to compare afterwards: closing moves the object out of m_titlePane during SelectTool,
    // and the new tool must then not be recorded.
    CEditTitlePane* title = m_titlePane.get();
    title->SelectTool(view.left, view.bottom, static_cast<int>(id));
    // Selecting the open tool again closes it, and the title pane with it.
    if (m_titlePane.get() != title) return;
    m_tool = title->CurrentTool();
    m_view->SetCurrentTool(m_tool);
}

// SendMessage returns only after the title pane has handled the command, so the closing is over
// when this method returns.
void CEditPane::CloseTool() {
    if (m_titlePane) m_titlePane->SendMessage(WM_COMMAND, CEditTitlePane::kClose);
}

// The tool is reset even when no title pane is open.
void CEditPane::CloseTitlePane() {
    m_tool = 0;
    m_view->SetCurrentTool(0);
    if (!m_titlePane) return;
    // Called from the title pane's own command: its window goes now, its object at the next tool or with
    // the pane.
    m_titlePane->DestroyWindow();
    m_closedTitlePane = std::move(m_titlePane);
}

bool CEditPane::SaveEditedPhoto() {
    const CMediaRecord* media = m_view->Media();
    if (!media) return false;
    // Read once, so the choice offered in the dialog and the step after it follow the same
    // library.
    const bool cloud = IsCloudLibraryShown();
    CSaveEditedDlg dialog(this, *m_view, media->path, MediaFileType(media->fileType),
                          cloud ? kSaveOverPhoto : kSaveNewFile);
    if (RunSaveDialog(dialog) != IDOK) return false;
    // The dialog's area is repainted before a cloud save holds the thread.
    UpdateWindow();
    // Any choice but kSaveOverPhoto asks for a new photo. The outcome of the upload does not
    // change the return value.
    if (cloud) m_view->SaveEditedToCloud(dialog.Choice() != kSaveOverPhoto, dialog.Quality());
    return true;
}

void CEditPane::OnZoomCommand(UINT id) {
    if (id == kFitToWindow) {
        m_view->SetFitToWindow(true);
    } else {
        m_view->SetFitToWindow(false);
    }
}

// Mouse input goes to the pane while the photo is being turned. The inner scope restores the
// cursor before the capture is released.
void CEditPane::OnRotateCommand(UINT id) {
    SetCapture();
    {
        CWaitCursorScope wait;
        RotateImage(id == kRotateLeft);
    }
    ReleaseCapture();
}

// True means that a photo was shown and the command was carried out; a failed rotation is not
// reported here.
bool CEditPane::RotateShownImage(bool counterClockwise) {
    if (!m_view->Media()) return false;
    OnRotateCommand(counterClockwise ? kRotateLeft : kRotateRight);
    return true;
}

// Needs an open photo, which RotateImage has checked. Only a result of 1 counts as turned.
bool CEditPane::RotateCloudMedia(bool counterClockwise) {
    const CMediaRecord* media = m_view->Media();
    CloudRotationRequest request;
    request.mediaId = media->mediaId;
    request.counterClockwise = counterClockwise;
    request.cachedPath = media->path;
    request.owner = m_host.FrameWindow() ? m_host.FrameWindow() : this;
    request.tell = [this](const std::string& text) { ShowMessage(text.c_str()); };
    return RotateCloudPhoto(request, m_host.Transfers()) == 1;
}

BOOL CEditPane::RotateImage(bool counterClockwise) {
    const CMediaRecord* media = m_view->Media();
    if (!media) return FALSE;
    // The id and type are copied because they are still needed after the rotation, when the photo
    // is opened again.
    const std::int64_t mediaId = media->mediaId;
    const int fileType = media->fileType;
    if (IsCloudLibraryShown()) {
        if (!RotateCloudMedia(counterClockwise)) return FALSE;
    } else {
        BOOL failed = FALSE;
        RotateMediaFile(media->path.c_str(), mediaId, counterClockwise, &failed, fileType);
        if (failed) {
            ShowMessage(RotationFailureText(fileType));
            return FALSE;
        }
    }
    CSingleBrowserWnd* single = m_host.GetSingleBrowser();
    if (CMediaGridView* grid = m_host.GetMediaGrid(); grid && single)
        grid->UpdateItemThumbnail(single->ShownPosition(), nullptr, 0);
    // Opening the photo again shows the turned picture. The result is FALSE if that fails, even
    // though the file has been turned.
    return OpenMedia(mediaId);
}
