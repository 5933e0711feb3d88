// The numbers behind the editor's tool panels: brightness presets, print sizes, the resize list and
// percentages, and how the number edit reads its text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "import/editor/ToolPanelTables.h"

namespace {

// Each preset gives one offset per column. Presets 0 and 1 are flat, 2 and 3 follow half a cosine,
// 4 and 5 half a sine, and the odd preset of each pair negates the even one. Columns 0, 4 and 8
// are enough to tell the six shapes apart.
TEST(EditorPanelTables, PresetsBendTheCurveByTheirShape) {
    struct Case {
        int preset;
        const char* text;
        double column0, column4, column8;
    };
    // The expected values use the same short 3.14159 as the offsets, since EXPECT_DOUBLE_EQ allows
    // only 4 ULPs. With a fuller pi, s8 would no longer be about 1.3e-6 and presets 4 and 5 would
    // fail at column 8.
    const double c4 = 0.5 * std::cos(4 * 3.14159 / 8), s4 = 0.5 * std::sin(4 * 3.14159 / 8);
    const double c8 = 0.5 * std::cos(3.14159), s8 = 0.5 * std::sin(3.14159);
    const Case cases[] = {
        {0, "+ + +", 0.5, 0.5, 0.5}, {1, "-  -  -", -0.5, -0.5, -0.5}, {2, "+ -", 0.5, c4, c8},
        {3, "- +", -0.5, -c4, -c8},  {4, "+ - +", 0, -s4, -s8},        {5, "- + -", 0, s4, s8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(PresetTexts()[size_t(c.preset)], c.text);
        EXPECT_DOUBLE_EQ(PresetOffset(c.preset, 0), c.column0);
        EXPECT_DOUBLE_EQ(PresetOffset(c.preset, 4), c.column4);
        EXPECT_DOUBLE_EQ(PresetOffset(c.preset, 8), c.column8);
    }
    // "+ -" raises the dark end and lowers the bright end: almost -0.5 at column 8.
    EXPECT_NEAR(PresetOffset(2, 8), -0.5, 1e-5);
}

TEST(EditorPanelTables, ThreePlusPresetsOnAColumnAtZeroGiveOneAndAHalf) {
    int position = 0;
    double value = 0;
    for (int press = 0; press < 3; ++press) {
        // The returned position goes into the next press, so the steps add up: 0, -5, -10, -15. An
        // offset of 0.5 is five slider units downwards because the slider counts negated tenths.
        const PresetStep step = ApplyPresetStep(position, PresetOffset(0, 3));
        position = step.sliderPosition;
        value = step.curveValue;
    }
    EXPECT_EQ(position, -15);
    EXPECT_DOUBLE_EQ(value, 1.5);
}

TEST(EditorPanelTables, APresetNeverPushesAPointBeyondTen) {
    // 9.8 + 0.5 would be 10.3; both the position and the value stop at the limit, so slider and
    // curve stay in step.
    const PresetStep up = ApplyPresetStep(-98, 0.5);
    EXPECT_EQ(up.sliderPosition, -100);
    EXPECT_DOUBLE_EQ(up.curveValue, 10);
    // Already at the lower end, a further minus preset changes nothing.
    const PresetStep down = ApplyPresetStep(100, -0.5);
    EXPECT_EQ(down.sliderPosition, 100);
    EXPECT_DOUBLE_EQ(down.curveValue, -10);
}

TEST(EditorPanelTables, CurveSliderPositionsBecomeNegatedTenths) {
    EXPECT_DOUBLE_EQ(CurveValueFromSlider(-100), 10);
    EXPECT_DOUBLE_EQ(CurveValueFromSlider(-37), 3.7);
    EXPECT_DOUBLE_EQ(CurveValueFromSlider(0), 0);
    EXPECT_DOUBLE_EQ(CurveValueFromSlider(55), -5.5);
    // A position outside -100..100 is held to the nearer end before it becomes a curve value.
    EXPECT_DOUBLE_EQ(CurveValueFromSlider(400), -10);
}

TEST(EditorPanelTables, PrintSizesFollowThePhotosOrientation) {
    struct Case {
        int entry;
        int width, height;
        std::optional<SelectionRequest> expected;
    };
    // Entry 0 asks for no ratio and entry 1 takes the photo's own pixel size as the ratio. The
    // other ratios are whole numbers, so 2.5 x 3.5 becomes 5:7, turned to 7:5 for a landscape
    // photo. A square photo counts as landscape (6:4), and an index outside 0..15 gives no
    // request.
    const Case cases[] = {
        {0, 3000, 2000, SelectionRequest{0, 0, 0}},
        {1, 3000, 2000, SelectionRequest{1, 3000, 2000}},
        {1, 1200, 1600, SelectionRequest{1, 1200, 1600}},
        {2, 3000, 2000, SelectionRequest{1, 7, 5}},
        {2, 2000, 3000, SelectionRequest{1, 5, 7}},
        {3, 3000, 2000, SelectionRequest{1, 10, 7}},
        {4, 3000, 2000, SelectionRequest{1, 6, 4}},
        {4, 2000, 3000, SelectionRequest{1, 4, 6}},
        {4, 2000, 2000, SelectionRequest{1, 6, 4}},
        {5, 2000, 3000, SelectionRequest{1, 5, 7}},
        {6, 3000, 2000, SelectionRequest{1, 8, 6}},
        {7, 2000, 3000, SelectionRequest{1, 8, 10}},
        {8, 3000, 2000, SelectionRequest{1, 12, 8}},
        {9, 2000, 3000, SelectionRequest{1, 10, 12}},
        {10, 3000, 2000, SelectionRequest{1, 15, 10}},
        {11, 2000, 3000, SelectionRequest{1, 11, 14}},
        {12, 3000, 2000, SelectionRequest{1, 18, 12}},
        {13, 2000, 3000, SelectionRequest{1, 16, 20}},
        {14, 3000, 2000, SelectionRequest{1, 30, 20}},
        {15, 3000, 2000, SelectionRequest{1, 1, 1}},
        {15, 2000, 3000, SelectionRequest{1, 1, 1}},
        {16, 3000, 2000, std::nullopt},
        {-1, 3000, 2000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " on " << c.width << "x" << c.height);
        const auto got = PrintSizeSelection(c.entry, c.width, c.height);
        // Stops the test on a mismatch, so that the comparison below never dereferences an empty
        // expected value.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
}

TEST(EditorPanelTables, PrintSizeTextsCarryTheInchMark) {
    EXPECT_STREQ(PrintSizeTexts()[0], "Manual");
    EXPECT_STREQ(PrintSizeTexts()[2], "2.5 X 3.5\" (Wallet)");
    EXPECT_STREQ(PrintSizeTexts()[4], "4 X 6\" (4R)");
    EXPECT_STREQ(PrintSizeTexts()[14], "20 X 30\" (Large Poster)");
    EXPECT_STREQ(PrintSizeTexts()[15], "Square");
}

TEST(EditorPanelTables, TheResizeListRunsByTheLongerSide) {
    const char* landscape[] = {"200 x 150 Pixels",  "320 x 240 Pixels",  "480 x 360 Pixels",
                               "640 x 480 Pixels",  "800 x 600 Pixels",  "1024 x 768 Pixels",
                               "1280 x 960 Pixels", "1600 x 1200 Pixels"};
    const char* portrait[] = {"150 x 200 Pixels",  "240 x 320 Pixels",  "360 x 480 Pixels",
                              "480 x 640 Pixels",  "600 x 800 Pixels",  "768 x 1024 Pixels",
                              "960 x 1280 Pixels", "1200 x 1600 Pixels"};
    // Both arrays hold eight texts; they must grow together with kResizeListCount, or the loop
    // reads past their end.
    for (int i = 0; i < kResizeListCount; ++i) {
        EXPECT_EQ(ResizeListText(i, 4000, 3000), landscape[i]);
        EXPECT_EQ(ResizeListText(i, 3000, 4000), portrait[i]);
    }
    // Truncated, not rounded: 200 / 3001 x 2001 = 133.36.
    EXPECT_EQ(ResizeListEntry(0, 3001, 2001), (PixelSize{200, 133}));
    // With equal sides both get the full list size, even when that enlarges the photo.
    EXPECT_EQ(ResizeListEntry(7, 1000, 1000), (PixelSize{1600, 1600}));
}

TEST(EditorPanelTables, TheNearestListEntryIsSelected) {
    struct Case {
        int width, height, entry;
    };
    // Only the longer side is compared with the list: 1000 is 24 away from 1024, hence entry 5 in
    // either orientation. Sizes beyond the ends take the first or last entry, and 261 is 59 from
    // 320 but 61 from 200, so it tips over to entry 1.
    const Case cases[] = {
        {4000, 3000, 7}, {3000, 4000, 7}, {1000, 700, 5},
        {700, 1000, 5},  {100, 80, 0},    {260, 100, 0},  // 60 from both 200 and 320: the earlier entry
        {261, 100, 1},   {1440, 900, 6},                  // 160 from 1280 and from 1600: the earlier entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(NearestResizeListEntry(c.width, c.height), c.entry);
    }
}

TEST(EditorPanelTables, PercentSizesScaleTheLongerSide) {
    // Fractions are cut off: half of 3001 is 1500.5 and gives 1500.
    EXPECT_EQ(PercentSize(50, 3001, 2001), (PixelSize{1500, 1000}));
    EXPECT_EQ(PercentSize(75, 4000, 3000), (PixelSize{3000, 2250}));
    EXPECT_EQ(PercentSize(25, 4000, 3000), (PixelSize{1000, 750}));
    EXPECT_EQ(PercentSize(25, 2001, 3001), (PixelSize{500, 750}));
    // A tiny photo can come out as 0 x 0 (0.75 truncated), so the lower limit of 1 has to be
    // applied by the caller.
    EXPECT_EQ(PercentSize(25, 3, 3), (PixelSize{0, 0}));
    // A zero side gives an empty size for both sides, not 0 x 50.
    EXPECT_EQ(PercentSize(50, 0, 100), (PixelSize{0, 0}));
}

TEST(EditorPanelTables, TheOtherSideFollowsTheAspectRatio) {
    // The arguments are the typed side, the photo's length of that same side, then its other side:
    // 1000 x 3000 / 4000 = 750.
    EXPECT_EQ(FollowAspect(1000, 4000, 3000), 750);
    // 2001 / 3001 is about 0.67 and truncates to 0; this function does not raise it to 1.
    EXPECT_EQ(FollowAspect(1, 3001, 2001), 0);
    // A zero reference side answers 0 instead of dividing by it.
    EXPECT_EQ(FollowAspect(10, 0, 3000), 0);
    // A typed number far beyond the photo does not overflow the other side.
    EXPECT_EQ(FollowAspect(INT_MAX, 1, 10000), INT_MAX);
}

TEST(EditorPanelTables, TheNumberEditReadsItsLeadingDigits) {
    struct Case {
        const char* text;
        int value;
    };
    // Reading stops at the first character that is not a digit, so text starting with a letter
    // counts as 0, and leading zeros do not make the number octal. Values above INT_MAX are held
    // there; the twenty nines exceed even 64 bits, so a wider integer alone would not be enough to
    // catch them.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"1500", 1500},
        {"0042", 42},
        {"12ab", 12},
        {"ab12", 0},
        {"20000", 20000},
        {"99999999999999999999", INT_MAX},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLeadingNumber(c.text), c.value) << c.text;
}

}  // namespace
