/*
 * Runs the popup frame around a web page. OnCreate takes the page rectangle from the skin and
 * OnSize stretches the page view from it, while focus and the back and forward buttons are passed
 * on to that view. News travels the other way as window messages, which set the title and enable
 * or disable the two buttons. The view is made by a subclass after OnCreate, so the handlers here
 * check for it before use.
 */
#include "browse/web/PageViewWnd.h"

#include "browse/web/WebMessages.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinFonts.h"

namespace {

constexpr COLORREF kTitleColour = RGB(255, 255, 255);

}  // namespace

BEGIN_MESSAGE_MAP(CPageViewWnd, CSkinPopupWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CPageViewWnd::kClose, OnCloseButton)
ON_COMMAND(CPageViewWnd::kBack, OnBack)
ON_COMMAND(CPageViewWnd::kForward, OnForward)
ON_MESSAGE(WM_MAP_FAILED, OnMapFailed)
ON_MESSAGE(WM_PAGEVIEW_SET_TITLE, OnSetTitle)
ON_MESSAGE(WM_PAGEVIEW_NAV_STATE, OnNavState)
END_MESSAGE_MAP()

CPageViewWnd::CPageViewWnd() : CSkinPopupWnd("pageview", kPageViewClasses) {
    const LOGFONTA title = VerdanaFont(-12, FW_BOLD);
    m_titleFont.CreateFontIndirect(&title);
}

// Keeps fixed margins, 58 on the left and 40 on the right: a client width of 400 gives a title
// from 58 to 360.
CRect CPageViewWnd::TitleRect(int clientWidth) {
    return CRect(58, 5, clientWidth - 40, 22);
}

int CPageViewWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    RECT page{};
    int extra = 0;
    if (!m_layout->GetItemRect("PageRect", &page, &extra)) return -1;
    // The layout's rectangle shares its origin with m_skinRect, so the skin's corner is subtracted
    // to get window coordinates. OnSize relies on this copy and does not ask the layout again.
    m_pageRect = CRect(page.left - m_skinRect.left, page.top - m_skinRect.top, page.right - m_skinRect.left,
                       page.bottom - m_skinRect.top);
    // Back and forward track their own press, so pressing them leaves the keyboard focus on the page.
    for (const UINT id : {kBack, kForward}) {
        if (auto* button = dynamic_cast<CGraphButton*>(m_layout->GetControl(id)))
            button->m_selfManaged = TRUE;
    }
    m_layout->FreeFileData();
    return 0;
}

void CPageViewWnd::OnPaint() {
    // The skin is painted first, because the title is drawn on top of it.
    CSkinPopupWnd::OnPaint();
    CRect client;
    GetClientRect(&client);
    HDC dc = ::GetDC(m_hWnd);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kTitleColour);
    // The old font is put back before the DC is released, so that m_titleFont does not stay
    // selected in it.
    const HGDIOBJ previous = ::SelectObject(dc, m_titleFont.m_hObject);
    CRect title = TitleRect(client.Width());
    ::DrawTextA(dc, m_title.c_str(), -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
}

// Adds the growth over the skin's design size to the page's design size. If the page spans 10 to
// 310 in a skin 320 wide, a width of 420 makes it 300 + 420 - 320 = 400 wide, and 10 still remain
// on the right.
void CPageViewWnd::OnSize(UINT type, int width, int height) {
    CSkinPopupWnd::OnSize(type, width, height);
    if (!m_view || !m_view->GetSafeHwnd()) return;
    // The page keeps its designed distances to all four edges.
    m_view->MoveWindow(m_pageRect.left, m_pageRect.top, m_pageRect.Width() + width - SkinWidth(),
                       m_pageRect.Height() + height - SkinHeight(), TRUE);
}

void CPageViewWnd::OnSetFocus(CWnd*) {
    // The frame does not keep the keyboard focus; it goes on to the page, so that typing reaches
    // it.
    if (m_view && m_view->GetSafeHwnd()) m_view->SetFocus();
}

void CPageViewWnd::OnLButtonDown(UINT flags, CPoint point) {
    if (m_view && m_view->GetSafeHwnd()) m_view->SetFocus();
    // Dragged as if by its caption.
    CPoint screen = point;
    // Non-client mouse messages carry screen coordinates, while this handler receives client ones.
    ClientToScreen(&screen);
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    CSkinPopupWnd::OnLButtonDown(flags, point);
}

void CPageViewWnd::OnCloseButton() {
    // Ends the modal loop that the subclass runs, with 2 as its result.
    EndModalLoop(2);
}

void CPageViewWnd::OnBack() {
    if (m_view) m_view->GoBack();
}

void CPageViewWnd::OnForward() {
    if (m_view) m_view->GoForward();
}

LRESULT CPageViewWnd::OnMapFailed(WPARAM, LPARAM) {
    // The message is taken and nothing is done, so the window stays open.
    return 0;
}

LRESULT CPageViewWnd::OnSetTitle(WPARAM, LPARAM text) {
    if (!text) return 0;
    // Copies the text, so the sender's buffer has to last only until this handler returns. That
    // calls for SendMessage, not a posted pointer to a temporary.
    m_title = reinterpret_cast<const char*>(text);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return 0;
}

LRESULT CPageViewWnd::OnNavState(WPARAM enable, LPARAM command) {
    // An unknown command gives 0, which leaves button null and changes nothing.
    const UINT id = command == kPageViewBack ? kBack : command == kPageViewForward ? kForward : 0;
    if (auto* button = id ? dynamic_cast<CGraphButton*>(m_layout->GetControl(id)) : nullptr) {
        button->Enable(enable ? TRUE : FALSE, TRUE);
    }
    return 0;
}
