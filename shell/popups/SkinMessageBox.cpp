/*
 * Asks a question in a skinned modal box and returns the user's choice as a number. The caller
 * fills in message, title and button set before DoModal, which sizes and places the box; OnCreate
 * then labels the buttons and works out the text area. Button clicks arrive as the commands
 * kAccept and kRefuse, and Enter and Escape are turned into the same two, so either way OnAccept
 * or OnRefuse ends the modal loop.
 */
#include "shell/popups/SkinMessageBox.h"

#include <algorithm>

#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinFonts.h"

namespace {

constexpr UINT kAccept = 101;
constexpr UINT kRefuse = 102;
constexpr BYTE kAlpha = 240;
constexpr COLORREF kTitleColour = RGB(255, 255, 255);
// A COLORREF keeps blue in the highest of its three bytes: here red is 0x4D, green 0x4F and blue
// 0x53.
constexpr COLORREF kMessageColour = 0x534F4D;

// 0x00RRGGBB as a GDI colour.
COLORREF FromRgbValue(int value) {
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkinMessageBox, CSkinPopupWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_COMMAND(kAccept, OnAccept)
ON_COMMAND(kRefuse, OnRefuse)
END_MESSAGE_MAP()

CSkinMessageBox::CSkinMessageBox() : CSkinPopupWnd("messagebox", kMessageBoxClasses) {
    const LOGFONTA title = VerdanaFont(-11, FW_BOLD);
    const LOGFONTA message = VerdanaFont(-10, FW_BOLD);
    m_titleFont.CreateFontIndirect(&title);
    m_messageFont.CreateFontIndirect(&message);
}

int CSkinMessageBox::MeasureWidth() const {
    // Longer by count of bytes, and measured in the message font even when it is the title.
    const std::string& longer = m_message.size() > m_title.size() ? m_message : m_title;
    HDC dc = ::GetDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(dc, m_messageFont.m_hObject);
    RECT box{0, 0, 100000, 10000};
    ::DrawTextA(dc, longer.c_str(), -1, &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::ReleaseDC(nullptr, dc);
    return std::max<int>(box.right - box.left + 80, SkinWidth());
}

int CSkinMessageBox::DoModal(CWnd* owner) {
    if (m_message.empty() || !owner || !owner->GetSafeHwnd()) return -1;
    const int width = MeasureWidth();
    CRect area;
    owner->GetWindowRect(&area);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // An owner at 1700, 400 wide, puts a 300-wide box at 1750; on a 1920-pixel screen it is pulled
    // back to 1620.
    int x = area.left + area.Width() / 2 - width / 2;
    if (x + width > screenWidth) x = screenWidth - width;
    int y = area.top + area.Height() / 2 - kHeight / 2;
    if (y + kHeight > screenHeight) y = screenHeight - kHeight;
    // Zero is applied last, so a box wider than the screen keeps its left edge in view.
    return DoModalLayered(owner, std::max(x, 0), std::max(y, 0), width, kHeight, FALSE, kAlpha);
}

int CSkinMessageBox::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    RECT text{};
    int colour = 0;
    if (!m_layout->GetItemRect("WndRect", &text, &colour)) return -1;
    // Made relative to the skin's own corner. OnSize needs the design copy, which stays as it is
    // from here on.
    m_designTextRect = m_textRect = CRect(text.left - m_skinRect.left, text.top - m_skinRect.top,
                                          text.right - m_skinRect.left, text.bottom - m_skinRect.top);
    m_textBackColour = FromRgbValue(colour);
    CGraphButton* ok = m_layout->GetButton("OK");
    CGraphButton* cancel = m_layout->GetButton("Cancel");
    if (ok && cancel) {
        if (m_buttonSet == kLogin) {
            // For kLogin the second button becomes the accepting one: it takes kAccept both in the
            // object and as the window's control id, so a click runs OnAccept. Escape still
            // refuses.
            ok->Enable(FALSE, TRUE);
            cancel->controlId = kAccept;
            ::SetWindowLongPtrA(cancel->m_hWnd, GWLP_ID, kAccept);
            cancel->SetText("Login");
        } else {
            ok->SetText(m_buttonSet == kOkCancel ? "OK" : "Yes");
            cancel->SetText(m_buttonSet == kOkCancel ? "Cancel" : "No");
        }
    }
    // The box is made at its own size, not the skin's: place the text area for it now.
    OnSize(SIZE_RESTORED, cs->cx, cs->cy);
    SetFocus();
    m_layout->FreeFileData();
    return 0;
}

void CSkinMessageBox::OnSize(UINT type, int width, int height) {
    CSkinPopupWnd::OnSize(type, width, height);
    // Starts from the design rectangle, so repeated sizes do not add up. With a skin 250 wide and
    // a box of 380, the right edge moves by 130.
    m_textRect = m_designTextRect;
    m_textRect.right += width - SkinWidth();
    m_textRect.bottom += height - SkinHeight();
}

void CSkinMessageBox::OnPaint() {
    CSkinPopupWnd::OnPaint();
    HDC dc = ::GetDC(m_hWnd);
    ::SetBkMode(dc, TRANSPARENT);
    HBRUSH back = ::CreateSolidBrush(m_textBackColour);
    ::FillRect(dc, &m_textRect, back);
    ::DeleteObject(back);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    const HGDIOBJ previous = ::SelectObject(dc, m_titleFont.m_hObject);
    ::SetTextColor(dc, kTitleColour);
    RECT title{5, 3, m_textRect.right - 30, 23};
    ::DrawTextA(dc, m_title.c_str(), -1, &title, format);
    ::SelectObject(dc, m_messageFont.m_hObject);
    ::SetTextColor(dc, kMessageColour);
    RECT message{m_textRect.left + 14, m_textRect.top + 12, m_textRect.right, m_textRect.top + 29};
    ::DrawTextA(dc, m_message.c_str(), -1, &message, format);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
}

void CSkinMessageBox::OnAccept() {
    EndModalLoop(1);
}

void CSkinMessageBox::OnRefuse() {
    EndModalLoop(2);
}

BOOL CSkinMessageBox::PreTranslateMessage(MSG* msg) {
    // Caught before dispatch, so the keys work whichever child has the focus; TRUE keeps the key
    // from being dispatched as well.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
        SendMessage(WM_COMMAND, msg->wParam == VK_ESCAPE ? kRefuse : kAccept);
        return TRUE;
    }
    return CSkinPopupWnd::PreTranslateMessage(msg);
}
