/*
 * Shows one line of text in a layered popup whose width follows the text. Creating the window and
 * changing the text both go through FitToText, which measures with the same font that OnPaint
 * draws with and stores the result in m_width. OnPaint relies on that width for its box and its
 * text area.
 */
#include "browse/host/CaptionPopup.h"

#include <cstring>

#include "platform/base/Text.h"

namespace {
// Negative, so GDI takes it as the character height without the internal leading, not as the cell
// height.
constexpr int kFontHeight = -10;
constexpr int kSidePadding = 10;
constexpr int kTextInset = 2;
constexpr COLORREF kTextColour = RGB(255, 255, 255);
// Large enough that one line of any caption fits while it is measured.
constexpr int kMeasureWidth = 100000;
constexpr int kMeasureHeight = 10000;

LOGFONTA CaptionFont() {
    LOGFONTA font{};
    font.lfHeight = kFontHeight;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = 6;  // ClearType natural
    font.lfPitchAndFamily = FF_SWISS;
    std::strncpy(font.lfFaceName, "Verdana", sizeof(font.lfFaceName) - 1);
    return font;
}
}  // namespace

BEGIN_MESSAGE_MAP(CCaptionPopup, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEACTIVATE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCaptionPopup::CCaptionPopup(const char* text) {
    const LOGFONTA font = CaptionFont();
    m_font.CreateFontIndirect(&font);
    CopyText(text);
}

CCaptionPopup::~CCaptionPopup() {
    // Done in this body because m_font is destroyed after it: the window goes while its font still
    // exists.
    DestroyWindow();
}

void CCaptionPopup::CopyText(const char* text) {
    const std::string_view whole = text ? text : "";
    m_text.assign(whole.substr(0, platform::Utf8PrefixLength(whole, kMaxTextBytes)));
}

BOOL CCaptionPopup::Create(CWnd* parent, const RECT& rect) {
    const char* windowClass =
        AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    // The window layer decides activation on a press by WS_EX_NOACTIVATE; WM_MOUSEACTIVATE says the same.
    if (!CreateEx(WS_EX_LAYERED | WS_EX_NOACTIVATE, windowClass, "",
                  WS_POPUP | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent, 0))
        return FALSE;
    ::SetLayeredWindowAttributes(m_hWnd, 0, kAlpha, LWA_ALPHA);
    FitToText();
    return TRUE;
}

void CCaptionPopup::SetText(const char* text) {
    CopyText(text);
    // Before Create there is no window to fit, so the text is only kept; Create fits it later.
    if (!m_hWnd) return;
    FitToText();
    // Needed even when FitToText leaves the size alone, as a new text can be exactly as wide as
    // the old one. No erase is asked for because OnPaint fills the whole box.
    Invalidate(FALSE);
    UpdateWindow();
}

void CCaptionPopup::FitToText() {
    if (!m_hWnd) return;
    CClientDC dc(this);
    // Measured in the font it is drawn with, so the drawn text always fits.
    const HGDIOBJ before = dc.SelectObject(&m_font);
    RECT measured{0, 0, kMeasureWidth, kMeasureHeight};
    dc.DrawText(m_text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc.m_hDC, before);
    const int width = (measured.right - measured.left) + kSidePadding;
    if (width == m_width) return;
    m_width = width;
    SetWindowPos(nullptr, 0, 0, m_width, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCaptionPopup::OnPaint() {
    // Nothing is drawn through this DC, but its BeginPaint validates the update region; without it
    // WM_PAINT would keep coming.
    CPaintDC paint(this);
    CClientDC dc(this);
    RECT box{0, 0, m_width, kHeight};
    ::FillRect(dc.m_hDC, &box, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::FrameRect(dc.m_hDC, &box, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
    const HGDIOBJ before = dc.SelectObject(&m_font);
    dc.SetTextColor(kTextColour);
    dc.SetBkMode(TRANSPARENT);
    // A text 90 wide gives m_width 100 and an area from 2 to 98, so 96 are left for it.
    RECT text{kTextInset, kTextInset, m_width - kTextInset, kHeight - 1};
    dc.DrawText(m_text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    ::SelectObject(dc.m_hDC, before);
}

int CCaptionPopup::OnMouseActivate(CWnd*, UINT, UINT) {
    return MA_NOACTIVATE;
}
