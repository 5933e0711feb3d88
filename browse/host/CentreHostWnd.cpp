/*
 * Fills the centre of the frame with the media browser and keeps it at the full client size,
 * painting a plain background where no browser covers it. Create may succeed without a browser, so
 * users of Browser() must expect null.
 */
#include "browse/host/CentreHostWnd.h"

#include "browse/PlainPane.h"
#include "browse/host/MediaBrowserWnd.h"

namespace {
constexpr UINT kBrowserId = 1;
}  // namespace

BEGIN_MESSAGE_MAP(CCentreHostWnd, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCentreHostWnd::CCentreHostWnd(IMediaBrowserHost& host, IGridHost& gridHost)
    : m_host(host), m_gridHost(gridHost) {}

CCentreHostWnd::~CCentreHostWnd() {
    // The browser goes first, while its parent window still exists; DestroyWindow would otherwise
    // destroy the child window under its object.
    m_browser.reset();
    DestroyWindow();
}

BOOL CCentreHostWnd::Create(CWnd* parent, const RECT& rect, UINT id) {
    if (!CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)), "",
                  WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    // Without the browser (a damaged skin) the centre stays, plain, and the rest of the frame works.
    auto browser = std::make_unique<CMediaBrowserWnd>(m_host, m_gridHost);
    // A child is placed in client coordinates: a pane at (200, 50, 900, 650) gives (0, 0, 700,
    // 600).
    const CRect area(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    if (!browser->Create(this, area, kBrowserId)) return TRUE;
    m_browser = std::move(browser);
    return TRUE;
}

void CCentreHostWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, BrowserBackColour());
}

void CCentreHostWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // WM_SIZE also arrives while CreateEx runs, before m_browser is set.
    if (m_browser && m_browser->GetSafeHwnd())
        m_browser->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
