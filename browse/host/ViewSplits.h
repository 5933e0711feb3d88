// Where the media browser host puts the bar between its two panes, apart from any window: the minimum sizes
// of the panes and the clamps of the stored split positions.
#pragma once

#include <utility>

namespace browse {

struct PaneSize {
    int width;
    int height;
};

// The grid panel needs 165 x 148, or its design size when larger.
PaneSize GridPanelMinimum(int designWidth, int designHeight);
// The earth pane and the single-media browser need 350 x 240, or their design size when larger.
PaneSize ViewerPaneMinimum(int designWidth, int designHeight);

// The map beside the grid (grid on the left): the stored x split, or the grid's minimum width when the
// stored one would make the grid or the map narrower than its minimum.
int MapSplitBeside(int stored, int clientWidth, int barWidth, int gridMinWidth, int mapMinWidth);
// The map above the grid: the stored y split, or the lowest split that leaves the grid its minimum height
// when the stored one would make the map or the grid shorter than its minimum (never above the top).
int MapSplitAbove(int stored, int clientHeight, int barHeight, int mapMinHeight, int gridMinHeight);
// The single view beside the grid: the stored split raised to the grid's minimum width.
int SingleSplitBeside(int stored, int gridMinWidth);
// The single view above the grid: as low as the grid's minimum height allows (never above the top).
int SingleSplitAbove(int clientHeight, int barHeight, int gridMinHeight);

}  // namespace browse
