#include "app/FramePanes.h"

#include "browse/host/CentreHostWnd.h"
#include "browse/lists/LeftViewWnd.h"
#include "browse/lists/SearchBarWnd.h"
#include "shell/skin/SkinElement.h"

namespace {

template <class Pane, class... Arguments>
std::unique_ptr<CWnd> Made(CWnd* frame, const RECT& rect, UINT id, Arguments&&... arguments) {
    auto pane = std::make_unique<Pane>(std::forward<Arguments>(arguments)...);
    if (!pane->Create(frame, rect, id)) return nullptr;
    return pane;
}

}  // namespace

FramePaneMakers BrowsePaneMakers() {
    FramePaneMakers makers;
    makers.searchBar = [](CWnd* frame, const RECT& rect, UINT id, const SkinGroup& group) {
        return Made<CSearchBarWnd>(frame, rect, id, group.background.get(), group.split);
    };
    makers.leftView = [](CWnd* frame, const RECT& rect, UINT id) {
        return Made<CLeftViewWnd>(frame, rect, id);
    };
    makers.centreHost = [](CWnd* frame, const RECT& rect, UINT id) {
        return Made<CCentreHostWnd>(frame, rect, id);
    };
    return makers;
}
