/*
 * Keeps a flat deque of visible rows in step with a tree of CTagTree nodes, and turns pixels into
 * row numbers. The code relies on tree order: a node is directly followed by its shown
 * descendants, so a subtree is one run of rows that a walk up the parent links can recognise.
 * Opening a node inserts that run and closing it erases the run. MoveRow changes the deque, the
 * sibling links and the parent's child list together. No node is created or freed here.
 */
#include "browse/lists/TreeListRows.h"

#include <algorithm>

namespace treelist {

int VisibleRowsFor(int height) {
    if (height <= 0) return 0;
    // 252 pixels are ten rows and a rest of 12, which gives 10; 253 gives 11.
    return height / kRowHeight + (height % kRowHeight > kRowHeight / 2 ? 1 : 0);
}

int ClampFirstRow(int firstRow, int visibleRows, int rowCount) {
    // First row 8 with 5 visible of 10 rows overshoots by 3 and becomes 5. A list shorter than the
    // page goes negative here, and the next line lifts it to 0.
    if (rowCount > 0 && firstRow + visibleRows > rowCount) firstRow -= firstRow + visibleRows - rowCount;
    return std::max(firstRow, 0);
}

DropTarget DropTargetAt(int y, int firstRow, int rowCount) {
    if (rowCount <= 0) return {};
    const int row = y / kRowHeight + firstRow;
    if (y < 0 || row >= rowCount) return {rowCount - 1, kDropBelow};
    const int within = y % kRowHeight;
    // Pixels 0 to 6 of a row mean above, 7 to 17 onto and 18 to 23 below.
    return {row, within < 7 ? kDropAbove : within > 17 ? kDropBelow : kDropOnto};
}

namespace {

bool InSubtree(const CTagTree* node, const CTagTree* root) {
    // The walk starts at the node itself, so a node counts as part of its own subtree.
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
    // The parents must match because the row just above may be a deeper node, such as the last
    // child of an open sibling; dropping below that one is not the present place.
    if (hover == dragged - 1 && mode == kDropBelow && target->parent == moved->parent) return false;
    // The sibling links catch drops that change nothing when open children lie between the two
    // rows, which the index tests above cannot see.
    if (mode == kDropAbove && target->previous == moved) return false;
    if (mode == kDropBelow && target->next == moved) return false;
    return !InSubtree(target, moved);
}

namespace {

// The end of the row's block: the row and the shown rows of its subtree that follow it.
int BlockEnd(const RowList& rows, int row) {
    int end = row + 1;
    while (end < static_cast<int>(rows.size()) && InSubtree(rows[end]->parent, rows[row]))
        ++end;
    return end;
}

}  // namespace

namespace {

// Takes the node out of its parent's sibling chain and child list.
void Unlink(CTagTree* node) {
    if (node->previous) node->previous->next = node->next;
    if (node->next) node->next->previous = node->previous;
    node->previous = node->next = nullptr;
    if (node->parent && node->parent->subNodes) {
        auto& siblings = *node->parent->subNodes;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    }
}

// Puts the node into the target's sibling chain and child list, before or after it.
void LinkBeside(CTagTree* node, CTagTree* target, bool before) {
    CTagTree* previous = before ? target->previous : target;
    CTagTree* next = before ? target : target->next;
    node->previous = previous;
    node->next = next;
    if (previous) previous->next = node;
    if (next) next->previous = node;
    if (target->parent && target->parent->subNodes) {
        auto& siblings = *target->parent->subNodes;
        auto at = std::find(siblings.begin(), siblings.end(), target);
        if (!before && at != siblings.end()) ++at;
        siblings.insert(at, node);
    }
}

}  // namespace

int MoveRow(RowList& rows, int dragged, int hover, int mode) {
    if ((mode != kDropAbove && mode != kDropBelow) || !CanDropAt(rows, dragged, hover, mode)) return -1;
    // Both pointers are taken before the erase, which shifts the indexes.
    CTagTree* moved = rows[size_t(dragged)];
    CTagTree* target = rows[size_t(hover)];
    // A move among siblings: a row never changes its parent here.
    if (moved->parent != target->parent) return -1;
    const int blockEnd = BlockEnd(rows, dragged);
    std::vector<CTagTree*> block(rows.begin() + dragged, rows.begin() + blockEnd);
    rows.erase(rows.begin() + dragged, rows.begin() + blockEnd);
    // CanDropAt has refused targets inside the moved subtree, so the target is still in the deque.
    // With rows All, A, A1, B, B1, C, moving A below B leaves B at 1 and its block ending at 3, so
    // A lands at 3 with A1 behind it.
    int at = FindRow(rows, target);
    if (mode == kDropBelow) at = BlockEnd(rows, at);
    rows.insert(rows.begin() + at, block.begin(), block.end());
    // Unlinking comes first, or the parent's child list would hold the node twice.
    Unlink(moved);
    LinkBeside(moved, target, mode == kDropAbove);
    return at;
}

bool HasChildNodes(const CTagTree* node) {
    return node && node->subNodes && !node->subNodes->empty();
}

namespace {

// The node must have a child list; both callers check this with HasChildNodes.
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
    // Rows already present are not looked for, so calling this on an open node would insert them
    // twice.
    CollectOpen(rows[row], added);
    rows.insert(rows.begin() + row + 1, added.begin(), added.end());
    return static_cast<int>(added.size());
}

int RemoveDescendants(RowList& rows, int row) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    const CTagTree* node = rows[row];
    int end = row + 1;
    while (end < static_cast<int>(rows.size()) && InSubtree(rows[end]->parent, node)) {
        // Only the shown mark is cleared; the expanded flags stay, so reopening the node brings
        // back the same deeper rows.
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
