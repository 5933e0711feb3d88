/*
 * Checks how caption and hint texts become pixels. A text is cut to a length limit and rendered to
 * a mask that holds coverage in the first byte of each pixel, and text colour is then painted over
 * a background or an existing picture. The caption renderer also keeps a list of lines with one
 * mask per line, made on demand and dropped when a window of lines moves on or the surfaces are
 * freed. A second path starts from a LOGFONT and has its own size rules and its own fallback for
 * measuring. Sizes can be compared exactly because the fixture supplies a font with fixed metrics.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/image/PixelOps.h"
#include "media/tests/text_test_util.h"
#include "media/text/CaptionRenderer.h"
#include "media/text/LogFontText.h"

namespace {

using text_test::Coverage;
using text_test::PixelAt;

// The expected widths and glyph positions below hold only with the fixed-pitch font of the base
// fixture; an installed Arial would give other numbers.
class CaptionRendererTest : public text_test::FixedFontTest {
  protected:
    Gdiplus::FontFamily arial{"Arial"};
};

TEST_F(CaptionRendererTest, StartsWithTheDocumentedLook) {
    CCaptionRenderer renderer;
    EXPECT_EQ(renderer.lineCount, 0);
    EXPECT_EQ(renderer.textColour, 0xFFFFFFu);
    EXPECT_EQ(renderer.backColour, 0xFF0000u);
    EXPECT_EQ(renderer.style, 0);
    EXPECT_EQ(renderer.fontFamily->Name(), "Arial");
    EXPECT_EQ(renderer.baseSize, 30.0f);
    EXPECT_EQ(renderer.currentSize, 30.0f);
    EXPECT_EQ(renderer.fontStyle, Gdiplus::FontStyleRegular);
    EXPECT_EQ(renderer.stringFormat->GetFormatFlags(), 0);
    EXPECT_EQ(renderer.stringFormat->GetAlignment(), Gdiplus::StringAlignmentCenter);

    // Set to bold first, so that the check below proves SetLabelStyle puts the style back and does
    // not merely find the default.
    renderer.fontStyle = Gdiplus::FontStyleBold;
    renderer.SetLabelStyle();
    EXPECT_EQ(renderer.style, 7);
    EXPECT_EQ(renderer.stringFormat->GetFormatFlags(), Gdiplus::StringFormatFlagsNoFitBlackBox);
    EXPECT_EQ(renderer.fontStyle, Gdiplus::FontStyleRegular);
}

// Mask sizes with the fixed-pitch font: advance em / 2, height em.
TEST_F(CaptionRendererTest, MaskIsTheMeasuredWidthPlusTwoByTheMeasuredHeight) {
    struct Case {
        const char* text;
        float em;
        int flags;
        int width;
        int height;
    } cases[] = {
        {"Caption", 30.0f, 0, 7 * 15 + 2, 30},
        {"Caption", 30.0f, Gdiplus::StringFormatFlagsNoFitBlackBox, 7 * 15 + 2, 30},
        {"Caption", 30.0f, Gdiplus::StringFormatFlagsDirectionVertical, 7 * 15 + 2, 32},
        {"Drag label", 12.0f, Gdiplus::StringFormatFlagsNoFitBlackBox, 10 * 6 + 2, 12},
        {"x", 60.0f, 0, 30 + 2, 60},
        {"two\nlines", 20.0f, 0, 5 * 10 + 2, 40},
    };
    for (const Case& c : cases) {
        // The flags are the only thing that varies between formats; the alignment is the same
        // centred one a new renderer starts with.
        Gdiplus::StringFormat format(c.flags);
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        auto mask = RenderTextToSurface(&arial, nullptr, c.text, c.em, nullptr, &format);
        ASSERT_TRUE(mask) << c.text;
        EXPECT_EQ(mask->bitsPerPixel, 32);
        EXPECT_EQ(mask->width, c.width) << c.text;
        EXPECT_EQ(mask->height, c.height) << c.text;
    }
}

TEST_F(CaptionRendererTest, MaskHoldsCoverageInTheFirstByteWithOnePixelMargin) {
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    auto mask = RenderTextToSurface(&arial, nullptr, "ab", 20.0f, nullptr, &format);
    ASSERT_TRUE(mask);
    // Two glyphs with an advance of 10 plus the margin of one column on each side.
    ASSERT_EQ(mask->width, 22);
    // Glyph boxes: columns 1..9 and 11..19, rows 7..14.
    EXPECT_EQ(Coverage(mask.get(), 0, 10), 0);
    EXPECT_EQ(Coverage(mask.get(), 1, 10), 255);
    EXPECT_EQ(Coverage(mask.get(), 9, 10), 255);
    EXPECT_EQ(Coverage(mask.get(), 10, 10), 0);
    EXPECT_EQ(Coverage(mask.get(), 11, 7), 255);
    EXPECT_EQ(Coverage(mask.get(), 19, 14), 255);
    EXPECT_EQ(Coverage(mask.get(), 20, 10), 0);
    EXPECT_EQ(Coverage(mask.get(), 5, 6), 0);
    EXPECT_EQ(Coverage(mask.get(), 5, 15), 0);
    // Coverage is not repeated in the second and third bytes, so code that reads the mask must use
    // the first.
    EXPECT_EQ(PixelAt(mask.get(), 5, 10)[1], 0);
    EXPECT_EQ(PixelAt(mask.get(), 5, 10)[2], 0);
}

// A caller has to expect a null mask, since there is nothing to measure in an empty text.
TEST_F(CaptionRendererTest, EmptyTextGivesNoMask) {
    EXPECT_FALSE(RenderTextToSurface(&arial, nullptr, "", 30.0f, nullptr, nullptr));
}

// Texts are limited to 259 characters: longer ones are cut on a character boundary, never inside a UTF-8
// sequence, and never overflow a buffer.
TEST_F(CaptionRendererTest, LongTextsAreCutAt259WholeCharacters) {
    const std::string ascii(400, 'a');
    EXPECT_EQ(LimitTextLength(ascii).size(), 259u);
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9";
    // Each of these characters takes two bytes, so the limit counts characters and the result has
    // 518 bytes.
    EXPECT_EQ(LimitTextLength(accents).size(), 2 * 259u);
    // The first three-byte character is number 259 and is kept whole, giving 261 bytes. A cut
    // after 259 bytes would leave only its first byte.
    const std::string mixed = std::string(258, 'b') + "\xE2\x82\xAC" + "\xE2\x82\xAC" + "c";
    EXPECT_EQ(LimitTextLength(mixed), std::string(258, 'b') + "\xE2\x82\xAC");
    const std::string exact(259, 'd');
    EXPECT_EQ(LimitTextLength(exact), exact);

    // The renderer applies the limit itself: both texts give 259 advances of 5 pixels, whether a
    // character takes one byte or two.
    for (const std::string& text : {ascii, accents}) {
        auto mask = RenderTextToSurface(&arial, nullptr, text, 10.0f, nullptr, nullptr);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->width, 259 * 5 + 2);
    }
}

TEST_F(CaptionRendererTest, TextToDibPaintsTheTextColourOnTheBackground) {
    CCaptionRenderer renderer;
    renderer.SetLabelStyle();
    // The label is rendered at baseSize: 12 gives an advance of 6 and a height of 12.
    renderer.baseSize = 12.0f;
    renderer.textColour = 0x102030;
    // The background is given as red, green, blue, and textColour has red in its high byte. Both
    // end up blue first in the pixels checked below.
    const int grey[3] = {200, 201, 202};
    // A missing text, a missing background and an empty text each give no picture.
    EXPECT_FALSE(renderer.RenderTextToDib(nullptr, grey));
    EXPECT_FALSE(renderer.RenderTextToDib("label", nullptr));
    EXPECT_FALSE(renderer.RenderTextToDib("", grey));

    auto dib = renderer.RenderTextToDib("label", grey);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->bitsPerPixel, 32);
    EXPECT_EQ(dib->width, 5 * 6 + 2);
    EXPECT_EQ(dib->height, 12);
    // Column 0 belongs to the margin, so no glyph can cover this pixel.
    const uint8_t* background = PixelAt(dib.get(), 0, 0);
    EXPECT_EQ(background[0], 202);
    EXPECT_EQ(background[1], 201);
    EXPECT_EQ(background[2], 200);
    const uint8_t* text = PixelAt(dib.get(), 2, 6);  // inside the first glyph (rows 4..8)
    EXPECT_EQ(text[0], 0x30);
    EXPECT_EQ(text[1], 0x20);
    EXPECT_EQ(text[2], 0x10);
}

TEST_F(CaptionRendererTest, LineWindowKeepsOnlyTheLinesAFrameShows) {
    CCaptionRenderer renderer;
    renderer.SetLines({"title", "one", "", "three", "four", "five", "six"});
    // One character per line, '#' where a mask is held, so each step below shows exactly which
    // masks exist.
    auto rendered = [&] {
        std::string s;
        for (int k = 0; k < renderer.lineCount; ++k)
            s += renderer.lineMasks[k] ? '#' : '.';
        return s;
    };
    renderer.RenderFirstLine();
    EXPECT_EQ(rendered(), "#......");
    renderer.PrepareLineWindow(3, 2, false);
    EXPECT_EQ(rendered(), "#..##..");
    renderer.PrepareLineWindow(1, 8, false);  // the empty line 2 gets no mask
    EXPECT_EQ(rendered(), "##.####");
    renderer.PrepareLineWindow(4, 2, true);
    EXPECT_EQ(rendered(), "....##.");
    renderer.PrepareLineWindow(0, 1, true);
    EXPECT_EQ(rendered(), "#......");
    renderer.PrepareLineWindow(6, 5, true);
    EXPECT_EQ(rendered(), "......#");

    // Masks keep the size they were rendered at.
    CImgBlock* mask = renderer.EnsureLineMask(6);
    // A new size alone does not render a line again: the same mask comes back, still 30 high.
    renderer.currentSize = 60.0f;
    EXPECT_EQ(renderer.EnsureLineMask(6), mask);
    EXPECT_EQ(mask->height, 30);
    // Drops the masks but keeps the texts, so the next request renders at the current size. The
    // pointer in `mask` is not used after this.
    renderer.FreeSurfaces();
    EXPECT_EQ(rendered(), ".......");
    EXPECT_EQ(renderer.EnsureLineMask(6)->height, 60);
    EXPECT_EQ(renderer.lines[6], "six");
}

TEST_F(CaptionRendererTest, SetLinesKeepsAtMost101) {
    CCaptionRenderer renderer;
    renderer.SetLines(std::vector<std::string>(150, "line"));
    EXPECT_EQ(renderer.lineCount, kMaxCaptionLines);
    // Lines are numbered 0 to 100, so 101 is the first index without a line and gives null.
    EXPECT_EQ(renderer.EnsureLineMask(101), nullptr);
    EXPECT_NE(renderer.EnsureLineMask(100), nullptr);
}

TEST_F(CaptionRendererTest, VerdanaLogFontHasOnlyTheDocumentedFields) {
    LOGFONTA font;
    // The structure starts out full of 0x5A, so a field that InitVerdanaLogFont forgot to set
    // would not pass for a zero.
    std::memset(&font, 0x5A, sizeof font);
    InitVerdanaLogFont(&font, -12, 700);
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfEscapement, 0);
    EXPECT_EQ(font.lfOrientation, 0);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfStrikeOut, 0);
    EXPECT_EQ(font.lfCharSet, 1);
    EXPECT_EQ(font.lfOutPrecision, 0);
    EXPECT_EQ(font.lfClipPrecision, 0);
    EXPECT_EQ(font.lfQuality, 6);
    EXPECT_EQ(font.lfPitchAndFamily, 0x20);
    EXPECT_STREQ(font.lfFaceName, "Verdana");
}

// The em size is the negated height times 72 over the resolution, rounded to a whole number: 12 *
// 72 / 96 = 9.
TEST_F(CaptionRendererTest, LogFontEmSizeIsMulDivOf72) {
    LOGFONTA font;
    InitVerdanaLogFont(&font, -12, 400);
    EXPECT_EQ(LogFontEmSize(font, 96), 9.0f);
    font.lfHeight = -13;
    EXPECT_EQ(LogFontEmSize(font, 96), 10.0f);  // 9.75 rounds
    font.lfHeight = -11;
    EXPECT_EQ(LogFontEmSize(font, 120), 7.0f);  // 6.6 rounds

    // Only a weight of exactly 700 counts as bold. Its neighbours 699 and 701, and even 900, give
    // the regular style.
    for (const int weight : {0, 400, 600, 699, 701, 800, 900}) {
        font.lfWeight = weight;
        EXPECT_EQ(LogFontStyle(font), Gdiplus::FontStyleRegular) << weight;
    }
    font.lfWeight = 700;
    EXPECT_EQ(LogFontStyle(font), Gdiplus::FontStyleBold);
}

TEST_F(CaptionRendererTest, LogFontTextIsOnePixelLargerThanTheText) {
    LOGFONTA font;
    InitVerdanaLogFont(&font, -12, 400);  // em 9: advance 4, height 9
    auto mask = RenderLogFontText(nullptr, font, "Press ESC");
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width, 9 * 4 + 1);
    EXPECT_EQ(mask->height, 10);
    // An empty text measures nothing with GDI+; GDI gives it a line's height, and the mask stays blank.
    auto empty = RenderLogFontText(nullptr, font, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->width, 1);
    for (int y = 0; y < empty->height; ++y)
        EXPECT_EQ(Coverage(empty.get(), 0, y), 0);
}

// A positive height gives a negative em size, which makes no font: the size then comes from GDI and the
// mask stays empty.
TEST_F(CaptionRendererTest, LogFontTextFallsBackToGdiMeasuring) {
    LOGFONTA font;
    InitVerdanaLogFont(&font, 12, 400);
    // The expected size is measured from the same font and text. The two checks that follow make
    // sure it is a real size, as an empty rectangle would reduce the test to a 1 x 1 mask.
    const RECT gdi = MeasureTextGdi(font, "abc");
    EXPECT_GT(gdi.right - gdi.left, 0);
    EXPECT_GT(gdi.bottom - gdi.top, 0);
    auto mask = RenderLogFontText(nullptr, font, "abc");
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width, gdi.right - gdi.left + 1);
    EXPECT_EQ(mask->height, gdi.bottom - gdi.top + 1);
    for (int y = 0; y < mask->height; ++y)
        for (int x = 0; x < mask->width; ++x)
            ASSERT_EQ(Coverage(mask.get(), x, y), 0);
}

TEST_F(CaptionRendererTest, TextOnBlockIsPaintedInTheHintGrey) {
    auto block = text_test::MakePicture(60, 30, 24);
    // A second picture from the same call stands for the state before drawing, so painted pixels
    // can be told from untouched ones.
    auto before = text_test::MakePicture(60, 30, 24);
    LOGFONTA font;
    InitVerdanaLogFont(&font, -12, 400);
    DrawTextOnBlock(block.get(), nullptr, "ab", font, 10, 5);
    // Centred vertically in a 10-row box: the glyphs (rows 3..5 of the 9-pixel line) start at row 3.
    int painted = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint8_t* p = PixelAt(block.get(), x, y);
            // Pixels that did not change are skipped, so the colour and position checks apply to
            // painted ones only.
            if (std::memcmp(p, PixelAt(before.get(), x, y), 3) == 0) continue;
            ++painted;
            // The mask paint reaches a brighter colour within one step (full coverage weighs 255/256).
            EXPECT_NEAR(p[0], 0xAC, 1);
            EXPECT_NEAR(p[1], 0xA9, 1);
            EXPECT_NEAR(p[2], 0xA6, 1);
            EXPECT_GE(x, 10);
            EXPECT_GE(y, 5);
        }
    // Without this count the test would also pass if nothing had been drawn at all.
    EXPECT_GT(painted, 0);
    DrawTextOnBlock(block.get(), nullptr, "", font, 0, 0);  // nothing to draw
}

}  // namespace
