/*
 * Fills the earth pane's place with a plain background under the same skin, without a map.
 */
#include "browse/host/EarthPaneStandIn.h"

#include "browse/PlainPane.h"
#include "shell/skin/SkinClassTables.h"

BEGIN_MESSAGE_MAP(CEarthPaneStandIn, CSkinWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CEarthPaneStandIn::CEarthPaneStandIn() : CSkinWnd("earthview", kEarthViewClasses) {}

CEarthPaneStandIn::~CEarthPaneStandIn() {
    DestroyWindow();
}

void CEarthPaneStandIn::OnPaint() {
    {
        // The inner scope releases this DC before the base class paints the skin over it.
        CClientDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, BrowserBackColour());
    }
    CSkinWnd::OnPaint();
}
