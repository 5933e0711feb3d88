// The navigation list's pages and page bar, computed from fixed name widths: the tables below are what a
// window of that size shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "browse/lists/NavListPaging.h"
#include "platform/ui/AfxTypes.h"

namespace navlist {
namespace {

// Checks the arithmetic of pages, page bar and tabs with plain numbers and no window. The page
// tests build an index from name widths and a PagingArea, then lay out single pages from it; the
// page starts are positions in the widths, so both calls need the same widths and area. The index
// also carries the line count, the bottom margin and the current page, and such a margin is the
// height in which LayoutPageBar centres its buttons. The tab strip is checked apart, from name
// widths and a client width alone.
std::vector<int> Widths(int count, int width) {
    return std::vector<int>(size_t(count), width);
}

// The page that shows an item, read from the boxes the layout places.
bool PageShows(const std::vector<int>& widths, const PageIndex& index, int page, const PagingArea& area,
               int item) {
    // The page is laid out and searched, not derived from index.starts, so an item counts as shown
    // only if a box was placed for it.
    for (const PlacedBox& box : LayoutPage(widths, index, page, area))
        if (box.item == item) return true;
    return false;
}

// The area is 120 wide in all cases and only the heights vary. A line takes 24 pixels, so a row
// adds up as in 6 + 7 * 24 + 26 = 200.
struct FillCase {
    int height;
    int itemTop;
    int lines;
    // What is left under the last whole line: at least 22, and at most 45 while a line fits, since
    // 46 would hold one more.
    int margin;
};

// The figures follow from height - itemTop - 22, divided by 24 and rounded down. At 101 that is
// 73, so 3 lines, and the spare pixel goes to the margin, 23. At 123 it is 95, still 3 lines, with
// a margin of 45.
TEST(NavListPaging, PagesFillTheWindowExactly) {
    const FillCase cases[] = {
        {200, 6, 7, 26},                    // 172 below the items: 7 lines and 4 left to the bar
        {100, 6, 3, 22},                    // exactly 3 lines
        {101, 6, 3, 23},  {123, 6, 3, 45},  // one pixel short of a fourth line
        {300, 63, 8, 45},                   // tags mode: tabs and search field above the items
        {52, 6, 1, 22},                     // one line
        {51, 6, 0, 22},                     // too low for a line: no pages
        {10, 63, 0, 22},
    };
    for (const FillCase& c : cases) {
        const PagingArea area{120, c.height, c.itemTop};
        const PageIndex index = BuildPageIndex(Widths(40, 20), area, -1);
        EXPECT_EQ(index.linesPerPage, c.lines) << c.height;
        EXPECT_EQ(index.bottomMargin, c.margin) << c.height;
        if (c.lines > 0) {
            // Holds only where a line fits: at height 51 the top and the least margin add up to
            // just 28.
            EXPECT_EQ(c.itemTop + kLineHeight * c.lines + index.bottomMargin, c.height);
            EXPECT_FALSE(index.starts.empty());
        } else {
            EXPECT_TRUE(index.starts.empty()) << c.height;
            // Without pages there is no first start to read, so asking for page 0 must give an
            // empty layout.
            EXPECT_TRUE(LayoutPage(Widths(40, 20), index, 0, area).empty());
        }
    }
}

TEST(NavListPaging, LinesTakeBoxesWhileTheyFitAndPagesFollowTheLines) {
    // Usable width 100: boxes of 41 at 6 and 50, the third would end at 135.
    const PagingArea area{106, 6 + 3 * kLineHeight + kMinBottomMargin, 6};
    const std::vector<int> widths = Widths(14, 30);
    const PageIndex index = BuildPageIndex(widths, area, -1);
    // Two boxes a line on three lines make six a page, which leaves items 12 and 13 for the last
    // one.
    EXPECT_EQ(index.starts, (std::vector<int>{0, 6, 12}));
    const std::vector<PlacedBox> boxes = LayoutPage(widths, index, 1, area);
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0].item, 6);
    EXPECT_EQ(boxes[0].rect.left, 6);
    // 6 + 30 + 11 = 47: a box is its name plus 11, and the next one begins 3 pixels further, at
    // 50.
    EXPECT_EQ(boxes[0].rect.right, 47);
    EXPECT_EQ(boxes[0].rect.top, 6);
    // A box is 21 high in a line of 24, so 3 pixels stay free between lines as they do between
    // boxes.
    EXPECT_EQ(boxes[0].rect.bottom, 27);
    EXPECT_EQ(boxes[1].rect.left, 50);
    EXPECT_EQ(boxes[1].rect.right, 91);
    EXPECT_EQ(boxes[5].rect.top, 6 + 2 * kLineHeight);
    EXPECT_EQ(LayoutPage(widths, index, 2, area).size(), 2u);
}

