/*
 * Holds the borrowed map page as a child window and stands in for it with a picture and the wait
 * cursor until ShowMap is called. The page is borrowed while the window is being created, and
 * without one OnCreate returns -1, which makes Create fail. From then on the page follows each
 * size change, unless ForgetMap has cleared the pointer.
 */
#include "browse/geo/GeoMapHolderWnd.h"

#include "browse/geo/GeotagPopup.h"
#include "browse/web/GeoMapView.h"

BEGIN_MESSAGE_MAP(CGeoMapHolderWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CGeoMapHolderWnd::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CreateEx(0, AfxRegisterWndClass(CS_PARENTDC | CS_HREDRAW | CS_VREDRAW), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CGeoMapHolderWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    m_map = BorrowGeotagMap(m_model, m_hWnd);
    if (!m_map) return -1;
    CRect client;
    GetClientRect(&client);
    m_map->MoveWindow(&client, FALSE);
    return 0;
}

void CGeoMapHolderWnd::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    if (m_map && m_map->GetSafeHwnd()) m_map->MoveWindow(0, 0, width, height, TRUE);
}

void CGeoMapHolderWnd::ShowMap() {
    m_mapShown = true;
    ShowMapView(m_map);
}

void CGeoMapHolderWnd::OnPaint() {
    // The paint DC is made even when the map is shown, because it validates the update region;
    // otherwise Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_mapShown) return;
    CRect client;
    GetClientRect(&client);
    PaintEarthPicture(dc.m_hDC, client, m_model);
}

BOOL CGeoMapHolderWnd::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    if (!m_mapShown && hitTest == HTCLIENT) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    }
    return CWnd::OnSetCursor(window, hitTest, message);
}
