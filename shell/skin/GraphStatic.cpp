/*
 * Draws static controls by hand: the SS_OWNERDRAW style set in PreSubclassWindow makes Windows
 * request painting through DrawItem, which fills the background and writes the window text in
 * whatever CurrentTextColour and CurrentFont return. The hyperlink reuses that drawing and
 * overrides those two, so its look follows from the enabled state and m_hovering. State has to be
 * stored before RepaintNow is called, because the drawing is done before that call returns.
 */
#include "shell/skin/GraphStatic.h"

#include "media/image/BlockDrawing.h"
#include "platform/system/OpenWith.h"
#include "shell/skin/SkinFont.h"

BEGIN_MESSAGE_MAP(CGraphStatic, CStatic)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CGraphStatic::CGraphStatic() : m_bkColour(GetSysColor(COLOR_BTNFACE)) {
    const LOGFONTA lf = SkinLogFont(400);
    m_font.CreateFontIndirect(&lf);
}

BOOL CGraphStatic::Create(LPCSTR text, CWnd* parent, const RECT& rect) {
    return CStatic::Create(text, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, rect, parent, 0xFFFF);
}

void CGraphStatic::PreSubclassWindow() {
    ModifyStyle(SS_TYPEMASK, SS_OWNERDRAW);
}

void CGraphStatic::RepaintNow() {
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CGraphStatic::SetLogFont(const LOGFONTA& logFont) {
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&logFont);
    RepaintNow();
}

void CGraphStatic::SetColors(COLORREF text, COLORREF background) {
    m_textColour = text;
    m_bkColour = background;
    RepaintNow();
}

COLORREF CGraphStatic::CurrentTextColour() const {
    return IsWindowEnabled() ? m_textColour : m_disabledTextColour;
}

void CGraphStatic::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item) return;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    // The background is a COLORREF; the block fill takes 0x00RRGGBB.
    FillRectOnDC(ColourRefToRgb(m_bkColour), r.right - r.left, dc, r.left, r.top, r.bottom - r.top);
    HGDIOBJ oldFont = SelectObject(dc, CurrentFont());
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, CurrentTextColour());
    const std::string text = GetWindowText();
    RECT area = r;
    DrawTextA(dc, text.c_str(), -1, &area, m_format);
    SelectObject(dc, oldFont);
}

// ---- CHyperLink ----

BEGIN_MESSAGE_MAP(CHyperLink, CGraphStatic)
ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CHyperLink::CHyperLink() {
    m_textColour = m_linkColour;
    const LOGFONTA lf = SkinLogFont(0, 1);
    m_underlinedFont.CreateFontIndirect(&lf);
}

void CHyperLink::SetUrl(LPCSTR address) {
    if (address) m_url = address;
}

// SS_NOTIFY makes a static control send STN_CLICKED and receive mouse messages; without it the
// link would see neither hover nor click.
void CHyperLink::PreSubclassWindow() {
    ModifyStyle(SS_TYPEMASK, SS_NOTIFY | SS_OWNERDRAW);
}

void CHyperLink::SetLogFont(const LOGFONTA& logFont) {
    LOGFONTA underlined = logFont;
    underlined.lfUnderline = 1;
    m_underlinedFont.DeleteObject();
    m_underlinedFont.CreateFontIndirect(&underlined);
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&logFont);
    // Both fonts are already rebuilt here, so a font set before the window exists is kept and only
    // the sizing is skipped.
    if (!m_hWnd) return;
    // The control takes its text's width and a height of 20, keeping its place.
    CClientDC dc(this);
    HGDIOBJ old = dc.SelectObject(&m_font);
    // DT_CALCRECT draws nothing and shrinks this rectangle to the text: a text 83 pixels wide
    // makes the control 83 x 20.
    RECT measured{0, 0, 100000, 10000};
    const std::string text = GetWindowText();
    DrawTextA(dc.m_hDC, text.c_str(), -1, &measured, DT_CALCRECT);
    ::SelectObject(dc.m_hDC, old);
    SetWindowPos(nullptr, 0, 0, measured.right - measured.left, 20,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RepaintNow();
}

COLORREF CHyperLink::CurrentTextColour() const {
    if (!IsWindowEnabled()) return m_disabledTextColour;
    return m_hovering ? m_hoverColour : m_linkColour;
}

HFONT CHyperLink::CurrentFont() const {
    // A disabled link is never underlined, even under the mouse.
    const bool underline = IsWindowEnabled() && (m_hovering || m_alwaysUnderline);
    return underline ? m_underlinedFont : m_font;
}

void CHyperLink::OnClicked() {
    // Stays true without an address, so such a link still reports 1 to its parent; a failed
    // opening beeps and reports 0.
    bool opened = true;
    if (!m_url.empty()) {
        opened = platform::OpenWithDefaultApplication(m_url) == 0;
        if (!opened) MessageBeep(MB_ICONWARNING);
    }
    HWND parent = ::GetParent(m_hWnd);
    // The message is posted, so the click does not wait for the parent; this object must still
    // exist when the parent uses wParam.
    if (m_notify && parent && ::IsWindow(parent))
        ::PostMessageA(parent, WM_SKIN_NOTIFY, reinterpret_cast<WPARAM>(this), opened ? 1 : 0);
}

void CHyperLink::OnMouseMove(UINT, CPoint) {
    if (m_hovering) return;
    // A TME_LEAVE request is used up by one WM_MOUSELEAVE, so it is made again at each new entry,
    // once OnMouseLeave has cleared m_hovering.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    m_hovering = true;
    RepaintNow();
}

void CHyperLink::OnMouseLeave() {
    m_hovering = false;
    RepaintNow();
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(LoadCursorA(nullptr, IDC_HAND));
    // TRUE ends the handling here; the default handling would put the window class's cursor back.
    return TRUE;
}
