/*
 * Lays out a medium's tags as a row of text cells, pages through them and turns a click or a
 * detach into a call on the host. A link number is an index into m_cells, and the cell's own index
 * leads on to the tag. Layout builds the cells from m_first and the name widths, so after m_first
 * changes it must run before drawing and before the buttons are set, as Refresh does.
 */
#include "browse/lists/TagStrip.h"

#include <algorithm>

#include "browse/model/CategoryView.h"
#include "core/db/MediaEntries.h"
#include "shell/app/TextUtilities.h"

namespace {
constexpr int kCellHeight = 16;
constexpr int kGap = 3;
constexpr size_t kMenuNameSize = 50;
}  // namespace

// With widths 40, 50 and 30, first 0 and a strip 80 wide, the cells run from 3 to 43 and from 46
// to 96: the edge cuts the second, and the third is left out.
std::vector<CTagStrip::Cell> CTagStrip::LayoutCells(const std::vector<int>& widths, int first, int width) {
    std::vector<Cell> cells;
    int x = kGap;
    for (int i = std::max(first, 0); i < static_cast<int>(widths.size()) && width - x > kGap; ++i) {
        cells.push_back({i, RECT{x, 0, x + widths[size_t(i)], kCellHeight}});
        x = cells.back().rect.right + kGap;
    }
    return cells;
}

void CTagStrip::Layout() {
    // A new layout gives the link numbers to other tags, so the old hover no longer fits.
    m_hovered = -1;
    std::vector<int> widths;
    for (int i = 0; i < TagCount(); ++i)
        widths.push_back((*m_tags)[size_t(i)]->nameWidth);
    m_cells = LayoutCells(widths, m_first, m_width);
}

int CTagStrip::NextPageStart() const {
    const int shown = static_cast<int>(m_cells.size());
    // With m_first 4 and three cells the next page starts at 6. A page of one cell moves on by
    // one, or paging would stay on the same tag.
    return shown >= 2 ? m_first + shown - 1 : m_first + 1;
}

void CTagStrip::UpdateButtons() {
    if (m_buttons) m_buttons(m_first > 0, NextPageStart() < TagCount());
}

void CTagStrip::Refresh() {
    Layout();
    DrawAll();
    UpdateButtons();
}

void CTagStrip::PageForward() {
    const int next = NextPageStart();
    if (next >= TagCount()) return;
    m_first = next;
    Refresh();
}

void CTagStrip::PageBack() {
    if (m_first <= 0) return;
    --m_first;
    Refresh();
}

int CTagStrip::LinkAt(CPoint point) const {
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const RECT& r = m_cells[i].rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

std::string CTagStrip::LinkText(int link) {
    CTagTree* tag = (*m_tags)[size_t(m_cells[size_t(link)].index)];
    if (!tag->name && m_loadName) m_loadName(tag);
    return tag->name ? tag->name : "";
}

void CTagStrip::OnLinkClicked(int link) {
    Host().SelectNavTag((*m_tags)[size_t(m_cells[size_t(link)].index)]);
}

std::string CTagStrip::MenuText(int link) {
    return "Detach '" + TruncateWithEllipsis(LinkText(link), kMenuNameSize) + "' tag";
}

void CTagStrip::DetachLink(int link) {
    const CTagTree* tag = (*m_tags)[size_t(m_cells[size_t(link)].index)];
    // Copied before the question, so that nothing is read through tag after the answer.
    const std::int64_t tagId = tag->id;
    if (!Ask("Are you sure you want to detach the tag '" + LinkText(link) + "' from this medium?")) return;
    Host().DetachFromMedia(kTagCategory, PaneMedia(), tagId);
}
