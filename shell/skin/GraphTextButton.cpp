/*
 * Turns a dialog button into an owner-drawn one and keeps the radio group logic that Windows drops
 * with the original style. PreSubclassWindow saves the kind in m_kind before BS_OWNERDRAW replaces
 * the type bits, and the other methods rely on that field. A click on a radio button runs from
 * OnLButtonUp through BM_SETCHECK to OnSetCheck, which posts WM_TEXTBUTTON_UNCHECK to the rest of
 * the group. DrawItem then shows m_checked through the skin images, or draws a plain gradient face
 * when there are none.
 */
#include "shell/skin/GraphTextButton.h"

#include "media/image/BlockDrawing.h"
#include "shell/skin/SkinFont.h"
#include "shell/skin/SkinGdi.h"

namespace {

constexpr COLORREF kDisabledText = 0xC0C0C0;
constexpr COLORREF kFrames[3] = {0xE1D7C8, 0xBEAD9C, 0xF6F1ED};  // outermost first
constexpr COLORREF kGradientTop = 0xE4DBD0;
constexpr COLORREF kGradientBottom = 0xAE9986;

// One-pixel frame along the four edges of the rectangle.
void DrawFrame(HDC dc, const RECT& r, COLORREF colour) {
    // Right and bottom are exclusive, so a 10 x 10 rectangle at 0,0 gets its lines at 0 and 9.
    const int w = r.right - r.left, h = r.bottom - r.top;
    DrawHorzLine(dc, r.left, r.top, w, colour);
    DrawHorzLine(dc, r.left, r.bottom - 1, w, colour);
    DrawVertLine(dc, r.left, r.top, h, colour);
    DrawVertLine(dc, r.right - 1, r.top, h, colour);
}

}  // namespace

BEGIN_MESSAGE_MAP(CGraphTextButton, CGraphButton)
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(WM_TEXTBUTTON_UNCHECK, OnUncheck)
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CGraphTextButton::CGraphTextButton()
    : CGraphButton(0), m_faceColour(GetSysColor(COLOR_BTNFACE)), m_textColour(GetSysColor(COLOR_BTNTEXT)) {}

void CGraphTextButton::PreSubclassWindow() {
    // The style has to be read before ModifyStyle below overwrites its type bits. BS_AUTOCHECKBOX
    // is 3 and BS_AUTORADIOBUTTON is 9: an auto radio gives 9 & 3 = 1, fails the first test and
    // passes the second. A non-automatic check box (2) passes neither and becomes kPush.
    const DWORD style = GetStyle();
    if ((style & BS_AUTOCHECKBOX) == BS_AUTOCHECKBOX)
        m_kind = kCheckBox;
    else if ((style & BS_AUTORADIOBUTTON) == BS_AUTORADIOBUTTON)
        m_kind = kRadio;
    else
        m_kind = kPush;
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    hwnd = m_hWnd;
    controlId = GetDlgCtrlID();
}

LRESULT CGraphTextButton::OnSetCheck(WPARAM checked, LPARAM) {
    if (m_kind != kRadio) return 0;  // check boxes follow CGraphButton::SetCheck only
    m_checked = checked != 0;
    // Only checking spreads to the group; unchecking changes this button alone. With A, B and C in
    // a group, checking A posts to B and C, and the walk ends on returning to A.
    if (m_checked) {
        // The walk stops when it comes back to this button or to the first button it met, so a group this
        // button is not reachable in (it is disabled or hidden) cannot loop forever.
        HWND parent = ::GetParent(m_hWnd);
        HWND first = nullptr;
        for (HWND other = ::GetNextDlgGroupItem(parent, m_hWnd, FALSE);
             other && other != m_hWnd && other != first;
             other = ::GetNextDlgGroupItem(parent, other, FALSE)) {
            if (!first) first = other;
            ::PostMessageA(other, WM_TEXTBUTTON_UNCHECK, 0, 0);
        }
    }
    Invalidate(FALSE);
    return 0;
}

LRESULT CGraphTextButton::OnUncheck(WPARAM, LPARAM) {
    // The message goes to every item the walk meets, so buttons of another kind and radios already
    // unchecked ignore it.
    if (m_kind == kRadio && m_checked) {
        m_checked = FALSE;
        Invalidate(FALSE);
    }
    return 0;
}

void CGraphTextButton::OnLButtonUp(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    // A press released outside the button leaves the choice as it was.
    if (m_kind == kRadio && m_state == 2 && client.PtInRect(point)) {
        m_checked = TRUE;
        ResetLook();
        // SendMessage returns after OnSetCheck has run, so the new choice is set and the group has
        // been told before the base class handles the release.
        SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    }
    CGraphButton::OnLButtonUp(flags, point);
}

void CGraphTextButton::DrawPlainFace(HDC dc, const RECT& item) {
    RECT frame = item;
    for (COLORREF colour : kFrames) {
        DrawFrame(dc, frame, colour);
        InflateRect(&frame, -1, -1);
    }
    // Each of the three frames took one pixel per side, so a 100 x 30 item leaves a 94 x 24
    // gradient at 3,3.
    DrawVertGradient(kGradientTop, kGradientBottom, dc, frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top);
    RECT text = item;
    text.left += 5;
    DrawText(dc, text, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
}

void CGraphTextButton::DrawText(HDC dc, RECT area, UINT format) {
    if (auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, IsWindowEnabled() ? m_textColour : kDisabledText);
    const std::string text = GetWindowText();
    DrawTextA(dc, text.c_str(), -1, &area, format);
}

void CGraphTextButton::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item) {
        // Looks changed by the mouse handlers come back through the button's own painting.
        if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return;
    }
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    if (!Slot(0) && m_drawText) return DrawPlainFace(dc, r);
    FillRectOnDC(ColourRefToRgb(m_faceColour), r.right - r.left, dc, r.left, r.top, r.bottom - r.top);
    const bool selected = item->itemState & ODS_SELECTED;
    // A checked button outranks a pressed one, which outranks m_state 1. A pressed radio shows
    // slot 1, since slot 2 is its checked look and it is not checked before the release. An empty
    // slot falls back to slot 0.
    CImgBlock* image = Slot(0);
    if (m_checked)
        image = Slot(2);
    else if (selected)
        image = m_kind == kRadio ? Slot(1) : Slot(2);
    else if (m_state == 1)
        image = Slot(1);
    if (!image) image = Slot(0);
    RECT text = r;
    if (image) {
        DrawBlockToDC(image, nullptr, dc, r.left, r.top + (r.bottom - r.top - image->height) / 2);
        text.left = r.left + image->width + 2;
    }
    // Image and icon each push the text right by their width plus 2: with both 16 wide, the icon
    // starts at 18 and the text at 36.
    if (m_icon) {
        DrawBlockToDC(m_icon.get(), nullptr, dc, text.left, r.top + (r.bottom - r.top - m_icon->height) / 2);
        text.left += m_icon->width + 2;
    }
    if (!m_drawText) return;
    if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
    // Centred text is centred over the whole item, so image and icon do not shift it.
    if (m_centredText)
        DrawText(dc, r, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_CENTER);
    else
        DrawText(dc, text, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
}
