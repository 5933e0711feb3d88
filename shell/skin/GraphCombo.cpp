/*
 * Draws an owner-drawn combo box by hand and keeps a heap record behind each item added through
 * AddString. OnCreate reads the window style once into m_skinned; without an owner-draw style the
 * painting, erasing and mouse handlers fall through to the stock behaviour. Mouse messages change
 * the button state, and SetButtonState repaints through DrawFace, which OnPaint and DrawItem use
 * for the field as well. The item data are raw pointers to records owned by m_records, so an item
 * and its record have to go together, as they do in RemoveFirstItem, which OnDestroy repeats.
 */
#include "shell/skin/GraphCombo.h"

#include <algorithm>
#include <cstring>

#include "media/files/bmp/FileBMP.h"
#include "media/image/BlockDrawing.h"
#include "media/image/PixelOps.h"
#include "shell/skin/SkinFont.h"
#include "shell/skin/SkinImageStretch.h"
#include "shell/skin/SkinStrings.h"

namespace {

// The drop-down lists' procedure before the swallowing one (all lists share their class's procedure).
WNDPROC gListProcedure = nullptr;

// Reports the erasing as done, so the list is not cleared before its items are drawn over it;
// other messages go on to the saved procedure.
LRESULT NoEraseListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    return CallWindowProcA(gListProcedure, hwnd, message, wParam, lParam);
}

std::unique_ptr<CImgBlock> LoadDropImage(const char* folder, const char* suffix) {
    return LoadBmpToDib(SkinFilePath(folder, std::string("btndrop") + suffix).c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CGraphCombo, CComboBox)
ON_WM_CREATE()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CGraphCombo::~CGraphCombo() {
    // OnDestroy needs m_records and this class's message map. Left to the base class destructor,
    // the window would go after both were gone.
    DestroyWindow();
}

void CGraphCombo::LoadSkin(const char* folder) {
    if (!folder) return;
    m_drop[kNormal] = LoadDropImage(folder, "_normal.bi");
    m_drop[kDown] = LoadDropImage(folder, "_down.bi");
    m_drop[kHighlight] = LoadDropImage(folder, "_highlight.bi");
    // The normal image alone sets the button's size; without it the size stays as it was, 0 at
    // first.
    if (m_drop[kNormal]) {
        m_buttonWidth = m_drop[kNormal]->width;
        m_buttonHeight = m_drop[kNormal]->height;
    }
    // Back mode returns before the recolouring below, so its drop images keep their colours. A
    // missing highlight or down background gets a copy of the normal one, since each slot owns its
    // image.
    if (BackMode()) {
        m_back[kNormal] = LoadDropImage(folder, "_back_normal.bi");
        m_back[kHighlight] = LoadDropImage(folder, "_back_highlight.bi");
        m_back[kDown] = LoadDropImage(folder, "_back_down.bi");
        for (int state : {kHighlight, kDown})
            if (!m_back[size_t(state)] && m_back[kNormal])
                m_back[size_t(state)] = CloneBlock(m_back[kNormal].get());
        return;
    }
    // The drop images' corner colour becomes the field's background (a COLORREF; the blocks take RRGGBB).
    for (auto& image : m_drop)
        if (image) ReplaceColor(image.get(), GetDominantCornerColor(image.get()), ColourRefToRgb(m_bkColour));
}

int CGraphCombo::AddString(LPCSTR text) {
    // A sorted list may put the new item anywhere, so the record is attached at the index the
    // control returns. A negative index is an error and adds no record.
    const int index = CComboBox::AddString(text);
    if (index < 0) return index;
    m_records.push_back(std::make_unique<ItemRecord>());
    SetItemData(index, reinterpret_cast<DWORD_PTR>(m_records.back().get()));
    return index;
}

void CGraphCombo::SetItemImage(int index, std::unique_ptr<CImgBlock> image) {
    auto* record = reinterpret_cast<ItemRecord*>(GetItemData(index));
    // GetItemData gives CB_ERR for a bad index, so the pointer is only compared with the owned
    // records before it is used. Without a match the image is freed with the parameter.
    const auto owned =
        std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r.get() == record; });
    if (owned != m_records.end()) record->image = std::move(image);
}

int CGraphCombo::RemoveFirstItem() {
    if (GetCount() <= 0) return 0;
    auto* record = reinterpret_cast<ItemRecord*>(GetItemData(0));
    const auto owned =
        std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r.get() == record; });
    // An item without an owned record stays in the list, and the 0 also ends the loop in
    // OnDestroy.
    if (owned == m_records.end()) return 0;
    m_records.erase(owned);
    DeleteString(0);
    return 1;
}

