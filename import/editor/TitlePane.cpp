/*
 * Hosts one tool panel at a time in a translucent popup beside the view and turns its buttons into
 * calls on the view, followed where needed by a message to the panel. SelectTool commits the
 * previous tool's work, swaps the panel and prepares the view for the new tool. The current tool
 * and panel are the shared state that the command handlers work from. Either the view or the panel
 * may be absent, so both are tested before use.
 */
#include "import/editor/TitlePane.h"

#include <algorithm>

#include "browse/WaitCursor.h"
#include "import/editor/BlurSharpPanel.h"
#include "import/editor/BrightnessPanel.h"
#include "import/editor/ColorPanel.h"
#include "import/editor/CropPanel.h"
#include "import/editor/RedEyeTipsPanel.h"
#include "import/editor/ResizePanel.h"
#include "import/editor/ToolPanel.h"
#include "shell/skin/SkinClassTables.h"

namespace {

// Of 255, so the pane is about 94 % opaque.
constexpr BYTE kOpacity = 240;
constexpr size_t kTitleLimit = 50;
constexpr RECT kTitleRect{12, 6, 350, 22};

}  // namespace

BEGIN_MESSAGE_MAP(CEditTitlePane, CSkinWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
AFX_ENTRY(WM_ACTIVATEAPP, ShowCall, OnActivateApp)
ON_COMMAND(CEditTitlePane::kClose, OnCloseTool)
ON_COMMAND(CEditTitlePane::kApply, OnApplyTool)
ON_COMMAND(CEditTitlePane::kCancel, OnCancelTool)
ON_COMMAND(CEditTitlePane::kSave, OnSaveTool)
ON_COMMAND(CEditTitlePane::kReload, OnReloadTool)
END_MESSAGE_MAP()

CEditTitlePane::CEditTitlePane(IEditToolPane& pane)
    : CSkinWnd("editor", kImageEditorClasses), m_pane(pane), m_font(MakePanelFont(kFontBold)) {}

CEditTitlePane::~CEditTitlePane() {
    // The panel goes before the window it lives in.
    m_panel.reset();
    DestroyWindow();
}

const char* CEditTitlePane::ToolTitle(int tool) {
    switch (tool) {
        case kEditToolBrightness:
            return "Tune - Brightness/Whiteness";
        case kEditToolColor:
            return "Tune - Color";
        case kEditToolBlurSharp:
            return "Tune - Blur/Sharp";
        case kEditToolRedEye:
            return "Edit - Red Eye";
        case kEditToolCrop:
            return "Edit - Crop";
        case kEditToolResize:
            return "Edit - Resize";
        default:
            return "Edit";
    }
}

int CEditTitlePane::PanelHeight(int tool) {
    switch (tool) {
        case kEditToolBlurSharp:
        case kEditToolRedEye:
        case kEditToolCrop:
        case kEditToolResize:
            return 140;
        default:
            return 330;
    }
}

// A creation that fails is cleaned up here, so FALSE leaves no window behind. The opacity has to
// be set, because a layered window does not appear until its attributes are given.
BOOL CEditTitlePane::CreateFor(CWnd* owner) {
    if (!CreateLayeredPopup(owner)) {
        DestroyWindow();
        return FALSE;
    }
    ::SetLayeredWindowAttributes(m_hWnd, 0, kOpacity, LWA_ALPHA);
    return TRUE;
}

int CEditTitlePane::OnCreate(LPCREATESTRUCT cs) {
    // The base goes first, as the layout is read right after it.
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    RECT edit{};
    // A layout without this rectangle leaves no place for a panel, so -1 cancels the creation of
    // the window.
    if (!m_layout->GetItemRect("EditRect", &edit, nullptr)) return -1;
    m_panelRect = edit;
    return 0;
}

// Makes only the object; its window comes from CreatePanel. An unknown tool gives null, and the
// pane then shows without a panel.
std::unique_ptr<CToolPanel> CEditTitlePane::MakePanel(int tool) {
    switch (tool) {
        case kEditToolBrightness:
            return std::make_unique<CBrightnessPanel>(m_pane);
        case kEditToolColor:
            return std::make_unique<CColorPanel>(m_pane);
        case kEditToolBlurSharp:
            return std::make_unique<CBlurSharpPanel>(m_pane);
        case kEditToolRedEye:
            return std::make_unique<CRedEyeTipsPanel>(m_pane);
        case kEditToolCrop:
            return std::make_unique<CCropPanel>(m_pane);
        case kEditToolResize:
            return std::make_unique<CResizePanel>(m_pane);
        default:
            return nullptr;
    }
}

void CEditTitlePane::SelectTool(int viewLeft, int viewBottom, int tool) {
    // Choosing the active tool again closes it. The close command runs to its end inside
    // SendMessage and may destroy this object, hence the immediate return.
    if (tool == kEditToolNone || tool == m_tool) {
        SendMessage(WM_COMMAND, kClose);
        return;
    }
    IEditToolView* view = m_pane.ToolView();
    // The old panel goes before the edits are applied and before its successor is created in the
    // same rectangle.
    m_panel.reset();
    // The previous tool's work is committed before the next one starts.
    if (m_tool != kEditToolNone && view) {
        view->ApplyEdits();
        view->RemoveSelection();
    }
    m_title = std::string(ToolTitle(tool)).substr(0, kTitleLimit);
    const int panelHeight = PanelHeight(tool);
    if (auto panel = MakePanel(tool)) {
        // Position and width come from the skin; only the bottom edge depends on the tool.
        RECT rect = m_panelRect;
        rect.bottom = rect.top + panelHeight;
        // A panel whose window cannot be created is dropped, and SendToPanel then does nothing.
        if (panel->CreatePanel(this, rect)) m_panel = std::move(panel);
    }
    if (view) {
        // Brightness and colour are judged on the whole picture, so it is fitted to the window;
        // blur and sharpness turn the fitting off. Red eye starts with a selection at once.
        if (tool == kEditToolBrightness || tool == kEditToolColor) view->SetFitToWindow(true);
        if (tool == kEditToolBlurSharp) view->SetFitToWindow(false);
        if (tool == kEditToolRedEye) view->BeginSelection(0, 0, 0, true);
    }
    // The pane's bottom edge lines up with the view's whatever the panel's height, and its right
    // edge touches the view. With a skin 300 wide and a view starting at 100 the left would be
    // -200, so it is held at 0.
    SetWindowPos(nullptr, std::max(0, viewLeft - SkinWidth()), viewBottom - panelHeight - kChromeHeight,
                 SkinWidth(), panelHeight + kChromeHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate(FALSE);
    // Set late because the steps above still need the previous tool.
    m_tool = tool;
    // Crop and red eye work with a selection rectangle, so zooming is off for them until another
    // tool is chosen or the pane closes.
    m_pane.EnableZoomControls(tool != kEditToolCrop && tool != kEditToolRedEye);
}

void CEditTitlePane::OnPaint() {
    CPaintDC dc(this);
    if (m_layout) m_layout->PaintBackground(m_hWnd);
    // Lets the skin's background show behind the title's letters.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kToolPanelText);
    dc.SelectObject(m_font.get());
    RECT title = kTitleRect;
    dc.DrawText(m_title, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void CEditTitlePane::OnLButtonDown(UINT, CPoint point) {
    // Dragged as if by its caption, from any point of the pane or of its panel.
    ClientToScreen(&point);
    // The message expects screen coordinates. Being posted, it starts the system's move loop only
    // after this handler has returned.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

// Brings the main window forward when the application becomes active; deactivation is ignored.
void CEditTitlePane::OnActivateApp(BOOL active, DWORD) {
    if (!active) return;
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) ::BringWindowToTop(main->m_hWnd);
}

// Sent rather than posted, so the panel has finished when the caller goes on.
void CEditTitlePane::SendToPanel(UINT message) {
    if (m_panel && m_panel->GetSafeHwnd()) m_panel->SendMessage(message);
}

void CEditTitlePane::OnCloseTool() {
    if (IEditToolView* view = m_pane.ToolView()) {
        view->ApplyEdits();
        view->RemoveSelection();
    }
    m_pane.EnableZoomControls(true);
    // The pane may destroy this window and object at once: nothing of it is touched after.
    m_pane.CloseTitlePane();
}

void CEditTitlePane::OnApplyTool() {
    CWaitCursorScope wait;
    // Only the resize panel knows the wanted size, so it calls the view itself. No reset follows,
    // as that would put its radios back to Manual.
    if (m_tool == kEditToolResize) {
        SendToPanel(WM_EDITPANEL_APPLY);
        return;
    }
    if (m_tool == kEditToolCrop)
        if (IEditToolView* view = m_pane.ToolView()) view->ApplyCropOrResize(0, 0, true);
    SendToPanel(WM_EDITPANEL_RESET);
}

void CEditTitlePane::OnCancelTool() {
    CWaitCursorScope wait;
    // The view is restored first, because the reset makes a panel such as the resize one read its
    // values from it.
    if (IEditToolView* view = m_pane.ToolView()) view->CancelEdits();
    SendToPanel(WM_EDITPANEL_RESET);
}

void CEditTitlePane::OnSaveTool() {
    bool saved = false;
    {
        CWaitCursorScope wait;
        // The wait cursor ends with this block, before the pane closes. A save that was not
        // carried out leaves the tool open with its work.
        saved = m_pane.SaveEditedPhoto();
    }
    // Comes last because closing may destroy this object.
    if (saved) SendMessage(WM_COMMAND, kClose);
}

void CEditTitlePane::OnReloadTool() {
    CWaitCursorScope wait;
    // Reloading may change the picture's size, so the panel is reset only after it.
    if (IEditToolView* view = m_pane.ToolView()) view->ReloadFromFile();
    SendToPanel(WM_EDITPANEL_RESET);
}
