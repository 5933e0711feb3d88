// The grid's selection without a window: an ordered list of positions, one focus, and the rules of a
// click, a Shift range across groups, a Ctrl toggle, a rubber band and the keyboard steps. Group sizes come
// from the layout's media counts.
#pragma once

#include <optional>
#include <vector>

#include "browse/model/MediaGroups.h"

class GridSelection {
  public:
    using Counts = std::vector<int>;

    GridSelection() { m_positions.reserve(50); }

    const std::vector<GridPosition>& Positions() const { return m_positions; }
    GridPosition Focus() const { return m_focus; }
    void SetFocus(GridPosition focus) { m_focus = focus; }
    bool HasFocus() const { return m_focus.group >= 0 && m_focus.item >= 0; }
    bool IsSelected(GridPosition position) const;
    bool Empty() const { return m_positions.empty(); }

    // Empties the selection and drops the focus; true when something was selected.
    bool Clear();
    // The position alone, focused.
    void SelectOnly(GridPosition position);
    // Appends a position not yet listed.
    void Add(GridPosition position);
    // Every cell in order (Ctrl+A); the focus stays where it is, or goes to the first cell. True when the
    // selection changed.
    bool SelectAll(const Counts& counts);

    // A plain press on a cell: a selected cell keeps the selection (a multi-selection can be dragged),
    // another becomes the only one; the focus moves there. True when the selection changed.
    bool Press(GridPosition hit);
    // Shift+click; true when the selection changed.
    bool ExtendTo(GridPosition target, const Counts& counts);
    // Ctrl+click; true when the selection changed.
    bool Toggle(GridPosition target);
    // A finished rubber band: the hit cells appended in order, the focus on the cell under the pointer or
    // else the first selected.
    void FinishBand(const std::vector<GridPosition>& hits, std::optional<GridPosition> underPointer);
    // Every position whose group is >= index moves one group down; the focus becomes the first selected.
    void OnGroupInserted(int index);

    // The cell after (forward) or before start, skipping groups without media; none at either end.
    static std::optional<GridPosition> Step(GridPosition start, bool forward, const Counts& counts);
    // The first cell of the first group with media, or the last cell of the last.
    static std::optional<GridPosition> FirstOrLast(bool last, const Counts& counts);

  private:
    std::vector<GridPosition> m_positions;
    GridPosition m_focus;
};
