// The navigation list's geometry without a window: cutting the list of names into pages that exactly fill
// the window, placing the boxes of one page, and laying out the page bar under them. Names are given by
// their measured pixel widths, so the tables are the same on every machine.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/Types.h"

namespace navlist {

inline constexpr int kLineHeight = 24;       // one line of boxes
inline constexpr int kBoxHeight = 21;        // a box within its line
inline constexpr int kBoxPadding = 11;       // added to the name's width
inline constexpr int kBoxGap = 3;            // between two boxes of a line
inline constexpr int kLineLeft = 6;          // x of a line's first box
inline constexpr int kRightInset = 6;        // the width lines may use is the client width less this
inline constexpr int kMinBottomMargin = 22;  // the page bar's least height
inline constexpr int kPageButtonHeight = 15;
inline constexpr int kMinPageButtonWidth = 15;
inline constexpr int kArrowSize = 13;

// What the page index depends on.
struct PagingArea {
    int clientWidth = 0;
    int clientHeight = 0;
    int itemTop = 0;  // the item area's top: below the tabs and the search field in tags mode
};

struct PageIndex {
    std::vector<int> starts;  // index of each page's first item, ascending, the first 0
    int bottomMargin = kMinBottomMargin;
    int currentPage = 0;
    int linesPerPage = 0;
};

// Cuts the names into pages. anchor: an item that must stay on the current page (negative: the first).
PageIndex BuildPageIndex(const std::vector<int>& nameWidths, const PagingArea& area, int anchor);

// The page that holds item index (the last page for an index past every start; 0 without pages).
int PageOfItem(const std::vector<int>& starts, int index);

struct PlacedBox {
    int item = 0;  // index in the list
    RECT rect{};
};

// The boxes of one page. skip(item) leaves an item out (a name that cannot be loaded) without moving the
// others' lines.
std::vector<PlacedBox> LayoutPage(const std::vector<int>& nameWidths, const PageIndex& index, int page,
                                  const PagingArea& area, const std::function<bool(int)>& skip = {});

struct PageButton {
    int page = 0;
    RECT rect{};
};

enum ArrowIndex { kArrowBegin = 0, kArrowPageUp = 1, kArrowPageDown = 2, kArrowEnd = 3 };

struct PageArrow {
    bool visible = false;
    RECT rect{};
};

struct PageBar {
    int buttonWidth = kMinPageButtonWidth;
    std::vector<PageButton> buttons;
    PageArrow arrows[4];
};

inline constexpr int kTabPadding = 11;  // added to a tab name's width
inline constexpr int kTabGap = 3;
inline constexpr int kTabTop = 6;
inline constexpr int kTabBottom = 27;

// The tabs side by side from x 6 at the names' widths plus padding. When that strip would reach past the
// width lines may use (client width less 6), every tab gives up the same share of the excess (a name that
// no longer fits is cut with an ellipsis when drawn), so the last tab stays whole inside the list.
std::vector<RECT> LayoutTabStrip(const std::vector<int>& nameWidths, int clientWidth);

// The page bar in the bottom margin. labelWidth(number) measures a page number in the page font.
PageBar LayoutPageBar(int pageCount, int currentPage, const PagingArea& area, int bottomMargin,
                      const std::function<int(int)>& labelWidth);

}  // namespace navlist