TEST(NavListPaging, ANameWiderThanTheListTakesALineAlone) {
    const PagingArea area{106, 6 + 2 * kLineHeight + kMinBottomMargin, 6};
    const std::vector<int> widths = {10, 500, 10, 10};
    const PageIndex index = BuildPageIndex(widths, area, -1);
    const std::vector<PlacedBox> boxes = LayoutPage(widths, index, 0, area);
    ASSERT_EQ(boxes.size(), 2u);  // the first line: box 0 alone (500 does not fit after it)
    EXPECT_EQ(boxes[1].item, 1);  // the second: the wide one alone, cut at the usable width
    EXPECT_EQ(boxes[1].rect.left, 6);
    // The client width of 106 less the inset of 6. Uncut, the box would end at 6 + 500 + 11 = 517.
    EXPECT_EQ(boxes[1].rect.right, 100);
    EXPECT_EQ(boxes[0].rect.right, 6 + 21);
    // The wide name uses up the second and last line, so item 2 opens a new page although it needs
    // only 21 pixels.
    EXPECT_EQ(index.starts, (std::vector<int>{0, 2}));
}

// New sizes give new page starts, so a page number means nothing across a resize. The first item
// of the old page is handed to BuildPageIndex instead, and the page it returns as current must
// show that item, wherever on the page it lands.
TEST(NavListPaging, ResizingKeepsTheFirstItemOnTheCurrentPage) {
    std::vector<int> widths(300);
    // 37 and 61 share no factor, so 61 items in a row have 61 different widths, from 12 to 72, and
    // the lines break unevenly.
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = 12 + int(i * 37 % 61);
    const PagingArea sizes[] = {{180, 400, 63}, {240, 250, 63}, {130, 700, 63}, {400, 120, 6}, {95, 90, 6}};
    for (const PagingArea& before : sizes) {
        const PageIndex first = BuildPageIndex(widths, before, -1);
        // With at least four pages the three tried below (the second, the middle and the last) are
        // different pages; four give 1, 2 and 3.
        ASSERT_GT(first.starts.size(), 3u);
        for (int page : {1, int(first.starts.size()) / 2, int(first.starts.size()) - 1}) {
            const int anchor = first.starts[size_t(page)];
            for (const PagingArea& after : sizes) {
                const PageIndex resized = BuildPageIndex(widths, after, anchor);
                EXPECT_TRUE(PageShows(widths, resized, resized.currentPage, after, anchor))
                    << before.clientWidth << "x" << before.clientHeight << " -> " << after.clientWidth << "x"
                    << after.clientHeight << " item " << anchor;
            }
        }
    }
}

