/*
 * Turns a client width, a cell size and the media count of each group into boxes stacked from y 0
 * downwards. Layout and LayoutCounts both store the counts and the width, then hand over to Place,
 * which recomputes the gaps and rebuilds the boxes. The position queries read those results, so a
 * new cell size takes full effect only after another layout.
 */
#include "browse/grid/GridLayout.h"

#include <algorithm>

GridMetrics ComputeGridMetrics(int clientWidth, int size) {
    GridMetrics metrics;
    metrics.size = size;
    metrics.spacing = static_cast<int>(size * 0.06 + 0.5);
    metrics.vgap = metrics.spacing;
    const int pitch = metrics.spacing + size;
    const int available = clientWidth - metrics.spacing;
    // Without room for one cell between two spacings, or with no size, a single column starts at x
    // 0; leaving here also keeps a zero pitch out of the divisions below.
    if (size <= 0 || available < pitch) {
        metrics.hgap = 0;
        metrics.columns = 1;
        return metrics;
    }
    // The leftover is shared among one gap more than there are columns. Width 1000 and size 150
    // give spacing 9, pitch 159, six columns and 37 left over, so hgap is 9 + 37 / 7 = 14, and the
    // next line still finds 991 / 164 = 6.
    metrics.hgap = metrics.spacing + (available % pitch) / (available / pitch + 1);
    metrics.columns = std::max(1, available / (metrics.hgap + size));
    return metrics;
}

int GroupMediaCount(const CTagTree* group) {
    return group && group->children ? static_cast<int>(group->children->size()) : 0;
}

CMedia* GroupMediaAt(const CTagTree* group, int index) {
    if (!group || !group->children || index < 0 || index >= static_cast<int>(group->children->size())) {
        return nullptr;
    }
    return dynamic_cast<CMedia*>((*group->children)[static_cast<size_t>(index)]);
}

void GridLayout::Layout(int clientWidth, const NodeList* list) {
    m_counts.clear();
    if (list) {
        int index = 0;
        for (const auto& node : *list) {
            node->index = index++;
            m_counts.push_back(GroupMediaCount(node.get()));
        }
    }
    m_width = clientWidth;
    Place();
}

void GridLayout::LayoutCounts(int clientWidth, const std::vector<int>& counts) {
    m_counts = counts;
    m_width = clientWidth;
    Place();
}

void GridLayout::Place() {
    m_metrics = ComputeGridMetrics(m_width, m_size);
    m_boxes.assign(m_counts.size(), GroupBox{});
    int y = 0;
    for (size_t i = 0; i < m_counts.size(); ++i) {
        GroupBox& box = m_boxes[i];
        box.top = y;
        if (m_counts[i] < 1) continue;
        // Rounds up: 13 media in 6 columns make (13 + 5) / 6 = 3 rows.
        box.rows = (m_counts[i] + m_metrics.columns - 1) / m_metrics.columns;
        box.height = box.rows * Pitch() + kHeaderHeight + m_metrics.vgap;
        y += box.height;
    }
    m_total = y;
}

int GridLayout::GroupAt(int y) const {
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        const GroupBox& box = m_boxes[i];
        if (box.height != 0 && y >= box.top && y < box.top + box.height) return static_cast<int>(i);
    }
    return -1;
}

bool GridLayout::IsValid(GridPosition position) const {
    return position.group >= 0 && position.item >= 0 && position.group < GroupCount() &&
           position.item < m_counts[static_cast<size_t>(position.group)];
}

int GridLayout::ItemTop(GridPosition position) const {
    return (position.item / Columns()) * Pitch() + kHeaderHeight + Box(position.group).top;
}

RECT GridLayout::CellRect(GridPosition position) const {
    const int column = position.item % Columns();
    const int left = column * (m_metrics.hgap + m_size) + m_metrics.hgap;
    const int top = ItemTop(position) + m_metrics.vgap;
    return RECT{left, top, left + m_size, top + m_size};
}
