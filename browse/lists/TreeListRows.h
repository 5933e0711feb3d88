// The row arithmetic of the tree list, apart from any window: how many rows a height shows, where the first
// row may lie, which drop a point under a drag means and which drops are allowed, and opening and closing a
// node within the deque of visible rows.
#pragma once

#include <deque>

#include "core/db/MediaEntries.h"

namespace treelist {

using RowList = std::deque<CTagTree*>;

inline constexpr int kRowHeight = 24;
inline constexpr int kScrollBarWidth = 17;

// Drop modes of a drag over a row.
inline constexpr int kDropAbove = 5;
inline constexpr int kDropOnto = 6;
inline constexpr int kDropBelow = 7;

// height / 24, plus one row when the rest is above half a row.
int VisibleRowsFor(int height);
// The first row moved back so that the page is full where possible (never below 0).
int ClampFirstRow(int firstRow, int visibleRows, int rowCount);

struct DropTarget {
    int row = -1;
    int mode = 0;
};
// The row and mode of client y under a drag; past the last row the last row with kDropBelow; none without
// rows.
DropTarget DropTargetAt(int y, int firstRow, int rowCount);
// Whether the dragged row may be dropped at the hover row with the mode.
bool CanDropAt(const RowList& rows, int dragged, int hover, int mode);

// Moves the dragged row, with the shown rows under it, above (kDropAbove) or below (kDropBelow) the hover
// row and its shown rows, among the same parent's children (the sibling links and the parent's child list
// follow); the dragged row's new index, or -1 when the drop is not allowed, is onto a row or would give the
// row another parent.
int MoveRow(RowList& rows, int dragged, int hover, int mode);

// Whether the node has child nodes (the rows an expander opens).
bool HasChildNodes(const CTagTree* node);
// Inserts the node's descendants after row (descending only into open children), marking them shown; the
// number of rows inserted.
int InsertDescendants(RowList& rows, int row);
// Removes the shown descendants that follow row; the number of rows removed.
int RemoveDescendants(RowList& rows, int row);
// The row holding the node, or -1.
int FindRow(const RowList& rows, const CTagTree* node);

}  // namespace treelist