TEST(NavListPaging, EveryItemIsOnExactlyOnePage) {
    std::vector<int> widths(97);
    // The widths start at 0 and go beyond what a line holds: item 13 gets 13 * 53 % 140 = 129, and
    // its box would end at 146 where 144 is the limit, so cut boxes are covered as well.
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = int(i * 53 % 140);
    const PagingArea area{150, 170, 6};
    const PageIndex index = BuildPageIndex(widths, area, -1);
    std::vector<int> seen(widths.size(), 0);
    for (int page = 0; page < int(index.starts.size()); ++page)
        for (const PlacedBox& box : LayoutPage(widths, index, page, area)) {
            ++seen[size_t(box.item)];
            // PageOfItem works from the starts alone and must agree with the page whose layout
            // placed the box.
            EXPECT_EQ(PageOfItem(index.starts, box.item), page);
            EXPECT_LE(box.rect.bottom, area.clientHeight - index.bottomMargin);
            EXPECT_LE(box.rect.right, area.clientWidth - kRightInset);
        }
    // The total alone would let an item shown twice hide a lost one. Together with a least count
    // of 1 it leaves exactly one box per item.
    EXPECT_EQ(std::accumulate(seen.begin(), seen.end(), 0), int(widths.size()));
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 1);
}

TEST(NavListPaging, SkippedNamesKeepTheOthersInPlace) {
    const PagingArea area{106, 100, 6};
    const std::vector<int> widths = Widths(6, 30);
    const PageIndex index = BuildPageIndex(widths, area, -1);
    // The predicate names the items to leave out. Item 2 would be first on the second line; its
    // place stays empty, so item 3 is still at 50 and does not move to 6.
    const auto boxes = LayoutPage(widths, index, 0, area, [](int item) { return item == 2; });
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[2].item, 3);
    EXPECT_EQ(boxes[2].rect.left, 50);
    EXPECT_EQ(boxes[2].rect.top, 6 + kLineHeight);
}

// Page numbers of the bar's buttons, and which arrows show (begin, page up, page down, end).
struct BarCase {
    int width;
    int pages;
    int current;
    std::vector<int> shown;
    bool arrows[4];
};

// With room for five, the row starts two pages before the current one, but not below 0. Near the
// end it gets shorter and does not slide back: page 18 of 20 starts at 16 and has four buttons.
// Room for six still gives five, an odd number that has a middle. Where no button fits, no arrow
// shows either.
TEST(NavListPaging, PageBarShowsTheCurrentPageInTheMiddleOfItsButtons) {
    // 96 + 17 * n: room for n buttons of 15.
    const BarCase cases[] = {
        {96 + 17 * 5, 3, 0, {0, 1, 2}, {false, false, true, true}},
        {96 + 17 * 5, 3, 1, {0, 1, 2}, {true, true, true, true}},
        {96 + 17 * 5, 3, 2, {0, 1, 2}, {true, true, false, false}},
        {96 + 17 * 6, 20, 0, {0, 1, 2, 3, 4}, {false, false, true, true}},
        {96 + 17 * 5, 20, 1, {0, 1, 2, 3, 4}, {true, true, true, true}},
        {96 + 17 * 5, 20, 10, {8, 9, 10, 11, 12}, {true, true, true, true}},
        {96 + 17 * 5, 20, 18, {16, 17, 18, 19}, {true, true, true, true}},
        {96 + 17 * 5, 20, 19, {17, 18, 19}, {true, true, false, false}},
        {96 + 17 * 1, 20, 7, {7}, {true, true, true, true}},
        {96 + 16, 20, 7, {}, {false, false, false, false}},
        {96 + 17 * 5, 1, 0, {0}, {false, false, false, false}},
    };
    // Seven pixels a digit makes at most 14 for these page counts, so the buttons keep their width
    // of 15.
    const auto digits = [](int number) { return 7 * int(std::to_string(number).size()); };
    for (const BarCase& c : cases) {
        const PagingArea area{c.width, 300, 6};
        const PageBar bar = LayoutPageBar(c.pages, c.current, area, 30, digits);
        std::vector<int> shown;
        for (const PageButton& button : bar.buttons)
            shown.push_back(button.page);
        EXPECT_EQ(shown, c.shown) << c.width << " " << c.pages << " " << c.current;
        for (int a = 0; a < 4; ++a)
            EXPECT_EQ(bar.arrows[a].visible, c.arrows[a]) << c.width << " " << c.current << " arrow " << a;
    }
}

