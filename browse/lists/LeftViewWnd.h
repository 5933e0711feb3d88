// The main frame's left view: it will hold the navigation list and the date list; until they exist it shows
// the lists' background colour.
#pragma once

#include "browse/PlainPane.h"

class CLeftViewWnd : public CPlainPaneWnd {
  public:
    CLeftViewWnd() : CPlainPaneWnd(ListBackColour) {}
};
