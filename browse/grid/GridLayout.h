// The grid's layout arithmetic, without a window: gaps and columns for a client width and a cell size, the
// top, height and row count of every group of a list, and where each cell lands in content coordinates
// (y counted from the top of the whole list).
#pragma once

#include <vector>

#include "browse/model/MediaGroups.h"
#include "core/db/TagTable.h"

struct GridMetrics {
    int size = 0;     // cell side, shadow included
    int spacing = 0;  // (int)(size x 0.06 + 0.5)
    int hgap = 0;     // horizontal gap: spacing plus the leftover width spread over the gaps
    int vgap = 0;     // vertical gap = spacing
    int columns = 1;  // at least 1
    int Pitch() const { return size + vgap; }
};

// Gaps and columns for a client width and a cell size.
GridMetrics ComputeGridMetrics(int clientWidth, int size);

struct GroupBox {
    int top = 0;
    int height = 0;  // 0 for a group without media
    int rows = 0;
};

class GridLayout {
  public:
    using NodeList = CTagTable::NodeList;
    static constexpr int kHeaderHeight = 28;

    void SetThumbSize(int size) { m_size = size; }
    int ThumbSize() const { return m_size; }
    // Lays out the groups of list (may be null) for the client width; writes each group's index.
    void Layout(int clientWidth, const NodeList* list);
    // The same from media counts per group (tests, the benchmark).
    void LayoutCounts(int clientWidth, const std::vector<int>& counts);

    const GridMetrics& Metrics() const { return m_metrics; }
    int Pitch() const { return m_metrics.Pitch(); }
    int Columns() const { return m_metrics.columns; }
    int TotalHeight() const { return m_total; }
    int GroupCount() const { return static_cast<int>(m_boxes.size()); }
    const GroupBox& Box(int group) const { return m_boxes[static_cast<size_t>(group)]; }
    int MediaCount(int group) const { return m_counts[static_cast<size_t>(group)]; }
    const std::vector<int>& Counts() const { return m_counts; }

    // The first group with media whose [top, top + height) holds y; -1 when none.
    int GroupAt(int y) const;
    // Content y of the top of the cell's row: (item / columns) x pitch + header + group top.
    int ItemTop(GridPosition position) const;
    // The cell square in content coordinates.
    RECT CellRect(GridPosition position) const;
    bool IsValid(GridPosition position) const;

  private:
    void Place();

    int m_size = 0;
    int m_width = 0;
    GridMetrics m_metrics;
    std::vector<int> m_counts;
    std::vector<GroupBox> m_boxes;
    int m_total = 0;
};

// Media count of a group node (its children vector; 0 without one).
int GroupMediaCount(const CTagTree* group);
// The medium at an index of a group node, or null.
CMedia* GroupMediaAt(const CTagTree* group, int index);
