/*
 * Keeps one reference size, m_refWidth by m_refHeight, and derives from it the size that the two
 * edits show. A radio button decides where that size comes from: typing with the aspect kept, a
 * percentage, or an entry of the size list. All of these end up in the edits, and applying reads
 * nothing else. The reference is taken from the view on creation and reset, and moves to the new
 * size only after a resize has succeeded.
 */
#include "import/editor/ResizePanel.h"

#include "import/editor/ToolPanelTables.h"
#include "shell/skin/GraphCombo.h"
#include "shell/skin/GraphTextButton.h"
#include "shell/skin/SkinContainer.h"

namespace {

constexpr COLORREF kEditBackground = RGB(62, 64, 69);
constexpr COLORREF kEditFrame = RGB(107, 110, 112);
constexpr RECT kWidthRect{118, 25, 166, 41};
constexpr RECT kHeightRect{188, 25, 236, 41};

// Puts the frame just outside the edit's own window, which would otherwise cover it: the width
// edit at 118..166 by 25..41 gets a frame rectangle of 117..167 by 24..42.
RECT Grown(RECT rect) {
    ::InflateRect(&rect, 1, 1);
    return rect;
}

}  // namespace

BEGIN_MESSAGE_MAP(CResizePanel, CToolPanel)
ON_WM_CREATE()
ON_COMMAND_RANGE(CResizePanel::kManualId, CResizePanel::kResizeToId, OnRadio)
ON_CONTROL(CBN_SELCHANGE, CToolPanel::kListId, OnListChoice)
ON_MESSAGE(WM_EDITPANEL_RESET, OnReset)
ON_MESSAGE(WM_EDITPANEL_APPLY, OnApply)
END_MESSAGE_MAP()

CResizePanel::CResizePanel(IEditToolPane& pane) : CToolPanel(pane) {}

// The child controls go while the panel's members are still alive; the typed handlers of the edits
// hold a pointer to this panel.
CResizePanel::~CResizePanel() {
    for (auto& radio : m_radios)
        radio.reset();
    m_width.DestroyWindow();
    m_height.DestroyWindow();
}

// Ids 256 to 260 map to slots 0 to 4. Null comes back for an id outside that range and also for a
// slot whose button was not created, so callers test the result.
CGraphTextButton* CResizePanel::Radio(int id) const {
    const int index = id - kManualId;
    if (index < 0 || index >= int(m_radios.size())) return nullptr;
    return m_radios[size_t(index)].get();
}

bool CResizePanel::IsChecked(int id) const {
    const CGraphTextButton* radio = Radio(id);
    return radio && radio->IsChecked();
}

// The id must lie within 256..260, as the slot index is not checked here. A button whose window
// cannot be created is deleted on return, and its slot stays null.
CGraphTextButton* CResizePanel::AddRadio(int id, const char* text, const RECT& rect) {
    auto radio = std::make_unique<CGraphTextButton>();
    radio->LoadImages(GetSkinFolder().c_str(), "radio_fix");
    radio->m_faceColour = kToolPanelBackground;
    radio->m_textColour = kToolPanelText;
    // WS_GROUP on each button puts each into a group of its own, so Windows does not clear the
    // others on a click; CheckOnly does that.
    if (!radio->Create(text, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, rect, this, UINT(id)))
        return nullptr;
    radio->SetFont(Font(kFontMedium), FALSE);
    m_radios[size_t(id - kManualId)] = std::move(radio);
    return m_radios[size_t(id - kManualId)].get();
}

// Limits and handler are in place before the window exists, so the first typed character is
// already handled.
void CResizePanel::AddNumberEdit(CNumberEdit& edit, int id, const RECT& rect) {
    edit.SetBkColor(kEditBackground);
    edit.SetTextColor(kToolPanelText);
    edit.SetLimits(kResizeMinimum, kResizeMaximum);
    edit.SetTypedHandler([this](int controlId) { OnNumberTyped(controlId); });
    if (edit.Create(WS_VISIBLE | ES_CENTER, rect, this, UINT(id))) edit.SetFont(Font(kFontMedium), FALSE);
}

