/*
 * Paints a child window in a single colour that is asked for anew at each paint, so a changed
 * setting shows at the next repaint.
 */
#include "browse/PlainPane.h"

#include "shell/app/MyApp.h"
#include "shell/app/UIConfig.h"

namespace {
constexpr COLORREF kDefaultBrowserBack = RGB(230, 230, 230);
constexpr COLORREF kDefaultListBack = RGB(240, 240, 240);
}  // namespace

BEGIN_MESSAGE_MAP(CPlainPaneWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CPlainPaneWnd::Create(CWnd* parent, const RECT& rect, UINT id) {
    // The class gets no background brush, which leaves the filling to OnPaint.
    return CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

void CPlainPaneWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_colour());
}

BOOL CPlainPaneWnd::OnEraseBkgnd(CDC*) {
    // OnPaint covers the whole client area, so erasing first would only add flicker.
    return TRUE;
}

COLORREF BrowserBackColour() {
    const CMyApp* app = GetMyApp();
    return app && app->UIConfig() ? app->UIConfig()->m_browserBackColor : kDefaultBrowserBack;
}

COLORREF ListBackColour() {
    const CMyApp* app = GetMyApp();
    return app && app->UIConfig() ? app->UIConfig()->m_listBackColor : kDefaultListBack;
}
