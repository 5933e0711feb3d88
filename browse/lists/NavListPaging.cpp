/*
 * Pure arithmetic from measured name widths to rectangles. BuildPageIndex finds where each page
 * starts and how high the bottom margin is; LayoutPage and LayoutPageBar then take those results
 * for one page. Both page functions flow their lines through FlowLine, so they must get the same
 * widths and area, or boxes no longer match the page starts. The tab strip is laid out
 * independently of the pages.
 */
#include "browse/lists/NavListPaging.h"

#include <algorithm>

namespace navlist {
namespace {

int BoxWidth(int nameWidth) {
    return nameWidth + kBoxPadding;
}

// Flows one line from item `first` (before `end`) and reports each box (item, left, right); returns the
// first item of the next line. An item too wide for an empty line takes the line alone, to its right edge.
template <typename Place>
int FlowLine(const std::vector<int>& widths, int first, int end, int usableWidth, Place place) {
    // With client width 200 the usable width is 194. Names of 50, 60 and 80 make boxes of 61, 71
    // and 91: the first spans 6 to 67, the second 70 to 141, and the third would end at 235, so it
    // starts the next line.
    int x = kLineLeft;
    int item = first;
    while (item < end) {
        const int right = x + BoxWidth(widths[size_t(item)]);
        if (right <= usableWidth) {
            place(item, x, right);
            x = right + kBoxGap;
            ++item;
        } else {
            // Taking an item that is too wide guarantees progress. Otherwise the function would
            // return `first` unchanged and the callers' loops would not end.
            if (item == first) {
                place(item, x, usableWidth);
                ++item;
            }
            break;
        }
    }
    return item;
}

// An odd number of buttons leaves one in the middle for the current page. 4 gives 3, and 0 gives
// -1, which the caller's test for no buttons catches.
int LargestOddNotAbove(int value) {
    return value % 2 ? value : value - 1;
}

}  // namespace

PageIndex BuildPageIndex(const std::vector<int>& nameWidths, const PagingArea& area, int anchor) {
    PageIndex index;
    if (nameWidths.empty()) return index;
    const int usableWidth = area.clientWidth - kRightInset;
    const int itemHeight = area.clientHeight - area.itemTop - kMinBottomMargin;
    const int lines = itemHeight / kLineHeight;
    if (lines <= 0) return index;
    index.linesPerPage = lines;
    // Height left over by whole lines goes to the margin. Client height 300 with items from 60
    // leaves 218, which holds 9 lines (216), so the margin is 22 + 2 = 24.
    index.bottomMargin = itemHeight - kLineHeight * lines + kMinBottomMargin;
    const int count = static_cast<int>(nameWidths.size());
    int item = 0;
    while (item < count) {
        index.starts.push_back(item);
        // A dry run that places nothing and only counts how many items the page's lines take.
        for (int line = 0; line < lines && item < count; ++line)
            item = FlowLine(nameWidths, item, count, usableWidth, [](int, int, int) {});
    }
    if (anchor > 0) index.currentPage = PageOfItem(index.starts, anchor);
    return index;
}

int PageOfItem(const std::vector<int>& starts, int index) {
    // The page is the one before the first start beyond the item. With starts 0, 12 and 25, item
    // 12 gives page 1 and item 30 gives page 2; the max covers an empty table.
    const auto after = std::upper_bound(starts.begin(), starts.end(), index);
    return std::max(0, static_cast<int>(after - starts.begin()) - 1);
}

std::vector<PlacedBox> LayoutPage(const std::vector<int>& nameWidths, const PageIndex& index, int page,
                                  const PagingArea& area, const std::function<bool(int)>& skip) {
    std::vector<PlacedBox> boxes;
    if (page < 0 || page >= static_cast<int>(index.starts.size())) return boxes;
    const int usableWidth = area.clientWidth - kRightInset;
    const int first = index.starts[size_t(page)];
    const int end = page + 1 < static_cast<int>(index.starts.size()) ? index.starts[size_t(page) + 1]
                                                                     : static_cast<int>(nameWidths.size());
    int line = 0;
    for (int item = first; item < end; ++line) {
        const int top = area.itemTop + kLineHeight * line;
        item = FlowLine(nameWidths, item, end, usableWidth, [&](int placed, int left, int right) {
            // The line has already counted this item's width, so a skipped item leaves a gap and
            // its neighbours stay where the page index assumed them.
            if (skip && skip(placed)) return;
            boxes.push_back({placed, RECT{left, top, right, top + kBoxHeight}});
        });
    }
    return boxes;
}

std::vector<RECT> LayoutTabStrip(const std::vector<int>& nameWidths, int clientWidth) {
    std::vector<RECT> tabs;
    const int count = static_cast<int>(nameWidths.size());
    if (count == 0) return tabs;
    std::vector<int> widths;
    int natural = kTabGap * (count - 1);
    for (int width : nameWidths) {
        widths.push_back(std::max(width, 0) + kTabPadding);
        natural += widths.back();
    }
    const int room = clientWidth - kRightInset - kLineLeft;
    int excess = natural - room;
    if (excess > 0 && room > 0) {
        // Shared out evenly, the first tabs giving up the remainder; a tab keeps at least its padding.
        for (bool gave = true; excess > 0 && gave;) {
            gave = false;
            for (int i = 0; i < count && excess > 0; ++i) {
                // Rounding up lets the earlier tabs take the remainder: an excess of 10 over three
                // tabs is taken as 4, 3 and 3. A tab already down to its padding gives less, and
                // the outer loop shares what is left again until nothing remains or no tab can
                // give.
                const int share = (excess + (count - i) - 1) / (count - i);
                const int taken = std::min(share, widths[size_t(i)] - kTabPadding);
                widths[size_t(i)] -= taken;
                excess -= taken;
                gave = gave || taken > 0;
            }
        }
    }
    int x = kLineLeft;
    for (int width : widths) {
        tabs.push_back(RECT{x, kTabTop, x + width, kTabBottom});
        x += width + kTabGap;
    }
    return tabs;
}

PageBar LayoutPageBar(int pageCount, int currentPage, const PagingArea& area, int bottomMargin,
                      const std::function<int(int)>& labelWidth) {
    PageBar bar;
    if (pageCount <= 0) return bar;
    const int available = area.clientWidth - 96;
    const int fit = available / (kMinPageButtonWidth + 2);
    if (fit <= 0) return bar;
    int shown = LargestOddNotAbove(fit);
    // Page indexes in the bar stay below this sum, so its label stands in for the widest one. If
    // it needs more than the minimum width, fewer buttons fit and the count is worked out again.
    const int widest = labelWidth ? labelWidth(shown + currentPage) : 0;
    if (widest > kMinPageButtonWidth) {
        bar.buttonWidth = widest;
        shown = LargestOddNotAbove(available / (widest + 2));
        if (shown <= 0) return bar;
    }
    int firstPage = 0;
    if (shown < pageCount)
        firstPage = std::max(0, currentPage - shown / 2);
    else
        shown = pageCount;  // every page fits: centre just those
    const int step = bar.buttonWidth + 2;
    const int marginTop = area.clientHeight - bottomMargin;
    const int buttonTop = marginTop + (bottomMargin - kPageButtonHeight) / 2;
    const int x0 = (area.clientWidth - shown * step) / 2;
    int x = x0;
    for (int i = 0; i < shown && firstPage + i < pageCount; ++i) {
        bar.buttons.push_back(
            {firstPage + i, RECT{x, buttonTop, x + bar.buttonWidth, buttonTop + kPageButtonHeight}});
        x += step;
    }
    const int arrowTop = marginTop + (bottomMargin - kArrowSize) / 2;
    const auto arrowAt = [arrowTop](int left) {
        return RECT{left, arrowTop, left + kArrowSize, arrowTop + kArrowSize};
    };
    if (bar.buttons.empty()) return bar;
    // The forward arrows follow the last button really placed, which may come before the full
    // count.
    const int after = bar.buttons.back().rect.right + 2;
    const bool first = currentPage <= 0;
    const bool last = currentPage >= pageCount - 1;
    bar.arrows[kArrowBegin] = {!first, arrowAt(x0 - 33)};
    bar.arrows[kArrowPageUp] = {!first, arrowAt(x0 - 18)};
    bar.arrows[kArrowPageDown] = {!last, arrowAt(after + 5)};
    bar.arrows[kArrowEnd] = {!last, arrowAt(after + 20)};
    return bar;
}

}  // namespace navlist
