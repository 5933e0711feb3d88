/*
 * Checks the set operations on regions, and the rounded and elliptic shapes, mostly by asking
 * which points they contain.
 */
#include <gtest/gtest.h>

#include "platform/ui/detail/Region.h"

using platform::ui::Region;

TEST(Region, CombinesRectanglesIntoDisjointBands) {
    const Region a = Region::FromRect(0, 0, 10, 10);
    const Region b = Region::FromRect(5, 5, 15, 15);
    // The three bands are y 0 to 5 with x 0 to 10, y 5 to 10 with x 0 to 15, and y 10 to 15 with x
    // 5 to 15.
    EXPECT_EQ(a.Union(b).Rects().size(), 3u);
    const RECT i = a.Intersect(b).Bounds();
    EXPECT_EQ(i.left, 5);
    EXPECT_EQ(i.bottom, 10);
    const Region d = a.Subtract(b);
    EXPECT_TRUE(d.Contains(4, 9));
    EXPECT_FALSE(d.Contains(5, 5));
    EXPECT_TRUE(a.Xor(b).Contains(12, 12));
    EXPECT_FALSE(a.Xor(b).Contains(7, 7));
    EXPECT_TRUE(a.Subtract(a).IsEmpty());
    EXPECT_EQ(a.Union(b).Subtract(b), d);
}

TEST(Region, RoundedShapesKeepCornersOut) {
    const Region r = platform::ui::RoundRectRegion(0, 0, 100, 50, 20, 20);
    EXPECT_FALSE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(50, 0));
    EXPECT_TRUE(r.Contains(0, 25));
    EXPECT_FALSE(r.Contains(99, 49));
    const Region e = platform::ui::EllipseRegion(0, 0, 10, 10);
    EXPECT_TRUE(e.Contains(5, 5));
    EXPECT_FALSE(e.Contains(0, 0));
}
