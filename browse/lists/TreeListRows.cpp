#include "browse/lists/TreeListRows.h"

#include <algorithm>

namespace treelist {

int VisibleRowsFor(int height) {
    if (height <= 0) return 0;
    return height / kRowHeight + (height % kRowHeight > kRowHeight / 2 ? 1 : 0);
}

int ClampFirstRow(int firstRow, int visibleRows, int rowCount) {
    if (rowCount > 0 && firstRow + visibleRows > rowCount) firstRow -= firstRow + visibleRows - rowCount;
    return std::max(firstRow, 0);
}

DropTarget DropTargetAt(int y, int firstRow, int rowCount) {
    if (rowCount <= 0) return {};
    const int row = y / kRowHeight + firstRow;
    if (y < 0 || row >= rowCount) return {rowCount - 1, kDropBelow};
    const int within = y % kRowHeight;
    return {row, within < 7 ? kDropAbove : within > 17 ? kDropBelow : kDropOnto};
}

namespace {

bool InSubtree(const CTagTree* node, const CTagTree* root) {
    for (const CTagTree* p = node; p; p = p->parent)
        if (p == root) return true;
    return false;
}

}  // namespace

bool CanDropAt(const RowList& rows, int dragged, int hover, int mode) {
    const int count = static_cast<int>(rows.size());
    if (dragged < 0 || hover < 0 || dragged >= count || hover >= count) return false;
    const CTagTree* moved = rows[dragged];
    const CTagTree* target = rows[hover];
    if (mode == kDropOnto && moved->parent == target) return false;
    if (hover == dragged) return false;
    if (hover == 0 && (mode == kDropAbove || mode == kDropBelow)) return false;
    if (hover == dragged + 1 && mode == kDropAbove) return false;
    if (hover == dragged - 1 && mode == kDropBelow && target->parent == moved->parent) return false;
    if (mode == kDropAbove && target->previous == moved) return false;
    if (mode == kDropBelow && target->next == moved) return false;
    return !InSubtree(target, moved);
}

bool HasChildNodes(const CTagTree* node) {
    return node && node->subNodes && !node->subNodes->empty();
}

namespace {

void CollectOpen(CTagTree* node, std::vector<CTagTree*>& out) {
    for (CTagTree* child : *node->subNodes) {
        child->shown = TRUE;
        out.push_back(child);
        if (child->expanded && HasChildNodes(child)) CollectOpen(child, out);
    }
}

}  // namespace

int InsertDescendants(RowList& rows, int row) {
    if (row < 0 || row >= static_cast<int>(rows.size()) || !HasChildNodes(rows[row])) return 0;
    std::vector<CTagTree*> added;
    CollectOpen(rows[row], added);
    rows.insert(rows.begin() + row + 1, added.begin(), added.end());
    return static_cast<int>(added.size());
}

int RemoveDescendants(RowList& rows, int row) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    const CTagTree* node = rows[row];
    int end = row + 1;
    while (end < static_cast<int>(rows.size()) && InSubtree(rows[end]->parent, node)) {
        rows[end]->shown = FALSE;
        ++end;
    }
    rows.erase(rows.begin() + row + 1, rows.begin() + end);
    return end - row - 1;
}

int FindRow(const RowList& rows, const CTagTree* node) {
    const auto found = std::find(rows.begin(), rows.end(), node);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

}  // namespace treelist