TEST(NavListPaging, PageBarGeometryIsCentredInTheMargin) {
    const PagingArea area{96 + 17 * 5, 300, 6};
    const PageBar bar = LayoutPageBar(20, 10, area, 30, [](int) { return 8; });
    ASSERT_EQ(bar.buttons.size(), 5u);
    // (181 - 85) / 2 = 48. The row counts the gap of 2 after its last button too, which is why the
    // right-hand arrows are measured from right + 2.
    const int x0 = (area.clientWidth - 5 * 17) / 2;
    EXPECT_EQ(bar.buttons[0].rect.left, x0);
    EXPECT_EQ(bar.buttons[0].rect.top, 270 + (30 - 15) / 2);
    EXPECT_EQ(bar.buttons[1].rect.left, x0 + 17);
    EXPECT_EQ(bar.arrows[kArrowBegin].rect.left, x0 - 33);
    EXPECT_EQ(bar.arrows[kArrowPageUp].rect.left, x0 - 18);
    EXPECT_EQ(bar.arrows[kArrowPageDown].rect.left, bar.buttons[4].rect.right + 2 + 5);
    EXPECT_EQ(bar.arrows[kArrowEnd].rect.left, bar.buttons[4].rect.right + 2 + 20);
    EXPECT_EQ(bar.arrows[kArrowEnd].rect.top, 270 + (30 - 13) / 2);
    // Numbers wider than a button widen every button and show fewer.
    const PageBar wide = LayoutPageBar(200, 150, area, 30, [](int) { return 24; });
    // Each button now takes 24 + 2 pixels, and the 85 beside the fixed 96 hold three of them, so
    // page 150 stands between 149 and 151.
    EXPECT_EQ(wide.buttonWidth, 24);
    ASSERT_EQ(wide.buttons.size(), 3u);
    EXPECT_EQ(wide.buttons[0].page, 149);
}

TEST(NavListTabs, TabsSitAtTheirNamesWidthsWhenTheyFitAndShareTheExcessWhenNot) {
    // Room enough: 6, then name + 11 and 3 between.
    const std::vector<RECT> natural = LayoutTabStrip({60, 40, 30, 20}, 300);
    ASSERT_EQ(natural.size(), 4u);
    const RECT expected[] = {{6, 6, 77, 27}, {80, 6, 131, 27}, {134, 6, 175, 27}, {178, 6, 209, 27}};
    // RECT has no comparison of its own, so both sides are wrapped in CRect.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(CRect(natural[i]), CRect(expected[i])) << i;
    // The same names at widths the strip does not fit: the last tab ends at the width lines may use, every
    // tab narrower by the same share (within one pixel), none narrower than its padding.
    for (int client : {200, 180, 120, 60}) {
        const std::vector<RECT> fitted = LayoutTabStrip({60, 40, 30, 20}, client);
        // At 60 the paddings and gaps alone end at 6 + 44 + 9 = 59, past the 54 that lines may
        // use; the strip stops shrinking there and runs over.
        EXPECT_EQ(fitted.back().right, std::max(client - kRightInset, 6 + 4 * kTabPadding + 3 * kTabGap))
            << client;
        int least = 1 << 30, most = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int lost = (natural[i].right - natural[i].left) - (fitted[i].right - fitted[i].left);
            // A tab already down to its padding could not give its full share, so only wider tabs
            // are compared.
            if (fitted[i].right - fitted[i].left > kTabPadding) {
                least = std::min(least, lost);
                most = std::max(most, lost);
            }
            EXPECT_GE(fitted[i].right - fitted[i].left, kTabPadding) << client;
            if (i) {
                EXPECT_EQ(fitted[i].left, fitted[i - 1].right + kTabGap);
            }
        }
        // At 60 all four tabs are down to their padding: no loss was recorded, and least still has
        // its starting value.
        if (client >= 120) {
            EXPECT_LE(most - least, 1) << client;
        }
    }
}

}  // namespace
}  // namespace navlist
