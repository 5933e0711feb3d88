// The "Refining..." strip: its place under the edit view, and the wait that ends when the load is done.
#include <gtest/gtest.h>

#include "import/editor/RefiningWnd.h"

TEST(EditRefiningStrip, SitsCentredNearTheViewsBottom) {
    struct Case {
        RECT view;
        RECT strip;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, {336, 548, 464, 574}},
        {{100, 50, 357, 451}, {164, 399, 292, 425}},  // odd width: the half rounds down
        {{10, 10, 110, 80}, {-4, 28, 124, 54}},       // a view narrower than the strip
    };
    for (const Case& c : cases) {
        const RECT strip = CRefiningWnd::PlaceUnder(c.view);
        EXPECT_EQ(strip.left, c.strip.left);
        EXPECT_EQ(strip.top, c.strip.top);
        EXPECT_EQ(strip.right, c.strip.right);
        EXPECT_EQ(strip.bottom, c.strip.bottom);
    }
}

TEST(EditRefiningStrip, TheWaitEndsOnceTheLoadIsDone) {
    int polls = 0;
    ShowRefiningWindow(nullptr, [&polls] { return ++polls >= 3; });
    EXPECT_EQ(polls, 3);
}
