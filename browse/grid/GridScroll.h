// The grid's scroll arithmetic, without a window: where a row, page, end, cell or group move lands, whether
// it animates and with what step, the animation's frames, and the elastic thumb's speed.
#pragma once

#include <optional>

struct ScrollRange {
    int minimum = 0;
    int maximum = 0;
    int Clamp(int y) const { return y < minimum ? minimum : (y > maximum ? maximum : y); }
};

// A move the grid makes: the new position, whether it animates from the old one (else the page is
// rendered afresh there) and the animation's step.
struct ScrollMove {
    int position = 0;
    bool animate = false;
    int step = 1;
    bool operator==(const ScrollMove&) const = default;
};

namespace gridscroll {

// The animation step: step when above 0, else 1; at most the client height.
int ClampStep(int step, int clientHeight);
// One row up or down; none at that end already.
std::optional<ScrollMove> ByRow(int position, bool down, int pitch, int clientHeight, ScrollRange range);
// One page; none at that end already. Rendered afresh.
std::optional<ScrollMove> ByPage(int position, bool down, int clientHeight, ScrollRange range);
// Home or End; none at that end already.
std::optional<ScrollMove> ToEnd(int position, bool end, ScrollRange range);
// Bringing a cell whose row starts at itemTop into view: none when it is fully visible; a smooth move
// within one window animates by the overshoot with step pitch / 20, anything else puts the row at the top.
std::optional<ScrollMove> ToItem(int position, int itemTop, int size, int vgap, int clientHeight, bool smooth,
                                 ScrollRange range);
// Scrolling to a group's top: none when already there; within one window it animates with step
// max(distance / 20, 5), farther (or with jump) it jumps.
std::optional<ScrollMove> ToGroup(int position, int groupTop, bool jump, int clientHeight, ScrollRange range);
// The position after a size change, from the first row that the window showed (its top oldRowTop before the
// relayout, newRowTop after) and the new top of that row's group: that row stays at the top, except that a
// window showing the group's header above it (as at the very top of the list) keeps showing the header.
int KeepTopRow(int oldPosition, int oldRowTop, int newRowTop, int newGroupTop, ScrollRange range);
// The next offset of an animation over distance pixels that has shown done of them.
int NextFrame(int done, int distance, int step);
// The elastic thumb's speed in pixels per frame: thumbY against its resting place in a bar of barHeight,
// growing to a third of the client height at the bar's end; 1 until the direction matches.
int ElasticSpeed(int thumbY, int rest, int barHeight, int clientHeight, bool directionDown);

}  // namespace gridscroll
