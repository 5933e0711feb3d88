// Skin images stretched at split positions (pixel-exact), drawn stretched onto windows, gradients and shadows
// on a memory DC (including the degenerate sizes), and the window-geometry helpers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Headless.h"
#include "shell/skin/SkinGdi.h"
#include "shell/skin/SkinImageStretch.h"
#include "skin_test_util.h"

namespace {

using skintest::PixelOf;
using skintest::PositionColour;
using skintest::PositionImage;
namespace headless = platform::ui::headless;

// The source column (or row) that each target column (or row) shows.
std::vector<int> SourceLines(CImgBlock* block, bool horizontal) {
    std::vector<int> lines;
    // Reads only the first row or column. The test image stores x in red and y in green, so a
    // pixel from source column 5 gives c >> 16 = 5.
    const int length = horizontal ? block->width : block->height;
    for (int i = 0; i < length; ++i) {
        const uint32_t c = horizontal ? PixelOf(block, i, 0) : PixelOf(block, 0, i);
        lines.push_back(horizontal ? int(c >> 16) : int((c >> 8) & 0xFF));
    }
    return lines;
}

// One stretch of an 8 x 8 image. The vector lists, for each target line, the source line it must
// show, so it has newLength entries; a split of -1 means none was given.
struct StretchCase {
    const char* name;
    int bits;
    bool horizontal;
    int newLength;
    int split;
    std::vector<int> lines;
};

TEST(SkinImageStretchTest, RepeatsOneLineAtTheSplitOrCutsTheMiddle) {
    // Going from 8 to 12 leaves 4 extra lines, so split column 3 shows 1 + 4 = 5 times. Without a
    // usable split the middle, 8 / 2 = 4, is repeated. When shrinking, up to three last lines are
    // kept first and the remaining room is filled from the start: 5 gives 0, 1 and then 5, 6, 7,
    // while 2 leaves just 6, 7.
    const std::vector<StretchCase> cases = {
        {"same length is unchanged", 24, true, 8, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"longer repeats the split column", 32, true, 12, 3, {0, 1, 2, 3, 3, 3, 3, 3, 4, 5, 6, 7}},
        {"no split means the middle", 24, true, 10, -1, {0, 1, 2, 3, 4, 4, 4, 5, 6, 7}},
        {"split past the end means the middle", 24, true, 10, 8, {0, 1, 2, 3, 4, 4, 4, 5, 6, 7}},
        {"shorter cuts at a split kept 3 from the end", 32, true, 5, 3, {0, 1, 5, 6, 7}},
        {"length 2 keeps the last pixels", 24, true, 2, 3, {6, 7}},
        {"length 1 keeps the last pixel", 24, true, 1, 0, {7}},
        {"rows stretch the same way", 32, false, 11, 2, {0, 1, 2, 2, 2, 2, 3, 4, 5, 6, 7}},
        {"rows cut the same way", 24, false, 4, 5, {0, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = PositionImage(c.bits, 8, 8);
        auto result = StretchSkinImage(image.get(), c.horizontal, c.newLength, c.split);
        // A null result must end the test here, as the checks below dereference it.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->bitsPerPixel, c.bits);
        EXPECT_EQ(c.horizontal ? result->height : result->width, 8);  // the other side is kept
        EXPECT_EQ(SourceLines(result.get(), c.horizontal), c.lines);
        // Every line is a whole copy: the last pixel across the axis is from the same source line.
        const int last = c.newLength - 1;
        const uint32_t end = c.horizontal ? PixelOf(result.get(), last, 7) : PixelOf(result.get(), 7, last);
        EXPECT_EQ(end, c.horizontal ? PositionColour(c.lines.back(), 7) : PositionColour(7, c.lines.back()));
    }
}

TEST(SkinImageStretchTest, ColumnAndRowRepeatClampToTheImage) {
    auto image = PositionImage(24, 5, 4);
    // Column 9 does not exist in an image 5 wide, so the last one, column 4, is repeated 3 times.
    auto column = StretchImageColumn(image.get(), 9, 3);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->width, 3);
    EXPECT_EQ(column->height, 4);
    EXPECT_EQ(PixelOf(column.get(), 2, 3), PositionColour(4, 3));
    auto row = StretchImageRow(image.get(), 1, 6);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->width, 5);
    EXPECT_EQ(row->height, 6);
    // Row 1 exists and is used as it is, so any y of the result shows source row 1.
    EXPECT_EQ(PixelOf(row.get(), 3, 5), PositionColour(3, 1));
    // A target length of 0 or a missing image gives null instead of an empty image.
    EXPECT_EQ(StretchImageColumn(image.get(), 0, 0), nullptr);
    EXPECT_EQ(StretchSkinImage(image.get(), true, 0, 1), nullptr);
    EXPECT_EQ(StretchSkinImage(nullptr, true, 4, 1), nullptr);
}

class SkinDrawStretchedTest : public displaytest::ScreenTest {};

// One drawing of a 6 x 6 image along one axis. split2 is -1 when a single split takes the extra
// length.
struct DrawCase {
    const char* name;
    bool horizontal;
    int target;
    int split1;
    int split2;
    std::vector<int> lines;
};

TEST_F(SkinDrawStretchedTest, GapsTakeTheExtraLength) {
    const std::vector<DrawCase> cases = {
        {"own size draws the image unchanged", true, 6, 2, 4, {0, 1, 2, 3, 4, 5}},
        {"one split takes the whole extra", true, 10, 2, -1, {0, 1, 2, 2, 2, 2, 2, 3, 4, 5}},
        {"two splits share it half and half", true, 11, 1, 4, {0, 1, 1, 1, 2, 3, 4, 4, 4, 4, 5}},
        {"vertical with one split", false, 9, 3, -1, {0, 1, 2, 3, 3, 3, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own white window, which the check past the target relies on.
        HWND window = MakeWindow(10, 10, 40, 40);
        auto image = PositionImage(32, 6, 6);
        CWindowCanvas canvas(window, nullptr);
        const int width = c.horizontal ? c.target : 6;
        const int height = c.horizontal ? 6 : c.target;
        DrawSkinImageStretched(&canvas, image.get(), 3, 2, width, height, c.horizontal, c.split1, c.split2);
        // The canvas is still alive here, so the drawing must have reached the window without
        // waiting for its destructor.
        const auto pixels = headless::CaptureWindow(window);
        for (int i = 0; i < c.target; ++i) {
            SCOPED_TRACE(i);
            const int line = c.lines[size_t(i)];
            if (c.horizontal) {
                // The image is drawn at (3, 2) and is 6 across the axis, so offsets 2 and 7 are
                // its first and last rows. Checking both shows that the other axis is not scaled.
                EXPECT_EQ(pixels.At(3 + i, 2), PositionColour(line, 0));
                EXPECT_EQ(pixels.At(3 + i, 7), PositionColour(line, 5));
            } else {
                EXPECT_EQ(pixels.At(3, 2 + i), PositionColour(0, line));
                EXPECT_EQ(pixels.At(8, 2 + i), PositionColour(5, line));
            }
        }
        // Nothing is drawn past the target.
        EXPECT_EQ(c.horizontal ? pixels.At(3 + c.target, 2) : pixels.At(3, 2 + c.target), 0xFFFFFFu);
    }
}

constexpr uint32_t kBackground = displaytest::kWhite;

class SkinGradientTest : public displaytest::ScreenTest {};
class SkinShadowTest : public displaytest::ScreenTest {};

TEST_F(SkinGradientTest, RowsRunFromTopToBottomColour) {
    const auto pixels = skintest::DrawOnWindow(MakeWindow(0, 0, 8, 8), [](HDC dc) {
        // The rectangle covers x 1 to 4 and y 1 to 3. The colour moves in height - 1 = 2 steps, so
        // the middle row is the mean of both ends: (100, 50, 150), or 0x643296. The bottom row
        // reaches the end colour exactly.
        DrawVertGradient(RGB(0, 100, 200), RGB(200, 0, 100), dc, 1, 1, 4, 3);
    });
    EXPECT_EQ(pixels.At(1, 1), 0x0064C8u);  // top colour
    EXPECT_EQ(pixels.At(4, 2), 0x643296u);  // half way
    EXPECT_EQ(pixels.At(2, 3), 0xC80064u);  // bottom colour
    EXPECT_EQ(pixels.At(5, 2), kBackground);
    EXPECT_EQ(pixels.At(1, 4), kBackground);
}

TEST_F(SkinGradientTest, SingleRowTakesTheTopColourAndNoRowsDrawNothing) {
    const auto pixels = skintest::DrawOnWindow(MakeWindow(0, 0, 8, 8), [](HDC dc) {
        // A height of 1 leaves height - 1 = 0 steps to divide by, so the single row must take the
        // top colour.
        DrawVertGradient(RGB(10, 20, 30), RGB(200, 0, 100), dc, 0, 2, 5, 1);
        DrawVertGradient(RGB(10, 20, 30), RGB(200, 0, 100), dc, 0, 5, 5, 0);
        DrawVertGradient(RGB(10, 20, 30), RGB(200, 0, 100), dc, 0, 5, 5, -3);
    });
    EXPECT_EQ(pixels.At(0, 2), 0x0A141Eu);
    EXPECT_EQ(pixels.At(4, 2), 0x0A141Eu);
    // Rows 3 and 4 would show a negative height drawn upwards, and rows from 5 on one drawn
    // downwards.
    for (int y = 3; y < 8; ++y)
        EXPECT_EQ(pixels.At(0, y), kBackground);
}

TEST_F(SkinShadowTest, StepsRunFromInnerToOuterBelowAndRight) {
    const RECT rect{2, 2, 12, 12};
    const auto pixels = skintest::DrawOnWindow(MakeWindow(0, 0, 24, 24), [&](HDC dc) {
        // Depth 2 gives three steps, 0 to 2, with the grey at 200 * step / 2: 0, 100 (0x64) and
        // 200 (0xC8). The right and bottom of a RECT are exclusive, so step 0 is at 12 and the
        // first untouched line is 12 + 3 = 15.
        DrawGradientShadow(&rect, dc, 2, RGB(0, 0, 0), RGB(200, 200, 200), FALSE);
    });
    EXPECT_EQ(pixels.At(8, 12), 0x000000u);  // step 0 next to the bottom edge
    EXPECT_EQ(pixels.At(8, 13), 0x646464u);
    EXPECT_EQ(pixels.At(8, 14), 0xC8C8C8u);  // the outer colour at full depth
    EXPECT_EQ(pixels.At(12, 8), 0x000000u);  // step 0 right of the right edge
    EXPECT_EQ(pixels.At(14, 8), 0xC8C8C8u);
    EXPECT_EQ(pixels.At(8, 8), kBackground);  // the rectangle itself is left alone
    EXPECT_EQ(pixels.At(8, 15), kBackground);
}

TEST_F(SkinShadowTest, DepthZeroDrawsNothing) {
    const RECT rect{2, 2, 12, 12};
    const auto pixels = skintest::DrawOnWindow(MakeWindow(0, 0, 24, 24), [&](HDC dc) {
        // Depth 0 must not draw even step 0 and must not divide by the depth, whichever value the
        // last flag has.
        DrawGradientShadow(&rect, dc, 0, RGB(0, 0, 0), RGB(200, 200, 200), TRUE);
        DrawGradientShadow(&rect, dc, 0, RGB(0, 0, 0), RGB(200, 200, 200), FALSE);
    });
    // ASSERT ends the scan at the first wrong pixel instead of reporting up to 576 of them.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(pixels.At(x, y), kBackground) << x << "," << y;
}

class SkinGeometryTest : public displaytest::ScreenTest {};

TEST_F(SkinGeometryTest, RectAndPointInParentClientCoordinates) {
    HWND parent = MakeWindow(100, 50, 200, 150);
    HWND child = skintest::MakeChildWindow(parent, 5, 7, 10, 12);
    RECT rect{};
    // The parent's position on the screen, (100, 50), must not appear in the result; right and
    // bottom are 5 + 10 and 7 + 12.
    GetRectInParent(child, &rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 7);
    EXPECT_EQ(rect.right, 15);
    EXPECT_EQ(rect.bottom, 19);
    POINT point{2, 3};
    ClientToParentClient(&point, child);
    // The child's offset is added: 2 + 5 and 3 + 7.
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, 10);

    // With a destroyed window both helpers must leave the caller's values as they were.
    DestroyWindow(child);
    RECT untouched{1, 2, 3, 4};
    GetRectInParent(child, &untouched);
    EXPECT_EQ(untouched.right, 3);
    POINT same{2, 3};
    ClientToParentClient(&same, child);
    EXPECT_EQ(same.x, 2);
}

TEST_F(SkinGeometryTest, RoundedRegionRoundsAllOrOnlyTopCorners) {
    HWND window = MakeWindow(10, 10, 100, 80);
    // GetWindowRgn copies into an existing region, so an empty one is made first. The copy belongs
    // to the test, which deletes it at the end.
    HRGN region = CreateRectRgn(0, 0, 0, 0);

    SetRoundedRegion(20, 100, window, 80, TRUE);
    ASSERT_NE(GetWindowRgn(window, region), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 0, 79));
    EXPECT_TRUE(PtInRegion(region, 50, 40));
    // The left edge is straight between the corners; only the corners are cut.
    EXPECT_TRUE(PtInRegion(region, 0, 40));

    // The second call replaces the region the window already has.
    SetRoundedRegion(20, 100, window, 80, FALSE);
    ASSERT_NE(GetWindowRgn(window, region), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 99, 0));
    EXPECT_TRUE(PtInRegion(region, 0, 79));  // square bottom corners
    EXPECT_TRUE(PtInRegion(region, 99, 79));
    EXPECT_TRUE(PtInRegion(region, 50, 35));
    DeleteObject(region);
}

}  // namespace
