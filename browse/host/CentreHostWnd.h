// The main frame's centre pane: a plain child window that will hold the media browser; until the browser
// exists it shows the browser's background colour.
#pragma once

#include "browse/PlainPane.h"

class CCentreHostWnd : public CPlainPaneWnd {
  public:
    CCentreHostWnd() : CPlainPaneWnd(BrowserBackColour) {}
};
