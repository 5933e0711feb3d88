/*
 * Runs a strip of clickable links drawn off screen, while the derived class supplies the links
 * through virtual methods. OnSize takes the size, has the links laid out and draws them; LinkAt
 * turns mouse positions into link numbers for the highlight, the click and the context menu. The
 * menu's choice arrives as a separate command, so m_menuLink carries the link from OnRButtonDown
 * to OnDetach.
 */
#include "browse/lists/TagStripBase.h"

#include <cstring>
#include <memory>

#include "browse/PlainPane.h"
#include "browse/lists/NavListLook.h"
#include "shell/skin/SkinMenu.h"

namespace {

constexpr COLORREF kLinkColour = navlist::kLooks[navlist::kNormalLook].text;
constexpr COLORREF kHoveredLinkColour = navlist::kLooks[navlist::kSelectedLook].text;

}  // namespace

BEGIN_MESSAGE_MAP(CLinkStrip, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_COMMAND(CLinkStrip::kDetachCommand, OnDetach)
END_MESSAGE_MAP()

CLinkStrip::CLinkStrip(INavListHost& host) : m_host(host) {
    const LOGFONTA font = navlist::VerdanaFont(-11, FW_NORMAL, true);
    m_linkFont.CreateFontIndirect(&font);
}

// The window is destroyed while this class's members still exist; the derived part, with its link
// methods, is already gone by then.
CLinkStrip::~CLinkStrip() {
    DestroyWindow();
}

BOOL CLinkStrip::Create(CWnd* parent, const RECT& rect, UINT id) {
    const char* cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_HAND));
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CLinkStrip::OnCreate(LPCREATESTRUCT cs) {
    if (!m_canvas.Open(m_hWnd)) return -1;
    m_height = cs->cy;
    return 0;
}

int CLinkStrip::MeasureLink(const char* text) {
    return navlist::MeasureText(m_hWnd, m_linkFont, text);
}

void CLinkStrip::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    // A width of 0 is ignored, and a height of 0 keeps the last one. Layout may read m_width, so
    // it runs after the new size is stored.
    if (width <= 0) return;
    m_width = width;
    if (height > 0) m_height = height;
    m_canvas.Ensure(m_width, m_height);
    Layout();
    DrawAll();
}

void CLinkStrip::DrawLink(HDC dc, int link, bool clear) {
    if (link < 0 || link >= LinkCount()) return;
    RECT rect = LinkRect(link);
    // Text is drawn with a transparent background, so a single link must be cleared first or the
    // old text would show through. DrawAll has already filled the whole strip and passes false.
    if (clear) navlist::FillSolid(dc, rect, ListBackColour());
    const std::string text = LinkText(link);
    HGDIOBJ old = SelectObject(dc, m_linkFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, link == m_hovered ? kHoveredLinkColour : kLinkColour);
    DrawTextA(dc, text.c_str(), -1, &rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

void CLinkStrip::DrawAll() {
    if (!m_canvas.Ensure(m_width, m_height)) return;
    HDC dc = m_canvas.BeginDraw();
    if (!dc) return;
    navlist::FillSolid(dc, RECT{0, 0, m_width, m_height}, ListBackColour());
    for (int link = 0; link < LinkCount(); ++link)
        DrawLink(dc, link, false);
    m_canvas.EndDraw(dc);
    Present();
}

// Changes the picture only; the caller presents it, so SetHovered redraws two links but copies
// once.
void CLinkStrip::RedrawLink(int link) {
    if (link < 0 || !m_canvas.Ensure(m_width, m_height)) return;
    HDC dc = m_canvas.BeginDraw();
    if (!dc) return;
    DrawLink(dc, link, true);
    m_canvas.EndDraw(dc);
}

void CLinkStrip::SetHovered(int link) {
    if (link == m_hovered) return;
    const int old = m_hovered;
    // Set before the redraws, because DrawLink picks the colour by comparing with m_hovered.
    m_hovered = link;
    RedrawLink(old);
    RedrawLink(link);
    Present();
}

void CLinkStrip::Present() {
    if (m_hWnd && m_canvas.Ensure(m_width, m_height)) m_canvas.Present(nullptr);
}

void CLinkStrip::OnPaint() {
    // Needed although nothing is drawn through it: it validates the window, and without that
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    DrawAll();
}

BOOL CLinkStrip::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CLinkStrip::OnMouseMove(UINT flags, CPoint point) {
    m_menuLink = -1;
    const int link = LinkAt(point);
    SetHovered(link);
    // One WM_MOUSELEAVE uses up the request, so OnMouseLeave clears m_tracking and the next move
    // over a link asks again.
    if (link >= 0 && !m_tracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_tracking = TrackMouseEvent(&track) != 0;
    }
    CWnd::OnMouseMove(flags, point);
}

void CLinkStrip::OnMouseLeave() {
    m_tracking = false;
    // While a link is remembered for the menu its highlight stays, even though the pointer has
    // left the strip.
    if (m_menuLink >= 0 || m_hovered < 0) return;
    const int old = m_hovered;
    m_hovered = -1;
    RedrawLink(old);
    Present();
}

void CLinkStrip::OnLButtonDown(UINT flags, CPoint point) {
    const int link = LinkAt(point);
    if (link >= 0) OnLinkClicked(link);
    CWnd::OnLButtonDown(flags, point);
}

void CLinkStrip::OnRButtonDown(UINT flags, CPoint point) {
    const int link = LinkAt(point);
    SetHovered(link);
    m_menuLink = link;
    const std::string text = link >= 0 ? MenuText(link) : std::string();
    if (!text.empty()) {
        SkinMenuItems items;
        items.reserve(10);
        items.push_back(std::make_unique<CSkinMenuItem>(kDetachCommand, text.c_str()));
        CPoint screen = point;
        ClientToScreen(&screen);
        TrackSkinMenu(m_hWnd, screen.x, screen.y, std::move(items));
    }
    CWnd::OnRButtonDown(flags, point);
}

void CLinkStrip::OnDetach() {
    const int link = m_menuLink;
    m_menuLink = -1;
    Detach(link);
}

void CLinkStrip::Detach(int link) {
    // The links may have changed since the menu opened, so the number is checked again; with no
    // medium in the pane nothing is asked.
    if (link >= 0 && link < LinkCount() && m_paneMedia > 0) DetachLink(link);
}

bool CLinkStrip::Ask(const std::string& message) {
    if (m_confirm) return m_confirm(this, message);
    return navlist::AskYesNo(GetParent() ? GetParent() : this, message);
}
