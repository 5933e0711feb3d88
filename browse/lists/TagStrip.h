// The tag strip of the related-tags pane: the medium's tags side by side as links, paged by the pane's two
// buttons. A click chooses the tag in the navigation list; a right click offers to detach it from the
// medium, which asks first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browse/lists/TagStripBase.h"

class CTagTree;

class CTagStrip : public CLinkStrip {
  public:
    struct Cell {
        int index = 0;  // in the related tags
        RECT rect{};
    };
    using Buttons = std::function<void(bool previous, bool next)>;

    using CLinkStrip::CLinkStrip;

    // The pane's related tags (not owned) and its two buttons.
    void SetTags(const std::vector<CTagTree*>* tags) { m_tags = tags; }
    void SetButtons(Buttons buttons) { m_buttons = std::move(buttons); }
    // Loads a name the model has not loaded yet (through the event table of the library shown).
    void SetNameLoader(std::function<void(CTagTree*)> loader) { m_loadName = std::move(loader); }

    void SetFirst(int first) { m_first = first; }
    int First() const { return m_first; }
    const std::vector<Cell>& Cells() const { return m_cells; }
    void Layout() override;
    void UpdateButtons();
    // The next page starts with the last, possibly cut, tag shown.
    int NextPageStart() const;
    void PageForward();
    void PageBack();
    void Refresh();

    // The cells of names of the given widths from first in a strip of the width.
    static std::vector<Cell> LayoutCells(const std::vector<int>& widths, int first, int width);

  protected:
    int LinkAt(CPoint point) const override;
    int LinkCount() const override { return static_cast<int>(m_cells.size()); }
    RECT LinkRect(int link) const override { return m_cells[size_t(link)].rect; }
    std::string LinkText(int link) override;
    void OnLinkClicked(int link) override;
    std::string MenuText(int link) override;
    void DetachLink(int link) override;

  private:
    int TagCount() const { return m_tags ? static_cast<int>(m_tags->size()) : 0; }

    const std::vector<CTagTree*>* m_tags = nullptr;
    int m_first = 0;
    std::vector<Cell> m_cells;
    Buttons m_buttons;
    std::function<void(CTagTree*)> m_loadName;
};
