// Where the main frame puts its panes for a client size, from the skin container "main": the search pane
// (it takes half of the width beyond the design width), the left view and the centre host (the splitter
// keeps the left view's width and gives the rest to the centre host), and the two status texts on the
// slider's row either side of the status split.
#pragma once

#include "platform/ui/AfxTypes.h"

class CSkinLayout;

struct FramePanes {
    CRect search;
    CRect leftView;
    CRect browser;
    CRect leftStatus;
    CRect rightStatus;
    int statusSplit = 0;  // right edge of the left view's design rectangle + 100
};

// `frame` is the frame's layout, `searchBar` the search bar's (with the group "SearchPane"). False when they
// lack an element the frame needs (LeftViewRect, BrowserRect, RightSpace, the size slider, SearchPane).
bool ComputeFramePanes(CSkinLayout& frame, CSkinLayout& searchBar, int width, int height, FramePanes& panes);

// The rows above the left view (its tab row "MarginL" and its tool row "TagViewFunc") take the left view's
// width, so that the area beside their buttons is painted however far the splitter widens the view, and the
// tab row's "<" button ("Toggle", which hides the view) keeps its place at the row's right end. Returns the
// band they cover (client coordinates, at least as wide as the design), empty when the layout lacks them.
CRect FitRowsAboveLeftView(CSkinLayout& frame, const CRect& leftView);

// Shows or hides the rows above the left view with their buttons. They go with the view: the centre host
// that takes the hidden view's place takes theirs too, and their buttons, windows above it, would cover it.
void ShowRowsAboveLeftView(CSkinLayout& frame, bool show);

// The control id of the layout's button or slider under the point (client coordinates) that has no window of
// its own yet, for a client size; 0 for none. Until the skinned controls make their windows, the frame
// answers clicks on them itself.
int HitWindowlessControl(CSkinLayout& frame, int width, int height, CPoint point);
