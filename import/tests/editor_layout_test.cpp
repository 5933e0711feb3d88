// The image edit view's geometry: the fitted picture and its place on the client area, the part of a
// zoomed copy drawn for a centre, panning to the edges, and the fit percentage of the zoom slider.
#include <gtest/gtest.h>

#include "import/editor/ImageEditViewLayout.h"
#include "platform/ui/AfxTypes.h"

namespace {

using namespace edit_layout;

struct FitCase {
    int clientWidth, clientHeight, imageWidth, imageHeight;
    CRect expected;
};

TEST(EditViewLayout, FitPlacesThePictureInsideTheMargins) {
    const FitCase cases[] = {
        // Available 500 x 404: the box is 500 x 400, two rows below the top margin.
        {520, 420, 1000, 800, CRect(8, 10, 508, 410)},
        // A picture smaller than the area keeps its size and is centred.
        {520, 420, 200, 100, CRect(158, 160, 358, 260)},
        // A tall picture is fitted to the height and centred across.
        {520, 420, 400, 808, CRect(158, 8, 358, 412)},
    };
    for (const FitCase& c : cases) {
        const Size fitted = FittedSize(c.clientWidth, c.clientHeight, c.imageWidth, c.imageHeight);
        const Placement p = FitPlacement(c.clientWidth, c.clientHeight, fitted);
        EXPECT_EQ(CRect(p.imageRect), c.expected) << c.imageWidth << "x" << c.imageHeight;
        EXPECT_EQ(CRect(p.sourceRect), CRect(0, 0, fitted.width, fitted.height));
    }
    EXPECT_EQ(AvailableSize(520, 420), (Size{500, 404}));
}

TEST(EditViewLayout, ZoomShowsThePartAroundTheCentreAndStopsAtTheEdges) {
    const CRect client(0, 0, 520, 420);
    struct Case {
        Centre centre;
        CRect source;
    } cases[] = {
        {{0.5, 0.5}, CRect(750, 296, 1250, 704)},
        {{0.0, 0.0}, CRect(0, 0, 500, 408)},
        {{1.0, 1.0}, CRect(1500, 592, 2000, 1000)},
    };
    for (const Case& c : cases) {
        const Placement p = ZoomPlacement(client, {2000, 1000}, c.centre);
        // A copy larger than the area runs from the top-left margins to the right margin and the last one.
        EXPECT_EQ(CRect(p.imageRect), CRect(8, 8, 508, 416));
        EXPECT_EQ(CRect(p.sourceRect), c.source) << c.centre.x;
    }
    // A copy narrower than the area is centred across and drawn whole that way.
    const Placement narrow = ZoomPlacement(client, {300, 1000}, {0.5, 0.5});
    EXPECT_EQ(CRect(narrow.imageRect), CRect(108, 8, 408, 416));
    EXPECT_EQ(narrow.sourceRect.left, 0);
    EXPECT_EQ(narrow.sourceRect.right, 300);
}

TEST(EditViewLayout, CentreOfTheDrawnPartRoundTripsThroughThePlacement) {
    const Placement p = ZoomPlacement(CRect(0, 0, 520, 420), {2000, 1000}, {0.3, 0.6});
    const Centre centre = CentreOf(p.sourceRect, {2000, 1000});
    EXPECT_NEAR(centre.x, 0.3, 0.001);
    EXPECT_NEAR(centre.y, 0.6, 0.001);
    const Centre none = CentreOf(p.sourceRect, {0, 0});
    EXPECT_EQ(none.x, 0.5);
    EXPECT_EQ(none.y, 0.5);
}

TEST(EditViewLayout, PanningStopsAtTheCopysEdgesWithTheSizeKept) {
    const RECT start{750, 296, 1250, 704};
    // Far right and down: the right edge at the copy's width.
    EXPECT_EQ(CRect(PannedSource(start, -5000, -5000, {2000, 1000})), CRect(1500, 592, 2000, 1000));
    // Far left and up.
    EXPECT_EQ(CRect(PannedSource(start, 5000, 5000, {2000, 1000})), CRect(0, 0, 500, 408));
    // A small drag moves the other way from the pointer.
    EXPECT_EQ(CRect(PannedSource(start, 10, -20, {2000, 1000})), CRect(740, 316, 1240, 724));
}

TEST(EditViewLayout, FitPercentAndPannable) {
    EXPECT_EQ(FitPercent(520, 420, 1000, 800), 50);
    EXPECT_EQ(FitPercent(520, 420, 200, 100), 100);
    // A tall picture: on its height (404 of 1010 is 40 %; on the width 201 of 503 would give 39).
    EXPECT_EQ(FitPercent(520, 420, 503, 1010), 40);
    EXPECT_FALSE(IsPannable(520, 420, 1000, 800, 0.5));
    EXPECT_TRUE(IsPannable(520, 420, 1000, 800, 0.51));
    EXPECT_TRUE(IsPannable(520, 420, 400, 405, 1.0));
}

}  // namespace
