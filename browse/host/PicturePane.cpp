/*
 * Loads one medium's picture to fit the pane and paints it centred. OpenMedia keeps the decoded
 * block in m_picture and asks for a repaint; OnPaint only draws that block, so a resize centres it
 * anew without decoding it again.
 */
#include "browse/host/PicturePane.h"

#include <string>

#include "browse/PlainPane.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/image/BlockDrawing.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaImages.h"

BEGIN_MESSAGE_MAP(CPicturePane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPicturePane::~CPicturePane() {
    DestroyWindow();
}

BOOL CPicturePane::Create(CWnd* parent, const RECT& rect) {
    // The redraw styles repaint the whole pane on a size change, which the centred picture needs.
    return CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE, rect, parent, 0);
}

BOOL CPicturePane::OpenMedia(std::int64_t mediaId, int) {
    const BOOL cloud = IsCloudLibraryShown() ? TRUE : FALSE;
    auto* media = dynamic_cast<CMediaTable*>(m_library.GetTable("Tbl_Media", cloud));
    std::string path;
    // Returns before m_picture is touched, so the previous picture stays; a failed decode below
    // replaces it with null and leaves just the background.
    if (!media || !media->GetFilePath(mediaId, path)) return FALSE;
    CRect client;
    GetClientRect(&client);
    m_picture = LoadMediaImage(m_mediaObjects, nullptr, path.c_str(), mediaId, client.Width(),
                               client.Height(), kMediaTypeUnknown);
    Invalidate(FALSE);
    return m_picture ? TRUE : FALSE;
}

void CPicturePane::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, BrowserBackColour());
    if (!m_picture) return;
    // A picture 600 wide in a pane 800 wide starts at (800 - 600) / 2 = 100.
    DrawBlockToDC(m_picture.get(), nullptr, dc.m_hDC, (client.Width() - m_picture->width) / 2,
                  (client.Height() - m_picture->height) / 2);
}
