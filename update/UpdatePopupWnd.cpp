/*
 * Builds and runs the window that the check and patch windows share. CreateParts must be called
 * once the window exists, as the status line and the animation become its children; RunCentred
 * runs the whole modally. For painting and sizing the skin base goes first, and the title and the
 * rounded corners are added on top of its work.
 */
#include "update/UpdatePopupWnd.h"

#include <algorithm>

#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinFonts.h"
#include "shell/skin/SkinGdi.h"

BEGIN_MESSAGE_MAP(CUpdatePopupWnd, CSkinPopupWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CUpdatePopupWnd::CUpdatePopupWnd(std::string title, CRect titleRect, CRect statusRect, CPoint animationAt)
    : CSkinPopupWnd("updatetips", kUpdateTipsClasses),
      m_title(std::move(title)),
      m_titleRect(titleRect),
      m_statusRect(statusRect),
      m_animationAt(animationAt) {
    LOGFONTA font = VerdanaFont(-12, FW_BOLD);
    font.lfPitchAndFamily = FF_SWISS;
    m_titleFont.CreateFontIndirect(&font);
}

bool CUpdatePopupWnd::CreateParts(const char* statusText) {
    if (!m_status.Create(statusText, this, m_statusRect)) return false;
    LOGFONTA font = VerdanaFont(-12, FW_BOLD);
    font.lfPitchAndFamily = FF_SWISS;
    m_status.SetLogFont(font);
    m_status.SetColors(RGB(0, 0, 0), RGB(0xE8, 0xE8, 0xE8));
    m_animation.m_framed = FALSE;
    return m_animation.LoadImage("zemupdate") && m_animation.Create(m_animationAt.x, m_animationAt.y, this,
                                                                    m_hWnd, 0, WS_CHILD | WS_VISIBLE, FALSE);
}

// Does nothing before the status line exists. UpdateWindow repaints at once, without waiting for
// the message loop.
void CUpdatePopupWnd::SetStatusText(const char* text) {
    if (m_status.GetSafeHwnd()) {
        m_status.SetWindowText(text);
        m_status.Invalidate();
        m_status.UpdateWindow();
    }
}

std::string CUpdatePopupWnd::StatusText() const {
    return m_status.GetSafeHwnd() ? std::string(m_status.GetWindowText()) : std::string();
}

// Gives -1 without an owner window. The upper limit is applied before the lower one, so a window
// larger than the screen still shows its top left corner. An owner at x 100, 800 wide, puts a
// window 260 wide at 100 + 400 - 130 = 370.
int CUpdatePopupWnd::RunCentred(CWnd* owner, int width, BYTE alpha) {
    if (!owner || !owner->GetSafeHwnd()) return -1;
    CRect area;
    owner->GetWindowRect(&area);
    const int height = SkinHeight();
    int x = area.left + area.Width() / 2 - width / 2;
    int y = area.top + area.Height() / 2 - height / 2;
    x = std::min(x, GetSystemMetrics(SM_CXSCREEN) - width);
    y = std::min(y, GetSystemMetrics(SM_CYSCREEN) - height);
    return DoModalLayered(owner, std::max(x, 0), std::max(y, 0), width, height, FALSE, alpha);
}

void CUpdatePopupWnd::OnPaint() {
    CSkinPopupWnd::OnPaint();
    HDC dc = ::GetDC(m_hWnd);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    const HGDIOBJ previous = ::SelectObject(dc, m_titleFont.m_hObject);
    RECT title = m_titleRect;
    ::DrawTextA(dc, m_title.c_str(), -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
}

void CUpdatePopupWnd::OnSize(UINT type, int width, int height) {
    CSkinPopupWnd::OnSize(type, width, height);
    SetRoundedRegion(3, width, m_hWnd, height, FALSE);
}

// A press on the client area is passed on as one on the caption, so the system moves the window.
void CUpdatePopupWnd::OnLButtonDown(UINT, CPoint) {
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);
}
