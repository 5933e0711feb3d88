/*
 * Keeps the selected cells as a list in the order they were added, next to a focus that also
 * serves as the anchor of a Shift range. Membership is a linear search of that list, and Add uses
 * it to keep repeats out. Group sizes come in as counts with the calls that need them, so stored
 * positions follow a new group only when OnGroupInserted is called.
 */
#include "browse/grid/GridSelection.h"

#include <algorithm>

namespace {

bool Before(GridPosition a, GridPosition b) {
    return a.group != b.group ? a.group < b.group : a.item < b.item;
}

bool IsNone(GridPosition position) {
    return position.group < 0 || position.item < 0;
}

int CountOf(const GridSelection::Counts& counts, int group) {
    return group >= 0 && group < static_cast<int>(counts.size()) ? counts[static_cast<size_t>(group)] : 0;
}

}  // namespace

bool GridSelection::IsSelected(GridPosition position) const {
    if (IsNone(position)) return false;
    return std::find(m_positions.begin(), m_positions.end(), position) != m_positions.end();
}

bool GridSelection::Clear() {
    const bool had = !m_positions.empty();
    m_positions.clear();
    m_focus = GridPosition{};
    return had;
}

void GridSelection::SelectOnly(GridPosition position) {
    m_positions.clear();
    m_positions.push_back(position);
    m_focus = position;
}

bool GridSelection::SelectAll(const Counts& counts) {
    std::vector<GridPosition> all;
    for (int group = 0; group < static_cast<int>(counts.size()); ++group)
        for (int item = 0; item < CountOf(counts, group); ++item)
            all.push_back(GridPosition{group, item});
    // The comparison includes order: the same cells picked in another order are replaced by grid
    // order and count as a change.
    if (all == m_positions) return false;
    m_positions = std::move(all);
    if (m_positions.empty()) {
        m_focus = GridPosition{};
    } else if (!IsSelected(m_focus)) {
        m_focus = m_positions.front();
    }
    return true;
}

void GridSelection::Add(GridPosition position) {
    if (!IsSelected(position)) m_positions.push_back(position);
}

bool GridSelection::Press(GridPosition hit) {
    // hit must be a real cell, as it is stored without the check for negative indexes that Toggle
    // and ExtendTo make.
    const bool changed = !IsSelected(hit);
    if (changed) {
        m_positions.clear();
        m_positions.push_back(hit);
    }
    m_focus = hit;
    return changed;
}

bool GridSelection::ExtendTo(GridPosition target, const Counts& counts) {
    if (IsNone(target)) return false;
    if (!HasFocus()) {
        SelectOnly(target);
        return true;
    }
    // A target inside the selection only takes the focus, and so becomes the anchor of the next
    // range.
    if (IsSelected(target)) {
        m_focus = target;
        return false;
    }
    const GridPosition anchor = m_focus;
    if (anchor == target) return false;
    const bool anchorFirst = Before(anchor, target);
    const GridPosition from = anchorFirst ? anchor : target;
    const GridPosition to = anchorFirst ? target : anchor;
    // The range replaces the selection. From focus {0, 2} to target {2, 1} with counts 4, 0, 3 it
    // lists {0, 2}, {0, 3}, {2, 0} and {2, 1}.
    m_positions.clear();
    for (int group = from.group; group <= to.group; ++group) {
        const int count = CountOf(counts, group);
        if (count < 1) continue;
        const int first = group == from.group ? from.item : 0;
        const int last = group == to.group ? std::min(to.item, count - 1) : count - 1;
        for (int item = first; item <= last; ++item)
            m_positions.push_back({group, item});
    }
    // The focus stays on the anchor, so another Shift click outside the range stretches from the
    // same cell.
    m_focus = anchor;
    return true;
}

bool GridSelection::Toggle(GridPosition target) {
    if (IsNone(target)) return false;
    const auto found = std::find(m_positions.begin(), m_positions.end(), target);
    if (found != m_positions.end()) {
        m_positions.erase(found);
        // This is the first in list order, which need not be the topmost cell.
        m_focus = m_positions.empty() ? GridPosition{} : m_positions.front();
    } else {
        m_positions.push_back(target);
        m_focus = target;
    }
    return true;
}

void GridSelection::FinishBand(const std::vector<GridPosition>& hits,
                               std::optional<GridPosition> underPointer) {
    for (GridPosition hit : hits)
        Add(hit);
    // The focus moves only to a selected cell; otherwise an existing focus stays, and the first
    // selected cell is taken only when there is none.
    if (underPointer && IsSelected(*underPointer)) m_focus = *underPointer;
    if (m_positions.empty()) {
        m_focus = GridPosition{};
    } else if (!HasFocus()) {
        m_focus = m_positions.front();
    }
}

void GridSelection::OnGroupInserted(int index) {
    if (m_positions.empty()) return;
    for (GridPosition& position : m_positions) {
        if (index <= 0 || position.group >= index) ++position.group;
    }
    m_focus = m_positions.front();
}

std::optional<GridPosition> GridSelection::Step(GridPosition start, bool forward, const Counts& counts) {
    if (IsNone(start)) return std::nullopt;
    int group = start.group;
    // An item outside its group sends the search to the nearest group with media, without
    // wrapping: with counts 3, 0, 2 a forward step from {0, 2} gives {2, 0}, and a backward step
    // from there returns to {0, 2}.
    int item = start.item + (forward ? 1 : -1);
    if (item >= 0 && item < CountOf(counts, group)) return GridPosition{group, item};
    const int groups = static_cast<int>(counts.size());
    for (group += forward ? 1 : -1; group >= 0 && group < groups; group += forward ? 1 : -1) {
        const int count = CountOf(counts, group);
        if (count > 0) return GridPosition{group, forward ? 0 : count - 1};
    }
    return std::nullopt;
}

std::optional<GridPosition> GridSelection::FirstOrLast(bool last, const Counts& counts) {
    const int groups = static_cast<int>(counts.size());
    for (int i = 0; i < groups; ++i) {
        const int group = last ? groups - 1 - i : i;
        const int count = CountOf(counts, group);
        if (count > 0) return GridPosition{group, last ? count - 1 : 0};
    }
    return std::nullopt;
}
