#include "browse/host/ViewSplits.h"

#include <algorithm>

namespace browse {

namespace {
constexpr PaneSize kGridPanelFloor{165, 148};
constexpr PaneSize kViewerPaneFloor{350, 240};

PaneSize AtLeast(PaneSize floor, int designWidth, int designHeight) {
    return {std::max(floor.width, designWidth), std::max(floor.height, designHeight)};
}

// The lowest split that still leaves the lower pane its minimum height; a client too short for that keeps
// the split at the top rather than above it.
int LowestSplit(int clientHeight, int barHeight, int lowerMinHeight) {
    return std::max(0, clientHeight - barHeight - lowerMinHeight);
}
}  // namespace

PaneSize GridPanelMinimum(int designWidth, int designHeight) {
    return AtLeast(kGridPanelFloor, designWidth, designHeight);
}

PaneSize ViewerPaneMinimum(int designWidth, int designHeight) {
    return AtLeast(kViewerPaneFloor, designWidth, designHeight);
}

int MapSplitBeside(int stored, int clientWidth, int barWidth, int gridMinWidth, int mapMinWidth) {
    if (stored < gridMinWidth || stored > clientWidth - barWidth - mapMinWidth) return gridMinWidth;
    return stored;
}

int MapSplitAbove(int stored, int clientHeight, int barHeight, int mapMinHeight, int gridMinHeight) {
    if (stored < mapMinHeight || stored > clientHeight - barHeight - gridMinHeight)
        return LowestSplit(clientHeight, barHeight, gridMinHeight);
    return stored;
}

int SingleSplitBeside(int stored, int gridMinWidth) {
    return std::max(stored, gridMinWidth);
}

int SingleSplitAbove(int clientHeight, int barHeight, int gridMinHeight) {
    return LowestSplit(clientHeight, barHeight, gridMinHeight);
}

}  // namespace browse
