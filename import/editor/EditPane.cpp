#include "import/editor/EditPane.h"

#include "browse/grid/MediaGridView.h"
#include "browse/host/BrowseFrame.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/host/WaitCursor.h"
#include "core/db/MediaRecord.h"
#include "media/files/MediaFileType.h"
#include "platform/base/MessageBox.h"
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

const char* RotationFailureText(int fileType) {
    switch (fileType) {
        case kMediaTypeGif:
            return "This is an Animated GIF Image, could not be rotated.";
        case kMediaTypeTif:
            return "This is a multi-page TIFF Image, could not be rotated.";
        default:
            return "The image could not be rotated.";
    }
}

CEditPane::CEditPane() : CSkinWnd("imgedit", kImageEditPaneClasses) {}

CEditPane::~CEditPane() {
    m_view.reset();
    DestroyWindow();
}

BOOL CEditPane::Create(CWnd* parent, const RECT& rect) {
    return CreateChild(WS_VISIBLE, &rect, parent);
}

std::unique_ptr<CImageEditView> CEditPane::MakeView() {
    return std::make_unique<CImageEditView>();
}

CGraphButton* CEditPane::Button(UINT id) const {
    return dynamic_cast<CGraphButton*>(m_layout->GetControl(static_cast<int>(id)));
}

void CEditPane::ShowMessage(const char* text) {
    MessageBoxA(GetSafeHwnd(), text, "Vistrelle", MB_OK);
}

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

void CEditPane::OnSize(UINT type, int width, int height) {
    CSkinWnd::OnSize(type, width, height);
    if (m_tool) CloseTool();
    // The view takes the pane below the tool bar.
    if (m_view && m_view->m_hWnd)
        m_view->MoveWindow(0, m_viewTop, width, std::max(0, height - m_viewTop), TRUE);
}

BOOL CEditPane::OpenMedia(std::int64_t mediaId) {
    CWaitCursorScope wait;
    if (!m_view || !m_view->OpenMediaById(mediaId)) return FALSE;
    const bool rotatable = m_view->Media() && IsRotatableFileType(m_view->Media()->fileType);
    for (UINT id : {kRotateLeft, kRotateRight})
        if (CGraphButton* button = Button(id)) button->EnableWindow(rotatable);
    if (m_tool) CloseTool();
    return TRUE;
}

void CEditPane::EnableZoomControls(bool enable) {
    CGraphButton* fit = Button(kFitToWindow);
    if (!fit || (fit->IsWindowEnabled() != FALSE) == enable) return;
    fit->EnableWindow(enable);
    if (CGraphButton* actual = Button(kActualSize)) actual->EnableWindow(enable);
    if (IBrowseFrame* frame = GetBrowseFrame()) frame->EnableSizeSlider(enable);
}

void CEditPane::OnToolCommand(UINT id) {
    const int tool = static_cast<int>(id);
    if (tool == m_tool) {
        CloseTool();
        return;
    }
    // Another tool: the previous tool's work is committed first.
    if (m_tool) {
        m_view->ApplyEdits();
        m_view->RemoveSelection();
    }
    OpenTool(tool);
}

void CEditPane::OpenTool(int tool) {
    m_tool = tool;
    m_view->SetCurrentTool(tool);
    switch (tool) {
        case 103:
            m_view->SetFitToWindow(false);
            break;
        case kToolRedEye:
            m_view->BeginSelection(selection::kFree, 0, 0, true);
            break;
        case kToolCrop:
            m_view->BeginSelection(selection::kFree, 0, 0, false);
            break;
        case kToolResize:
            break;
        default:
            m_view->SetFitToWindow(true);
    }
    EnableZoomControls(tool != kToolCrop && tool != kToolRedEye);
}

void CEditPane::CloseTool() {
    m_view->ApplyEdits();
    m_view->RemoveSelection();
    EnableZoomControls(true);
    m_tool = 0;
    m_view->SetCurrentTool(0);
}

void CEditPane::OnZoomCommand(UINT id) {
    if (id == kFitToWindow) {
        m_view->SetFitToWindow(true);
    } else {
        m_view->SetFitToWindow(false);
    }
}

void CEditPane::OnRotateCommand(UINT id) {
    SetCapture();
    {
        CWaitCursorScope wait;
        RotateImage(id == kRotateLeft);
    }
    ReleaseCapture();
}

BOOL CEditPane::RotateImage(bool counterClockwise) {
    const CMediaRecord* media = m_view->Media();
    if (!media) return FALSE;
    const std::int64_t mediaId = media->mediaId;
    const int fileType = media->fileType;
    BOOL failed = FALSE;
    RotateMediaFile(media->path.c_str(), mediaId, counterClockwise, &failed, fileType);
    if (failed) {
        ShowMessage(RotationFailureText(fileType));
        return FALSE;
    }
    if (IBrowseFrame* frame = GetBrowseFrame()) {
        CSingleBrowserWnd* single = frame->GetSingleBrowser();
        if (CMediaGridView* grid = frame->GetMediaGrid(); grid && single)
            grid->UpdateItemThumbnail(single->ShownPosition(), nullptr, 0);
    }
    return OpenMedia(mediaId);
}