void CGraphCombo::FitDroppedWidth(LPCSTR text) {
    if (!text || !m_hWnd) return;
    CClientDC dc(this);
    if (auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) ::SelectObject(dc.m_hDC, font);
    SIZE size{};
    ::GetTextExtentPoint32A(dc.m_hDC, text, int(std::strlen(text)), &size);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc.m_hDC, &tm);
    // Room for the text, one average character, both edges and a scroll bar: 100 + 6 + 2 * 2 + 17
    // = 127, for example.
    SetDroppedWidth(
        UINT(size.cx + tm.tmAveCharWidth + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL)));
}

void CGraphCombo::SetEditFont(std::unique_ptr<CFont> font) {
    m_editFont = std::move(font);
    if (m_hWnd) Invalidate(FALSE);
}

HFONT CGraphCombo::TextFont() {
    // The font from SetEditFont wins over the window's own, for the list's rows as well as the
    // field, since DrawItemText asks here for both.
    if (m_editFont) return *m_editFont;
    return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
}

void CGraphCombo::PreSubclassWindow() {
    if (!(GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || !m_hWnd) return;
    // Subclassed after creation: the selection field is as high as "TEST" in the font, less 3.
    CClientDC dc(this);
    if (auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) ::SelectObject(dc.m_hDC, font);
    SIZE size{};
    ::GetTextExtentPoint32A(dc.m_hDC, "TEST", 4, &size);
    // A text height of 16 gives a field 13 high; the floor of 1 keeps a tiny font from giving zero
    // or less.
    SetItemHeight(-1, UINT(std::max<LONG>(1, size.cy - 3)));
}

int CGraphCombo::OnCreate(LPCREATESTRUCT cs) {
    if (CComboBox::OnCreate(cs) == -1) return -1;
    m_skinned = GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
    if (!m_skinned) return 0;
    if (m_subclassList) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        if (GetComboBoxInfo(m_hWnd, &info) && info.hwndList) {
            const auto previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
                info.hwndList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoEraseListProc)));
            // Saving NoEraseListProc as its own predecessor would make it call itself without end.
            if (previous != &NoEraseListProc) gListProcedure = previous;
        }
    }
    CClientDC dc(this);
    if (auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) ::SelectObject(dc.m_hDC, font);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc.m_hDC, &tm);
    SetItemHeight(-1, UINT(std::max<LONG>(1, tm.tmHeight)));
    return 0;
}

void CGraphCombo::MeasureItem(LPMEASUREITEMSTRUCT item) {
    // Item -1 is the selection field, whose height is set with SetItemHeight(-1); only the list's
    // rows are measured here.
    if (!m_skinned || !item || int(item->itemID) == -1) return;
    item->itemWidth = 80;
    item->itemHeight = UINT(m_listItemHeight);
}

void CGraphCombo::SetButtonState(int state) {
    // Mouse moves come in a stream, so an unchanged state draws nothing. A changed one is drawn at
    // once, without waiting for WM_PAINT.
    if (state == m_buttonState) return;
    m_buttonState = state;
    CClientDC dc(this);
    DrawFace(dc.m_hDC);
}

void CGraphCombo::OnMouseMove(UINT, CPoint) {
    if (m_skinned) {
        // A leave request is used up when WM_MOUSELEAVE arrives, so each move asks again. Only
        // state 0 turns into hover: a move with the button held leaves the pressed state 2 alone.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
        if (m_buttonState == 0) SetButtonState(1);
    }
    Default();
}

void CGraphCombo::OnMouseLeave() {
    if (m_skinned && m_buttonState != 0) SetButtonState(0);
    Default();
}

void CGraphCombo::OnLButtonDown(UINT, CPoint) {
    if (m_skinned) SetButtonState(2);
    Default();
}

void CGraphCombo::OnLButtonUp(UINT, CPoint) {
    // Back to normal and not to hover, even with the pointer still over the control; the next move
    // brings hover back.
    if (m_skinned) SetButtonState(0);
    Default();
}

BOOL CGraphCombo::OnEraseBkgnd(CDC* dc) {
    return m_skinned ? TRUE : CComboBox::OnEraseBkgnd(dc);
}

void CGraphCombo::OnPaint() {
    if (!m_skinned) {
        Default();
        return;
    }
    CPaintDC dc(this);
    DrawFace(dc.m_hDC);
}