int CResizePanel::OnCreate(LPCREATESTRUCT cs) {
    if (CToolPanel::OnCreate(cs) == -1) return -1;
    AddRadio(kManualId, "Manual", {40, 23, 110, 43});
    const char* percents[] = {"75%", "50%", "25%"};
    // Yields ids 257 to 259 with left edges at 40, 100 and 160.
    for (int i = 0; i < 3; ++i)
        AddRadio(kManualId + 1 + i, percents[i], {40 + 60 * i, 56, 90 + 60 * i, 76});
    AddNumberEdit(m_width, kWidthEditId, kWidthRect);
    AddNumberEdit(m_height, kHeightEditId, kHeightRect);
    if (CGraphTextButton* manual = Radio(kManualId)) manual->SendMessage(BM_SETCHECK, BST_CHECKED);
    // The reference size has to be known before the list is made, since the list's texts are
    // worked out from it.
    FillFromView();
    AddRadio(kResizeToId, "Resize to:", {40, 89, 120, 109});
    // The reference starts at 1 x 1, so this also passes without a photo. When the view reports a
    // zero size or the list cannot be created, the "Resize to:" choice is disabled instead.
    if (m_refWidth >= 1 && m_refHeight >= 1 && AddList({122, 89, 272, 489})) {
        FillSizeList();
        List()->EnableWindow(FALSE);
    } else if (CGraphTextButton* resizeTo = Radio(kResizeToId)) {
        resizeTo->EnableWindow(FALSE);
    }
    return 0;
}

// Without a photo the edits are emptied, but the reference keeps its last values, so it may differ
// from what the edits show.
void CResizePanel::FillFromView() {
    IEditToolView* view = View();
    if (!view || view->MediaId() == -1) {
        m_width.SetWindowText("");
        m_height.SetWindowText("");
        return;
    }
    m_refWidth = view->ImageWidth();
    m_refHeight = view->ImageHeight();
    m_width.SetValue(m_refWidth);
    m_height.SetValue(m_refHeight);
}

// The texts depend on the reference, so the list is rebuilt when that changes. Entries are added
// in table order because OnListChoice uses the selected index directly as the table index.
void CResizePanel::FillSizeList() {
    CGraphCombo* list = List();
    if (!list) return;
    ClearList();
    for (int i = 0; i < kResizeListCount; ++i)
        list->AddString(ResizeListText(i, m_refWidth, m_refHeight).c_str());
    list->SetCurSel(NearestResizeListEntry(m_refWidth, m_refHeight));
}

void CResizePanel::ShowSize(int width, int height) {
    m_width.SetValue(width);
    m_height.SetValue(height);
}

// Runs on a selection in the list and also from OnRadio when "Resize to:" is chosen. An index of
// -1, for no selection, leaves the edits as they are.
void CResizePanel::OnListChoice() {
    CGraphCombo* list = List();
    if (!list) return;
    const int index = list->GetCurSel();
    if (index < 0 || index >= kResizeListCount) return;
    const PixelSize size = ResizeListEntry(index, m_refWidth, m_refHeight);
    ShowSize(size.width, size.height);
}

void CResizePanel::CheckOnly(int id) {
    for (int other = kManualId; other <= kResizeToId; ++other)
        if (CGraphTextButton* radio = Radio(other)) {
            radio->SendMessage(BM_SETCHECK, other == id ? BST_CHECKED : BST_UNCHECKED);
            radio->Invalidate(FALSE);
        }
}

