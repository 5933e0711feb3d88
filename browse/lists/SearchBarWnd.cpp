/*
 * Paints the bar by stretching a borrowed picture across the client width at the picture's own
 * height, or leaves the painting to the base pane when there is none.
 */
#include "browse/lists/SearchBarWnd.h"

#include "media/image/ImgBlock.h"
#include "shell/skin/SkinImageStretch.h"

BEGIN_MESSAGE_MAP(CSearchBarWnd, CPlainPaneWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CSearchBarWnd::OnPaint() {
    if (!m_background) {
        CPlainPaneWnd::OnPaint();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CWindowCanvas canvas(m_hWnd, nullptr);
    DrawSkinImageStretched(&canvas, const_cast<CDIB*>(m_background), 0, 0, client.Width(),
                           m_background->height, true, m_split, -1);
}
