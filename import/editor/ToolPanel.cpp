/*
 * Builds the window, texts and skinned controls of a tool panel and passes on the messages that
 * concern the windows around it. AddText, AddSlider and AddList fill the panel; painting walks the
 * stored texts in the order they were added and ends with PaintExtras, while the controls are
 * child windows owned by the panel's pointers. CreatePanel comes before the controls, because they
 * are created as children of its window.
 */
#include "import/editor/ToolPanel.h"

#include <algorithm>
#include <cstring>

#include "shell/skin/GraphCombo.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinSlider.h"

std::unique_ptr<CFont> MakePanelFont(int weight) {
    LOGFONTA lf{};
    // A negative height asks Windows for the height of the characters, not of the cell with its
    // internal leading.
    lf.lfHeight = -12;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = 6;  // ClearType natural
    lf.lfPitchAndFamily = FF_SWISS;
    // The structure was zeroed, so copying at most one byte less than the field holds leaves the
    // name terminated.
    std::strncpy(lf.lfFaceName, "Verdana", sizeof lf.lfFaceName - 1);
    auto font = std::make_unique<CFont>();
    font->CreateFontIndirect(&lf);
    return font;
}

BEGIN_MESSAGE_MAP(CToolPanel, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
AFX_ENTRY(WM_ACTIVATEAPP, ShowCall, OnActivateApp)
END_MESSAGE_MAP()

CToolPanel::~CToolPanel() {
    // The controls go before the window they live in.
    m_sliders.clear();
    m_list.reset();
    // Members are destroyed only after this body, so without the explicit clearing above the
    // control objects would outlast the window.
    DestroyWindow();
}

BOOL CToolPanel::CreatePanel(CWnd* titlePane, const RECT& rect) {
    return CreateEx(0, AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW)), "", WS_CHILD | WS_VISIBLE,
                    rect, titlePane, 0);
}

void CToolPanel::AddText(const RECT& rect, std::string text, int weight, UINT format) {
    m_texts.push_back({rect, std::move(text), weight, format});
}

// Any weight falls into one of three slots: 700 and up bold, 500 to 699 medium, the rest normal.
// The first request fixes the slot's font, so a 600 asked for after a 500 gets the 500 font.
CFont* CToolPanel::Font(int weight) {
    std::unique_ptr<CFont>& font = weight >= kFontBold ? m_bold : weight >= kFontMedium ? m_medium : m_normal;
    if (!font) font = MakePanelFont(weight);
    return font.get();
}

BOOL CToolPanel::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kToolPanelBackground);
    return TRUE;
}

void CToolPanel::OnPaint() {
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kToolPanelText);
    for (const PanelText& text : m_texts) {
        dc.SelectObject(Font(text.weight));
        RECT area = text.rect;
        // Vertical centring holds for one line only: wrapped text is measured and moved down by hand.
        if ((text.format & DT_WORDBREAK) && (text.format & DT_VCENTER)) {
            // DT_CALCRECT draws nothing and only fits the rectangle to the wrapped text. In an
            // area 60 high, text measured at 28 moves down by (60 - 28) / 2 = 16; text taller than
            // its area keeps its top.
            RECT measured = area;
            dc.DrawText(text.text, &measured, text.format | DT_CALCRECT);
            area.top += std::max<LONG>(0, ((area.bottom - area.top) - (measured.bottom - measured.top)) / 2);
        }
        dc.DrawText(text.text, &area, text.format);
    }
    PaintExtras(dc);
}

void CToolPanel::OnLButtonDown(UINT, CPoint point) {
    // The title pane turns the press into a drag of itself.
    CWnd* parent = GetParent();
    if (!parent) return;
    ::MapWindowPoints(m_hWnd, parent->m_hWnd, &point, 1);
    // Posted, not sent, so the title pane handles the press after this handler has returned.
    parent->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
}

void CToolPanel::OnActivateApp(BOOL active, DWORD) {
    if (!active) return;
    if (CWnd* pane = m_pane.PaneWindow(); pane && pane->GetSafeHwnd()) ::BringWindowToTop(pane->m_hWnd);
}

CSkinSlider* CToolPanel::AddSlider(int id, const char* images, int x, int y, int minimum, int maximum,
                                   int position) {
    // The images are loaded before the window is made because they give its size; a missing
    // dimension still counts as 1 pixel.
    auto slider = std::make_unique<CSkinSlider>(id);
    slider->LoadImages(GetSkinFolder().c_str(), images, nullptr, 0, 0, 0);
    const RECT rect{x, y, x + std::max<int>(slider->width, 1), y + std::max<int>(slider->height, 1)};
    if (!slider->Create(this, rect)) return nullptr;
    slider->SetRange(minimum, maximum, FALSE);
    slider->SetPos(position, FALSE);
    m_sliders.push_back(std::move(slider));
    // Growth of the vector moves the owning pointers, not the sliders, so pointers handed out
    // earlier stay valid.
    return m_sliders.back().get();
}

CSkinSlider* CToolPanel::Slider(int id) const {
    for (const auto& slider : m_sliders)
        if (slider->controlId == id) return slider.get();
    return nullptr;
}

// Compares window handles, not object addresses, so another wrapper of the same window matches
// too. Sliders without a window are passed over, or two null handles would count as a match.
CSkinSlider* CToolPanel::SliderOf(const CScrollBar* bar) const {
    if (!bar) return nullptr;
    for (const auto& slider : m_sliders)
        if (slider->m_hWnd && slider->m_hWnd == bar->m_hWnd) return slider.get();
    return nullptr;
}

namespace {

constexpr int kListFieldFrame = 6;

}  // namespace

// The skin is loaded first because its item height sets the field's: items of 20 give a field 26
// high, whatever rect.bottom says. A second call replaces the list and leaves pointers to the
// earlier one stale.
CGraphCombo* CToolPanel::AddList(const RECT& rect) {
    auto list = std::make_unique<CGraphCombo>();
    list->LoadSkin(GetSkinFolder().c_str());
    const DWORD style =
        WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
    // The window layer's combo box draws its field over its whole window and drops the list below it: the
    // window gets the field's height (an item and its frame), the list shows as many items as fit.
    const RECT field{rect.left, rect.top, rect.right, rect.top + list->m_listItemHeight + kListFieldFrame};
    if (!list->Create(style, field, this, kListId)) return nullptr;
    list->SetFont(Font(kFontMedium), FALSE);
    m_list = std::move(list);
    return m_list.get();
}

void CToolPanel::ClearList() {
    if (!m_list) return;
    while (m_list->RemoveFirstItem()) {
    }
    m_list->ResetContent();
}