// Choice 0 is Manual, 1 to 3 are the percentages and 4 is the list. Only Manual opens the edits
// for typing; the list is enabled for the other four.
void CResizePanel::OnRadio(UINT id) {
    const int choice = int(id) - kManualId;
    CheckOnly(int(id));
    const bool manual = choice == 0;
    m_width.EnableWindow(manual);
    m_height.EnableWindow(manual);
    if (CGraphCombo* list = List()) list->EnableWindow(!manual);
    if (manual) {
        // Going back to Manual drops a percentage or list size and starts again from the
        // reference.
        if (m_refWidth != 0 && m_refHeight != 0) ShowSize(m_refWidth, m_refHeight);
    } else if (choice <= 3) {
        // Choices 1, 2 and 3 give 75, 50 and 25. The percentage is taken of the reference, not of
        // the figures shown, so switching between choices does not shrink the size step by step.
        const PixelSize size = PercentSize((4 - choice) * 25, m_refWidth, m_refHeight);
        if (size.width != 0 && size.height != 0) ShowSize(size.width, size.height);
    } else {
        OnListChoice();
    }
}

// The edit being typed in leads and the other one follows. With a reference of 800 x 600, a typed
// width of 400 is passed on as (400, 800, 600), and a typed height of 300 as (300, 600, 800).
void CResizePanel::OnNumberTyped(int id) {
    IEditToolView* view = View();
    if (!view || view->MediaId() == -1) return;
    if (id == kWidthEditId && m_refWidth != 0)
        m_height.SetValue(FollowAspect(m_width.GetValue(), m_refWidth, m_refHeight));
    else if (id == kHeightEditId && m_refHeight != 0)
        m_width.SetValue(FollowAspect(m_height.GetValue(), m_refHeight, m_refWidth));
}

LRESULT CResizePanel::OnApply(WPARAM, LPARAM) {
    IEditToolView* view = View();
    if (!view) return 0;
    // An edit that still has the focus has not been held to its limits yet (an emptied one reads 0).
    m_width.SetValue(m_width.GetValue());
    m_height.SetValue(m_height.GetValue());
    const int width = m_width.GetValue();
    const int height = m_height.GetValue();
    // An unchanged size ends here, so the photo is not resampled for nothing.
    if (width == m_refWidth && height == m_refHeight) return 0;
    // A resize that failed left the photo at its size: the panel goes on from that size.
    if (!view->ApplyCropOrResize(width, height, false)) return 0;
    // Later percentages and aspect calculations start from the size just applied.
    m_refWidth = width;
    m_refHeight = height;
    // Refilling selects the nearest entry anew, so the list is left alone while the user's own
    // pick in it is in force.
    if (!IsChecked(kResizeToId)) FillSizeList();
    return 0;
}

// Sent by the title pane after a cancel or reload, when the photo may have another size; the
// reference is therefore read again before the list is refilled.
LRESULT CResizePanel::OnReset(WPARAM, LPARAM) {
    CheckOnly(kManualId);
    FillFromView();
    m_width.EnableWindow(TRUE);
    m_height.EnableWindow(TRUE);
    m_width.ShowWindow(SW_SHOW);
    m_height.ShowWindow(SW_SHOW);
    if (CGraphCombo* list = List()) {
        list->EnableWindow(FALSE);
        FillSizeList();
    }
    return 0;
}

void CResizePanel::PaintExtras(CDC& dc) {
    CPen pen(PS_SOLID, 1, kEditFrame);
    dc.SelectObject(&pen);
    // The null brush keeps Rectangle from filling the area inside the frames.
    dc.SelectStockObject(NULL_BRUSH);
    const RECT widthFrame = Grown(kWidthRect);
    const RECT heightFrame = Grown(kHeightRect);
    dc.Rectangle(&widthFrame);
    dc.Rectangle(&heightFrame);
    dc.SelectObject(Font(kFontMedium));
    // The height frame starts at 187, so the "X" is centred in 167..187, exactly the gap between
    // the two frames.
    RECT cross{heightFrame.left - 20, heightFrame.top + 2, heightFrame.left, heightFrame.bottom + 2};
    dc.DrawText("X", 1, &cross, DT_CENTER | kOneLine);
    // Takes the local pen out of the device context before its destructor deletes it; GDI does not
    // delete a pen that is still selected.
    dc.SelectStockObject(BLACK_PEN);
}
