/*
 * Computes scroll targets from the numbers passed in and keeps no state between calls. The By and
 * To functions can return no move; otherwise they give a target inside the range and a choice
 * between animating and jumping. ClampStep bounds the steps, and NextFrame advances an animation
 * by such a step until its distance is covered.
 */
#include "browse/grid/GridScroll.h"

#include <algorithm>
#include <cstdlib>

namespace gridscroll {

int ClampStep(int step, int clientHeight) {
    step = step > 0 ? step : 1;
    return clientHeight > 0 ? std::min(step, clientHeight) : step;
}

std::optional<ScrollMove> ByRow(int position, bool down, int pitch, int clientHeight, ScrollRange range) {
    if (down ? position >= range.maximum : position <= range.minimum) return std::nullopt;
    const int target = range.Clamp(down ? position + pitch : position - pitch);
    return ScrollMove{target, true, ClampStep(pitch, clientHeight)};
}

std::optional<ScrollMove> ByPage(int position, bool down, int clientHeight, ScrollRange range) {
    if (down ? position >= range.maximum : position <= range.minimum) return std::nullopt;
    return ScrollMove{range.Clamp(down ? position + clientHeight : position - clientHeight), false, 1};
}

std::optional<ScrollMove> ToEnd(int position, bool end, ScrollRange range) {
    if (end ? position >= range.maximum : position <= range.minimum) return std::nullopt;
    return ScrollMove{end ? range.maximum : range.minimum, false, 1};
}

std::optional<ScrollMove> ToItem(int position, int itemTop, int size, int vgap, int clientHeight, bool smooth,
                                 ScrollRange range) {
    int target = 0;
    int distance = 0;
    if (itemTop < position) {
        target = itemTop;
        distance = position - itemTop;
    } else {
        // The cell's bottom includes the gap above and below it. With itemTop 600, size 150, vgap
        // 9, position 0 and clientHeight 700 the overshoot is 768 - 700 = 68, so a smooth move
        // goes to 68 with step 159 / 20 = 7.
        const int overshoot = itemTop + size + 2 * vgap - (position + clientHeight);
        if (overshoot <= 0) return std::nullopt;
        target = position + overshoot;
        distance = overshoot;
    }
    if (smooth && distance < clientHeight) {
        return ScrollMove{range.Clamp(target), true, ClampStep((size + vgap) / 20, clientHeight)};
    }
    return ScrollMove{range.Clamp(itemTop), false, 1};
}

std::optional<ScrollMove> ToGroup(int position, int groupTop, bool jump, int clientHeight,
                                  ScrollRange range) {
    const int target = range.Clamp(groupTop);
    const int distance = std::abs(target - position);
    // Tested before the distance, so a jump yields a move even when the group is already at the
    // top.
    if (jump) return ScrollMove{target, false, 1};
    if (distance == 0) return std::nullopt;
    if (clientHeight >= distance) {
        return ScrollMove{target, true, ClampStep(std::max(distance / 20, 5), clientHeight)};
    }
    return ScrollMove{target, false, 1};
}

int KeepTopRow(int oldPosition, int oldRowTop, int newRowTop, int newGroupTop, ScrollRange range) {
    return range.Clamp(oldPosition < oldRowTop ? newGroupTop : newRowTop);
}

int NextFrame(int done, int distance, int step) {
    // Cuts the last frame so that it ends exactly on the distance: 95 of 100 with step 7 gives
    // 100.
    return std::min(distance, done + std::max(step, 1));
}

int ElasticSpeed(int thumbY, int rest, int barHeight, int clientHeight, bool directionDown) {
    const int third = clientHeight / 3;
    int speed = 1;
    // The barHeight test keeps the divisor above zero. With clientHeight 600, barHeight 500, rest
    // 250 and thumbY 375 the speed is 200 * 125 / 250 = 100.
    if (thumbY > rest && directionDown && barHeight > rest) {
        speed = static_cast<int>(third * static_cast<double>(thumbY - rest) / (barHeight - rest) + 0.5);
    } else if (thumbY < rest && !directionDown && rest > 0) {
        speed = static_cast<int>(third * static_cast<double>(rest - thumbY) / rest + 0.5);
    }
    return ClampStep(speed, clientHeight);
}

}  // namespace gridscroll
