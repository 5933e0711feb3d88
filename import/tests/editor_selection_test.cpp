// Geometry of the editor's selection rectangle: print-size ratios on a 3000 x 2000 photo shown 600 x 400,
// moves that stop at the picture's edge, rectangles drawn from an anchor, the anchor of a corner drag, the
// crop rectangle in the picture's pixels, and the handles shown.
#include <gtest/gtest.h>

#include "import/editor/SelectionRect.h"

namespace {

using namespace selection;

// The photo 3000 x 2000 shown 600 x 400 at (8, 10).
const CRect kVisible(8, 10, 608, 410);

TEST(EditSelection, PrintSizeOfAnotherRatioTakesTheLargestRectangleOfThatRatio) {
    // 5 x 7 on a landscape photo: 7 : 5 from the whole picture; the same-area width 579 would be 413 high,
    // so the rectangle is 560 x 400, centred across.
    const auto fitted = FitToRatio(kVisible, kVisible, {7, 5});
    ASSERT_TRUE(fitted);
    EXPECT_EQ(*fitted, CRect(28, 10, 588, 410));
}

TEST(EditSelection, PrintSizeOfThePhotosRatioKeepsTheMiddleHalf) {
    const CRect middle = MiddleHalf(kVisible);
    EXPECT_EQ(middle, CRect(158, 110, 458, 310));
    const auto fitted = FitToRatio(middle, kVisible, {6, 4});
    ASSERT_TRUE(fitted);
    EXPECT_EQ(*fitted, middle);
    // Square from the middle half: the same area, centred where it was.
    const auto square = FitToRatio(middle, kVisible, {1, 1});
    ASSERT_TRUE(square);
    EXPECT_EQ(*square, CRect(186, 88, 430, 332));
    EXPECT_FALSE(FitToRatio(CRect(), kVisible, {1, 1})) << "nothing to fit: the rectangle stays";
}

TEST(EditSelection, MovesStopAtTheEdgeWithTheSizeUnchanged) {
    struct Case {
        CRect moved;
        CRect expected;
    } cases[] = {
        {CRect(550, 300, 650, 380), CRect(508, 300, 608, 380)},
        {CRect(-20, -30, 80, 50), CRect(8, 10, 108, 90)},
        {CRect(100, 350, 200, 450), CRect(100, 310, 200, 410)},
        {CRect(100, 100, 200, 200), CRect(100, 100, 200, 200)},
    };
    for (const Case& c : cases) {
        const auto inside = FitRectInside(c.moved, kVisible);
        ASSERT_TRUE(inside);
        EXPECT_EQ(*inside, c.expected);
    }
    EXPECT_FALSE(FitRectInside(CRect(0, 0, 601, 10), kVisible)) << "wider than the picture";
}

TEST(EditSelection, RectanglesDrawnFromTheAnchor) {
    // Free: the band between anchor and pointer, clipped to the picture.
    EXPECT_EQ(FromAnchor({300, 200}, {100, 500}, kVisible, kFree, {}), CRect(100, 200, 300, 410));
    // Ratio 3 : 2: the band 200 x 210 is cut to 200 x 133 and laid from the anchor toward the pointer.
    EXPECT_EQ(FromAnchor({300, 200}, {100, 500}, kVisible, kRatio, {3, 2}), CRect(100, 200, 300, 333));
    EXPECT_EQ(FromAnchor({300, 200}, {500, 100}, kVisible, kRatio, {3, 2}), CRect(300, 100, 450, 200));
}

TEST(EditSelection, CornerDragsAnchorAtTheOppositeCorner) {
    const CRect r(10, 20, 110, 220);
    const struct {
        int handle;
        CPoint anchor;
    } cases[] = {{0, {110, 220}}, {4, {110, 220}}, {1, {10, 220}}, {5, {10, 220}},
                 {2, {10, 20}},   {6, {10, 20}},   {3, {110, 20}}, {7, {110, 20}}};
    for (const auto& c : cases) {
        const CPoint anchor = OppositeCorner(r, c.handle);
        EXPECT_EQ(anchor.x, c.anchor.x) << c.handle;
        EXPECT_EQ(anchor.y, c.anchor.y) << c.handle;
    }
}

TEST(EditSelection, CropRectangleInThePicturesPixels) {
    // 100 x 80 at offset (50, 40) on a 3000-wide photo shown 600 wide: 500 x 400 from (250, 200).
    EXPECT_EQ(ToPicturePixels(CRect(58, 50, 158, 130), kVisible, 600, 3000, 2000), CRect(250, 200, 750, 600));
    // Right and bottom stay inside the picture.
    EXPECT_EQ(ToPicturePixels(CRect(508, 310, 609, 411), kVisible, 600, 3000, 2000),
              CRect(2500, 1500, 3000, 2000));
    EXPECT_EQ(ToPicturePixels(CRect(58, 50, 158, 130), kVisible, 0, 3000, 2000), CRect());
}

struct NoView : ISelectionView {
    void UpdateSelection(const CRect& r, bool) override { last = r; }
    CRect last;
};

TEST(EditSelection, RatioModeShowsOnlyTheCorners) {
    NoView view;
    CSelectionTracker tracker(view);
    tracker.rect = CRect(0, 0, 300, 200);
    EXPECT_EQ(tracker.GetVisibleHandles(), 0xFFu);
    tracker.mode = kRatio;
    EXPECT_EQ(tracker.GetVisibleHandles(), 0x0Fu);
    // The drag feedback re-shades around the normalised rectangle instead of drawing a band.
    const RECT reversed{300, 200, 10, 20};
    tracker.DrawTrackingOutline(&reversed, nullptr, nullptr, nullptr);
    EXPECT_EQ(view.last, CRect(10, 20, 300, 200));
}

}  // namespace
