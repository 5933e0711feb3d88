/*
 * Checks font conversion, string measuring and drawing, using in the fixture's tests a fixed-pitch
 * engine whose advances and glyph boxes are known, so that boxes and pixel bytes can be compared
 * exactly. The fixture swaps that engine in before a test and puts the old one back afterwards.
 * Drawing tests hand a zeroed byte buffer to a Graphics, draw, then read the bytes back from the
 * same buffer. The last test stands outside the fixture and takes the engine that is in place, so
 * it checks ranges rather than exact sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gfx/text/GdiPlusText.h"
#include "platform/ui/TextEngine.h"

using namespace Gdiplus;

namespace {

class GdiPlusTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SetTextEngine hands back the engine it replaces; keeping it is what lets TearDown undo
        // the swap.
        previous_ = platform::ui::SetTextEngine(std::make_shared<platform::ui::FixedPitchTextEngine>());
    }
    // The engine outlives the test object, so without this the real-font test would run with
    // fixed-pitch glyphs.
    void TearDown() override { platform::ui::SetTextEngine(previous_); }

    FontFamily arial{"Arial"};

  private:
    std::shared_ptr<platform::ui::TextEngine> previous_;
};

// Rows are top-down with four bytes a pixel and no padding, zeroed at the start, so an untouched
// pixel reads 0 in every channel. At does no range check.
struct Pixels {
    Pixels(int w, int h) : width(w), height(h), data(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* At(int x, int y) { return data.data() + (static_cast<size_t>(y) * width + x) * 4; }
    // The Graphics gets a raw pointer into data, so this object must outlive it and data must not
    // be resized meanwhile.
    Graphics MakeGraphics() { return Graphics(data.data(), width, height, width * 4); }
    int width, height;
    std::vector<uint8_t> data;
};

TEST_F(GdiPlusTextTest, FontCarriesSizeAndStyleToTheEngine) {
    const Font bold(&arial, 30.0f, FontStyleBoldItalic, UnitPixel);
    EXPECT_EQ(bold.GetLastStatus(), Ok);
    EXPECT_EQ(bold.EngineFont().lfHeight, -30);
    EXPECT_EQ(bold.EngineFont().lfWeight, FW_BOLD);
    EXPECT_EQ(bold.EngineFont().lfItalic, 1);
    EXPECT_STREQ(bold.EngineFont().lfFaceName, "Arial");

    const Font points(&arial, 12.0f, FontStyleRegular, UnitPoint);
    EXPECT_EQ(points.EngineFont().lfHeight, -16);  // 12 pt at 96 dpi
    EXPECT_EQ(points.EngineFont().lfWeight, 400);

    // Fractional sizes go to the nearest whole pixel.
    EXPECT_EQ(Font(&arial, 67.5f, FontStyleRegular, UnitPixel).EngineFont().lfHeight, -68);
    // 0.2 rounds to 0, which the constructor lifts to one pixel.
    EXPECT_EQ(Font(&arial, 0.2f, FontStyleRegular, UnitPixel).EngineFont().lfHeight, -1);
}

TEST_F(GdiPlusTextTest, InvalidFontsMeasureAndDrawNothing) {
    const Font zero(&arial, 0.0f, FontStyleRegular, UnitPixel);
    const Font negative(&arial, -9.0f, FontStyleRegular, UnitPixel);
    const Font noFamily(nullptr, 12.0f, FontStyleRegular, UnitPixel);
    for (const Font* font : {&zero, &negative, &noFamily}) {
        EXPECT_NE(font->GetLastStatus(), Ok);
        // Starts non-zero, so the zeros expected below must have been written by MeasureString.
        RectF box{1, 2, 3, 4};
        Graphics().MeasureString("abc", *font, RectF{}, nullptr, &box);
        EXPECT_EQ(box.Width, 0);
        EXPECT_EQ(box.Height, 0);
        Pixels pixels(20, 20);
        Graphics g = pixels.MakeGraphics();
        EXPECT_NE(g.DrawString("abc", *font, RectF{0, 0, 20, 20}, nullptr, 0xFF0000FF), Ok);
        // The buffer began as zeros and the brush is opaque blue, so even one drawn pixel would
        // leave non-zero bytes.
        EXPECT_TRUE(std::all_of(pixels.data.begin(), pixels.data.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(GdiPlusTextTest, MeasuresWidthAndLineHeightInTheLayoutAlignment) {
    const Font font(&arial, 20.0f, FontStyleRegular, UnitPixel);  // advance 10, line 20
    // "ab\ncde" is 30 wide from its longer line and 40 high from two lines. The accented string is
    // five bytes but three characters, so it is 30 wide as well. Line alignment stays near, so Y
    // is the layout's top throughout.
    struct Case {
        const char* text;
        StringAlignment alignment;
        RectF layout;
        RectF expected;
    } cases[] = {
        {"Hello", StringAlignmentNear, {5, 7, 100, 100}, {5, 7, 50, 20}},
        {"Hello", StringAlignmentCenter, {0, 0, 100, 100}, {25, 0, 50, 20}},
        {"Hello", StringAlignmentFar, {0, 0, 100, 100}, {50, 0, 50, 20}},
        // An empty layout rectangle is unbounded: a centred string hangs around its origin.
        {"Hello", StringAlignmentCenter, {0, 0, 0, 0}, {-25, 0, 50, 20}},
        {"ab\ncde", StringAlignmentNear, {0, 0, 100, 100}, {0, 0, 30, 40}},
        {"\xC3\xA9t\xC3\xA9", StringAlignmentNear, {0, 0, 100, 100}, {0, 0, 30, 20}},
        {"", StringAlignmentNear, {0, 0, 100, 100}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        StringFormat format;
        format.SetAlignment(c.alignment);
        RectF box;
        EXPECT_EQ(Graphics().MeasureString(c.text, font, c.layout, &format, &box), Ok);
        EXPECT_EQ(box.X, c.expected.X) << c.text;
        EXPECT_EQ(box.Y, c.expected.Y) << c.text;
        EXPECT_EQ(box.Width, c.expected.Width) << c.text;
        EXPECT_EQ(box.Height, c.expected.Height) << c.text;
    }
}

TEST_F(GdiPlusTextTest, DrawsBlueCoverageOnBlackCentredInTheLayout) {
    const Font font(&arial, 20.0f, FontStyleRegular, UnitPixel);
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    Pixels pixels(24, 20);  // "ab" is 20 wide: one pixel of margin on each side
    Graphics g = pixels.MakeGraphics();
    // With opaque black beneath and an opaque brush, the fourth byte must still be 255 after
    // blending.
    ASSERT_EQ(g.Clear(0xFF000000), Ok);
    ASSERT_EQ(g.DrawString("ab", font, RectF{0, 0, 24, 20}, &format, 0xFF0000FF), Ok);
    // The fixed-pitch glyph of a 20-pixel em: rows 7..14 (upper half of the ascent), columns 0..8 of its
    // cell.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Centring puts the pen at (24 - 20) / 2 = 2. Glyph boxes are 9 wide in cells of 10,
            // so they cover columns 2..10 and 12..20.
            const bool inGlyph = y >= 7 && y < 15 && ((x >= 2 && x < 11) || (x >= 12 && x < 21));
            const uint8_t* p = pixels.At(x, y);
            EXPECT_EQ(p[0], inGlyph ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
            EXPECT_EQ(p[3], 255);
        }
    }
}

TEST_F(GdiPlusTextTest, DrawingIsCutToTheLayoutUnlessNoClip) {
    const Font font(&arial, 20.0f, FontStyleRegular, UnitPixel);
    for (const bool noClip : {false, true}) {
        StringFormat format(noClip ? StringFormatFlagsNoClip : 0);
        Pixels pixels(40, 20);
        Graphics g = pixels.MakeGraphics();
        g.DrawString("abc", font, RectF{0, 0, 15, 20}, &format, 0xFFFFFFFF);
        // Column 14 is in the second glyph and inside the 15-pixel layout. Column 22 is in the
        // third glyph and beyond the layout, so it is painted only when clipping is off.
        EXPECT_EQ(pixels.At(14, 10)[0], 255);
        EXPECT_EQ(pixels.At(22, 10)[0], noClip ? 255 : 0);
    }
}

TEST_F(GdiPlusTextTest, BrushAlphaScalesTheCoverage) {
    const Font font(&arial, 20.0f, FontStyleRegular, UnitPixel);
    Pixels pixels(20, 20);
    Graphics g = pixels.MakeGraphics();
    g.Clear(0xFF000000);
    g.DrawString("a", font, RectF{0, 0, 20, 20}, nullptr, 0x80FFFFFF);
    // Full coverage under a brush alpha of 128 scales to 128, and white over black at that
    // coverage gives 128.
    EXPECT_EQ(pixels.At(3, 10)[0], 128);
    EXPECT_EQ(pixels.At(3, 10)[2], 128);
}

TEST_F(GdiPlusTextTest, UnderlineAndStrikeoutAreRuledAcrossTheAdvance) {
    // Em 28: ascent 21, descent 7, glyph rows 10..20; rules two pixels thick.
    for (const int style :
         {int{FontStyleUnderline}, int{FontStyleStrikeout}, FontStyleUnderline | FontStyleStrikeout}) {
        const Font font(&arial, 28.0f, style, UnitPixel);
        Pixels pixels(40, 28);
        Graphics g = pixels.MakeGraphics();
        g.DrawString("ab", font, RectF{0, 0, 40, 28}, nullptr, 0xFFFFFFFF);
        // The rules are (28 + 7) / 14 = 2 thick. The underline starts at row 21 + 3 - 1 = 23 and
        // the strikeout at 21 - 7 - 1 = 13.
        const bool under = style & FontStyleUnderline, strike = style & FontStyleStrikeout;
        // Column 13 is the gap between the two glyph boxes: only rules cover it.
        EXPECT_EQ(pixels.At(13, 23)[0], under ? 255 : 0) << style;
        EXPECT_EQ(pixels.At(13, 24)[0], under ? 255 : 0) << style;
        EXPECT_EQ(pixels.At(13, 13)[0], strike ? 255 : 0) << style;
        EXPECT_EQ(pixels.At(13, 14)[0], strike ? 255 : 0) << style;
        // Row 18 is a glyph row that neither rule touches, which shows that column 13 is free of
        // glyph pixels.
        EXPECT_EQ(pixels.At(13, 18)[0], 0);
        EXPECT_EQ(pixels.At(28, 23)[0], 0);  // the rules end with the advance (28 pixels)
    }
}

TEST(GdiPlusTextRealFont, ArialComesFromAnInstalledFaceAndCoversPixels) {
    const FontFamily family("Arial");
    const Font font(&family, 30.0f, FontStyleRegular, UnitPixel);
    RectF box;
    Graphics().MeasureString("Vistrelle", font, RectF{0, 0, 10000, 10000}, nullptr, &box);
    EXPECT_GT(box.Width, 60);
    EXPECT_LT(box.Width, 250);
    EXPECT_GE(box.Height, 30);
    EXPECT_LT(box.Height, 50);
    // The buffer is sized from the measured box, with two spare columns on the right.
    const int w = static_cast<int>(box.Width) + 2, h = static_cast<int>(box.Height);
    Pixels pixels(w, h);
    Graphics g = pixels.MakeGraphics();
    g.Clear(0xFF000000);
    g.DrawString("Vistrelle", font, RectF{0, 0, static_cast<float>(w), static_cast<float>(h)}, nullptr,
                 0xFF0000FF);
    int covered = 0, partial = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blue is 0 after Clear, so a value above 0 comes from the text, and one below 255
            // from a partly covered pixel.
            covered += pixels.At(x, y)[0] > 0;
            partial += pixels.At(x, y)[0] > 0 && pixels.At(x, y)[0] < 255;
        }
    EXPECT_GT(covered, w * h / 20);
    EXPECT_GT(partial, 0);  // anti-aliased edges
    EXPECT_EQ(platform::ui::MapFontFace("Arial"), "Liberation Sans");
}

}  // namespace