void CGraphCombo::OnSize(UINT type, int cx, int cy) {
    Default();
    if (!BackMode()) return;
    // Each background is stretched to the width left of the button, such as 120 - 18 = 102. The
    // source is the loaded image and not the last result, so repeated sizing adds up no losses.
    for (size_t i = 0; i < m_back.size(); ++i)
        if (m_back[i])
            m_backStretched[i] =
                StretchSkinImage(m_back[i].get(), true, cx - m_buttonWidth, m_back[i]->width / 2);
}

void CGraphCombo::OnDestroy() {
    // The control still holds its items during WM_DESTROY, so items and records can go in pairs
    // before the default handling.
    while (RemoveFirstItem()) {
    }
    Default();
}

void CGraphCombo::DrawItemText(HDC dc, const std::string& text, RECT area, COLORREF colour) {
    HGDIOBJ old = nullptr;
    if (HFONT font = TextFont()) old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour);
    ::DrawTextA(dc, text.c_str(), -1, &area, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    if (old) ::SelectObject(dc, old);
}

void CGraphCombo::DrawFace(HDC dc) {
    RECT client;
    GetClientRect(&client);
    // States 0, 1 and 2 equal kNormal, kHighlight and kDown, so the state indexes the image arrays
    // directly.
    const int state = std::clamp(m_buttonState, 0, 2);
    const std::string text =
        GetWindowText().empty() && GetCurSel() >= 0 ? GetLBText(GetCurSel()) : GetWindowText();
    if (BackMode()) {
        const RECT button{client.right - m_buttonWidth, client.top, client.right, client.bottom};
        CImgBlock* back = m_backStretched[size_t(state)] ? m_backStretched[size_t(state)].get()
                                                         : m_back[size_t(state)].get();
        if (back) DrawBlockToDC(back, nullptr, dc, client.left, client.top);
        if (m_drop[size_t(state)])
            DrawBlockToDC(m_drop[size_t(state)].get(), nullptr, dc, button.left, button.top);
        DrawItemText(dc, text, {client.left + 4, client.top, button.left - 2, client.bottom}, m_textColour);
        return;
    }
    // The button is 4 wider than its image, 2 on either side: with a client width of 120 and an
    // image of 16 it starts at 100, the image at 102, and the text ends at 98.
    const RECT button{client.right - m_buttonWidth - 4, client.top + 1, client.right, client.bottom - 1};
    // CBS_DROPDOWNLIST is 3 and shares a bit with CBS_DROPDOWN (2), so the masked value has to be
    // compared whole. The other styles have an edit control that shows the text.
    if ((GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST) {
        FillRectOnDC(ColourRefToRgb(m_bkColour), client.right - client.left, dc, client.left, client.top,
                     client.bottom - client.top);
        DrawItemText(dc, text, {client.left + 4, client.top + 1, button.left - 2, client.bottom - 1},
                     m_textColour);
    }
    CBrush frame(m_frameColour);
    ::FrameRect(dc, &client, frame);
    if (m_buttonFrame) ::FrameRect(dc, &button, frame);
    if (CImgBlock* drop = m_drop[size_t(state)] ? m_drop[size_t(state)].get() : m_drop[kNormal].get())
        DrawBlockToDC(drop, nullptr, dc, button.left + 2,
                      button.top + (button.bottom - button.top - drop->height) / 2);
}

void CGraphCombo::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item) return;
    // The field is drawn on the whole client area, not on the item's DC, because DrawFace works in
    // client coordinates. This test also keeps a null record from being used below.
    if (item->itemData == 0 || (item->itemState & ODS_COMBOBOXEDIT)) {
        CClientDC dc(this);
        DrawFace(dc.m_hDC);
        return;
    }
    if (int(item->itemID) < 0) return;
    const auto* record = reinterpret_cast<const ItemRecord*>(item->itemData);
    const RECT& r = item->rcItem;
    RECT text = r;
    if (record->image) text.left = r.left + record->image->width + 2;
    const bool selected = item->itemState & ODS_SELECTED;
    const COLORREF fill = selected ? m_selectionColour : m_bkColour;
    FillRectOnDC(ColourRefToRgb(fill), r.right - r.left, item->hDC, r.left, r.top, r.bottom - r.top);
    if (record->image) DrawBlockToDC(record->image.get(), nullptr, item->hDC, r.left, r.top);
    // Selected text takes the inverse of the selection colour: 0 gives 0xFFFFFF, 0x804020 gives
    // 0x7FBFDF. The mask clears the top byte, which is not part of the colour.
    DrawItemText(item->hDC, GetLBText(int(item->itemID)), text,
                 selected ? (~m_selectionColour & 0xFFFFFF) : m_textColour);
}
