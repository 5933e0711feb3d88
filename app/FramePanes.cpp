/*
 * Supplies the frame with one callable per pane, each of which constructs a browse window and
 * creates it under the frame through one shared helper.
 */
#include "app/FramePanes.h"

#include "browse/host/CentreHostWnd.h"
#include "browse/lists/LeftViewWnd.h"
#include "browse/lists/SearchBar.h"
#include "shell/skin/SkinElement.h"

namespace {

template <class Pane, class... Arguments>
std::unique_ptr<CWnd> Made(CWnd* frame, const RECT& rect, UINT id, Arguments&&... arguments) {
    auto pane = std::make_unique<Pane>(std::forward<Arguments>(arguments)...);
    // On failure the unique_ptr destroys the pane here, so callers get null and must check for it.
    if (!pane->Create(frame, rect, id)) return nullptr;
    return pane;
}

}  // namespace

FramePaneMakers BrowsePaneMakers() {
    FramePaneMakers makers;
    // None of these lambdas captures anything, so they stay valid after this function returns;
    // hosts arrive with each call.
    makers.searchBar = [](CWnd* frame, const RECT& rect, UINT id, SkinGroup& group, ISearchBarHost& host) {
        return Made<CSearchBar>(frame, rect, id, group, host);
    };
    makers.leftView = [](CWnd* frame, const RECT& rect, UINT id, INavListHost& host) {
        return Made<CLeftViewWnd>(frame, rect, id, host);
    };
    makers.centreHost = [](CWnd* frame, const RECT& rect, UINT id, IMediaBrowserHost& host,
                           IGridHost& gridHost) {
        return Made<CCentreHostWnd>(frame, rect, id, host, gridHost);
    };
    return makers;
}
