/*
 * Paints the video area and passes input on. The picture comes from the host's PaintVideo, and
 * this window adds the black around it; since background erasing is suppressed, OnPaint is the
 * place where that black has to come from. A double click goes to the host, while the menu's
 * commands go to the frame.
 */
#include "playback/ui/VideoWnd.h"

#include <algorithm>

#include "playback/ui/VideoMenu.h"
#include "shell/app/LibraryMode.h"

BEGIN_MESSAGE_MAP(CVideoWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_COMMAND_RANGE(kMediaCommandFirst, kMediaCommandLast, OnMediaCommand)
END_MESSAGE_MAP()

BOOL CVideoWnd::Create(CWnd* parent, const RECT& rect) {
    // CS_DBLCLKS is needed for double clicks to arrive at all. The redraw styles repaint the whole
    // window on a resize, because centring moves the bands.
    LPCSTR windowClass =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorA(nullptr, IDC_ARROW));
    return CreateEx(0, windowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, 0);
}

void CVideoWnd::PaintBands(HDC dc, const RECT& client, int pictureWidth, int pictureHeight) {
    const int width = client.right - client.left, height = client.bottom - client.top;
    // A 640x360 picture in a 640x480 client gives top 60 and bottom 420: two bands of 60 rows,
    // with the side bands empty. A picture larger both ways is clamped to the client and leaves
    // all four empty.
    const int top = std::max(0, (height - pictureHeight) / 2);
    const int left = std::max(0, (width - pictureWidth) / 2);
    const int bottom = std::min(height, top + pictureHeight);
    const int right = std::min(width, left + pictureWidth);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT bands[4] = {
        {client.left, client.top, client.right, client.top + top},
        {client.left, client.top + top, client.left + left, client.top + bottom},
        {client.left + right, client.top + top, client.right, client.top + bottom},
        {client.left, client.top + bottom, client.right, client.bottom},
    };
    for (const RECT& band : bands)
        if (!IsRectEmpty(&band)) FillRect(dc, &band, black);
}

void CVideoWnd::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    RECT picture{0, 0, 0, 0};
    if (!m_host || !m_host->PaintVideo(&picture)) {
        FillRect(dc.m_hDC, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    if (!IsRectEmpty(&picture))
        PaintBands(dc.m_hDC, client, picture.right - picture.left, picture.bottom - picture.top);
}

void CVideoWnd::OnLButtonDblClk(UINT, CPoint) {
    if (m_host) m_host->CloseViewer();
}

void CVideoWnd::OnRButtonDown(UINT, CPoint point) {
    // Read once, so that a pause is matched by a resume even if the library shown changes in
    // between.
    const bool cloud = IsCloudLibraryShown();
    // In the cloud library the grid's thumbnail downloads would compete with the menu's commands.
    if (cloud) m_frame.PauseGridThumbLoading(TRUE);
    ClientToScreen(&point);
    TrackSkinMenu(m_hWnd, point.x, point.y, BuildVideoMenuItems(cloud));
    if (cloud) m_frame.PauseGridThumbLoading(FALSE);
}

void CVideoWnd::OnMediaCommand(UINT id) {
    m_frame.ForwardMediaCommand(id);
}
