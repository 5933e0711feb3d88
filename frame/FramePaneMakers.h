// The frame's panes come from the modules above the shell (the browse panes): the program hands the frame
// the functions that make them. A pane without a maker is left out.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Afx.h"

class IGridHost;
class IMediaBrowserHost;
class SkinGroup;
class INavListHost;
class ISearchBarHost;

struct FramePaneMakers {
    // A visible child of the frame at the rectangle, with the id; null when it could not be made.
    using Maker = std::function<std::unique_ptr<CWnd>(CWnd* frame, const RECT& rect, UINT id)>;
    // The search bar is built on the group "SearchPane" of the container "main"; the host runs its searches.
    using SearchBarMaker = std::function<std::unique_ptr<CWnd>(CWnd* frame, const RECT& rect, UINT id,
                                                               SkinGroup& searchPane, ISearchBarHost& host)>;
    // The left view's lists work with the grid and the frame through the host.
    using LeftViewMaker =
        std::function<std::unique_ptr<CWnd>(CWnd* frame, const RECT& rect, UINT id, INavListHost& host)>;

    // The centre pane, with the hosts of the media browser inside it and of its grid.
    using CentreMaker = std::function<std::unique_ptr<CWnd>(CWnd* frame, const RECT& rect, UINT id,
                                                            IMediaBrowserHost& host, IGridHost& gridHost)>;

    SearchBarMaker searchBar;
    LeftViewMaker leftView;
    CentreMaker centreHost;
};
