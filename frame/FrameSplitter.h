// The bar between the frame's left view and its centre host: the group "Split" of the container "main". The
// left view keeps its width when the frame is resized; the centre host never gets narrower than a media
// panel and the space beside it.
#pragma once

#include <memory>

#include "shell/skin/GraphSplitWnd.h"

// The narrowest media panel (the grid's own minimum) and the room the centre host keeps beside it.
inline constexpr int kMediaPanelMinimumWidth = 165;
inline constexpr int kCentreHostExtraWidth = 350;

// A splitter made from the group "Split" of a layout's container; the parent's size is the rectangle's.
std::unique_ptr<CGraphSplitWnd> ConstructSplitWnd(CSkinLayout& layout, const RECT& parentClient);

// The splitter between the two panes of the frame, at the bar's skin position and as tall as the centre
// host; null when it could not be made.
std::unique_ptr<CGraphSplitWnd> CreateFrameSplitter(CSkinLayout& frameLayout, CWnd* frame, CWnd* leftView,
                                                    CWnd* centreHost);
