/*
 * Draws the caption styles through DrawCaptionFrame onto computed pictures and checks the pixels
 * against stored checksums, a fresh copy of the picture, other frames, or values worked out by
 * hand. The fixture's Draw makes a new target for each call, but one renderer serves a whole test,
 * so lines, colours and masks carry over from one draw to the next. Tests that depend on the back
 * colour therefore set it again or rely on the order of the styles. Exact comparisons with stored
 * or calculated values select the portable kernels first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/services/CpuLevel.h"
#include "media/image/PixelOps.h"
#include "media/tests/text_test_util.h"
#include "media/text/CaptionFrame.h"
#include "tests/support/Require.h"
#include "tests/support/SimdLevel.h"

namespace {

using text_test::Checksum;
using text_test::CountDifferences;
using text_test::MakePicture;
using text_test::PixelAt;

// At size 30 a line is 15 pixels per character plus 2 wide, so the longest one, 17 characters,
// takes 257 and fits a 320-pixel frame without squeezing.
const std::vector<std::string> kFiveLines = {"Vistrelle caption", "second line", "line three", "line four",
                                             "line five"};

using ScopedCpuLevel = test_support::ScopedSimdLevel;

class CaptionStylesTest : public text_test::FixedFontTest {
  protected:
    // The frame of a style at a position over a picture of the given size.
    std::unique_ptr<CDIB> Draw(int style, int position, int duration, int width = 320, int height = 240,
                               int bits = 32) {
        // A fresh picture each time, so nothing drawn earlier can show through. The check below is
        // an EXPECT, so the frame is returned even when drawing failed.
        auto target = MakePicture(width, height, bits);
        renderer.style = style;
        EXPECT_TRUE(DrawCaptionFrame(&renderer, target.get(), position, duration))
            << style << " @" << position;
        return target;
    }
    // MakePicture depends only on size and depth, so the untouched original can be rebuilt from
    // the frame itself instead of being kept.
    bool Unchanged(CDIB* frame) {
        auto picture = MakePicture(frame->width, frame->height, frame->bitsPerPixel);
        return CountDifferences(frame, picture.get()) == 0;
    }

    CCaptionRenderer renderer;
};

// A frame's identity for the stored table: a 320 x 240 picture, five lines, 6000 ms, the portable kernels.
constexpr int kDuration = 6000;
// A tenth, half and nine tenths of kDuration, which samples the way in, the middle and the way out
// at equal distances from the ends.
constexpr int kPositions[] = {600, 3000, 5400};

std::string FixturePath() {
    return std::string(VISTRELLE_TEST_DIR) + "/fixtures/text/caption_frames.txt";
}

TEST_F(CaptionStylesTest, FramesMatchTheStoredChecksums) {
    ScopedCpuLevel portable(kSimdLevelNone);
    renderer.SetLines(kFiveLines);
    std::map<std::pair<int, int>, std::string> computed;
    for (int style = 0; style < kCaptionStyleCount; ++style) {
        for (const int position : kPositions) {
            // Lines and back colour are restored before each frame because style 12 sets
            // backColour to black; without this a checksum would depend on which styles were drawn
            // before it.
            renderer.SetLines(kFiveLines);
            renderer.backColour = 0xFF0000;
            auto frame = Draw(style, position, kDuration);
            // Sixteen digits and the terminator. The zero padding matters, since the table is
            // compared as text.
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Checksum(frame.get())));
            computed[{style, position}] = hex;
        }
    }
    // Any value switches to writing, even an empty one. The run then ends in FAIL, so a forgotten
    // variable cannot pass for a successful comparison.
    if (std::getenv("VISTRELLE_UPDATE_FIXTURES")) {
        std::ofstream out(FixturePath());
        out << "# style position fnv1a64-of-pixels (320x240, five lines, 6000 ms, fixed-pitch font)\n";
        // The map is ordered by style and then position, so a rewritten table keeps its line order
        // and differs only where frames changed.
        for (const auto& [key, hex] : computed)
            out << key.first << ' ' << key.second << ' ' << hex << '\n';
        FAIL() << "fixture written, nothing compared (unset VISTRELLE_UPDATE_FIXTURES to compare)";
    }
    std::ifstream in(FixturePath());
    ASSERT_TRUE(in) << FixturePath();
    std::string line;
    int compared = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int style = 0, position = 0;
        std::string hex;
        fields >> style >> position >> hex;
        // A row whose key was not drawn gets an empty string from the map and so fails against its
        // checksum.
        EXPECT_EQ((computed[{style, position}]), hex) << "style " << style << " at " << position;
        ++compared;
    }
    // Catches rows missing from the table, which the loop above cannot notice, and repeated rows,
    // which raise the count too far.
    EXPECT_EQ(compared, static_cast<int>(computed.size()));
}

TEST_F(CaptionStylesTest, AnimatedStylesShowNothingAtTheStartAndTheEnd) {
    renderer.SetLines(kFiveLines);
    for (int style = 0; style < kCaptionStyleCount; ++style) {
        // These styles ignore the position, so they must show their text at 0 and at the end as
        // well.
        const bool isStatic = style <= 8 || style == 11;
        for (const int position : {0, kDuration}) {
            auto frame = Draw(style, position, kDuration);
            if (isStatic) {
                EXPECT_FALSE(Unchanged(frame.get())) << style;
            } else if (style == 9) {
                // The ticker's band stays; its line is not in it.
                const uint8_t* band = PixelAt(frame.get(), 5, 240 - 12 - 15);
                // Row 213 is the middle of the band, which covers rows 198 to 227. Its red is the
                // renderer's starting back colour, still intact because style 12, which blackens
                // it, comes later in the loop.
                EXPECT_EQ(band[2], 255);
                EXPECT_EQ(band[0], 0);
                auto bandOnly = MakePicture(320, 240);
                FillBlockRect(0, 240 - 12 - 30, 320, 30, renderer.backColour, bandOnly.get());
                EXPECT_EQ(CountDifferences(frame.get(), bandOnly.get()), 0);
            } else {
                EXPECT_TRUE(Unchanged(frame.get())) << "style " << style << " at " << position;
            }
        }
    }
}

TEST_F(CaptionStylesTest, StaticStylesDrawTheSameAtEveryPosition) {
    renderer.SetLines(kFiveLines);
    // The same set that the previous test treats as static; a style that starts or stops moving
    // has to be changed in both.
    for (const int style : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11}) {
        const uint64_t first = Checksum(Draw(style, 0, kDuration).get());
        for (const int position : {1, 600, 3000, 5999, kDuration})
            EXPECT_EQ(Checksum(Draw(style, position, kDuration).get()), first) << style;
    }
    // Styles 3, 4 and 6 repeat 1, 2 and 0.
    EXPECT_EQ(Checksum(Draw(3, 0, kDuration).get()), Checksum(Draw(1, 0, kDuration).get()));
    EXPECT_EQ(Checksum(Draw(4, 0, kDuration).get()), Checksum(Draw(2, 0, kDuration).get()));
    EXPECT_EQ(Checksum(Draw(6, 0, kDuration).get()), Checksum(Draw(0, 0, kDuration).get()));
}

// The first glyph of a white line on black: the strength at which it was painted.
TEST_F(CaptionStylesTest, CentredFadeRampsOverHalfOfATwoSecondCaption) {
    renderer.SetLines({"ab"});
    const struct {
        int position;
        int value;
    } cases[] = {{0, 0}, {250, 63}, {500, 127}, {1000, 254}, {1500, 127}, {2000, 0}};
    // The strength climbs to its peak at 1000 ms and falls back by 2000. White peaks at 254 here,
    // so 250 ms gives 254 x 250 / 1000 = 63.5, cut to 63.
    for (const auto& c : cases) {
        auto target = std::make_unique<CDIB>(32, 320, 240, false);
        renderer.style = 17;
        ASSERT_TRUE(DrawCaptionFrame(&renderer, target.get(), c.position, 2000));
        // "ab" is 32 x 30, centred at (144, 105); its first glyph covers columns 145..158, rows 116..127.
        EXPECT_EQ(PixelAt(target.get(), 150, 120)[1], c.value) << c.position;
        // Row 110 is inside the line's box but above its glyphs, so it must stay black: the fade
        // paints the letters and not their box.
        EXPECT_EQ(PixelAt(target.get(), 150, 110)[1], 0);
    }
}

TEST_F(CaptionStylesTest, FontScalesWithTheFrameWidthExceptAtTheReferenceAndScreenSizes) {
    renderer.SetLines({"ab"});
    const struct {
        int width, height;
        float size;
    } cases[] = {{320, 240, 30.0f}, {800, 600, 30.0f}, {640, 480, 60.0f},
                 {400, 300, 37.5f}, {320, 200, 30.0f}, {160, 240, 15.0f}};
    // The size is 30 x width / 320, so 400 gives 37.5 and 160 gives 15 whatever the height. 800 x
    // 600 would give 75 but is the screen size, which keeps 30.
    for (const auto& c : cases) {
        renderer.FreeSurfaces();
        Draw(7, 100, 1000, c.width, c.height);
        EXPECT_EQ(renderer.currentSize, c.size) << c.width << "x" << c.height;
        // Only currentSize follows the frame; if baseSize moved too, the scaling would build up
        // from one frame to the next.
        EXPECT_EQ(renderer.baseSize, 30.0f);
    }
    // The last case used size 15, and the fixed-pitch font's line height equals its size.
    EXPECT_EQ(renderer.lineMasks[0]->height, 15);
}

TEST_F(CaptionStylesTest, FiveLinesPageAsThreePagesWithOnlyTheirMasks) {
    renderer.SetLines(kFiveLines);
    // One character per line, '#' where the renderer holds a mask, read after each draw to show
    // which page is loaded.
    auto masks = [&] {
        std::string s;
        for (int k = 0; k < renderer.lineCount; ++k)
            s += renderer.lineMasks[k] ? '#' : '.';
        return s;
    };
    // Each of the three pages lasts 2000 ms, and the cases sit in the middle of each. Five lines
    // split into 1, 2 and 2. The draws share a renderer, so moving to the next page must also drop
    // the masks of the one before.
    for (const int style : {26, 27, 28, 29}) {
        const struct {
            int position;
            const char* masks;
        } cases[] = {{1000, "#...."}, {3000, ".##.."}, {5000, "...##"}};
        for (const auto& c : cases) {
            auto frame = Draw(style, c.position, kDuration);
            EXPECT_EQ(masks(), c.masks) << style << " @" << c.position;
            EXPECT_FALSE(Unchanged(frame.get())) << style << " @" << c.position;
        }
        // Each page enters and leaves: its first and last moments show nothing.
        for (const int position : {2000, 4000}) {
            EXPECT_TRUE(Unchanged(Draw(style, position, kDuration).get())) << style << " @" << position;
        }
    }
}

TEST_F(CaptionStylesTest, PictureInPictureLeavesTheBackColourBlack) {
    renderer.SetLines(kFiveLines);
    Draw(12, 3000, kDuration);
    // A lasting side effect: later draws with this renderer start from black unless the caller
    // sets the colour again.
    EXPECT_EQ(renderer.backColour, 0u);
    Draw(11, 3000, kDuration);
}

TEST_F(CaptionStylesTest, LabelFadePeaksAtHalfTime) {
    renderer.SetLines({"ab"});
    renderer.backColour = 0x0000FF;
    ScopedCpuLevel portable(kSimdLevelNone);
    // Half of 6000 ms, where the label is at full strength and hides the picture completely.
    auto full = Draw(35, 3000, kDuration);
    const uint8_t* label = PixelAt(full.get(), 0, 0);  // outside the glyphs: the label's back colour
    EXPECT_EQ(label[0], 255);
    EXPECT_EQ(label[1], 0);
    EXPECT_EQ(label[2], 0);
    EXPECT_EQ(PixelAt(full.get(), 5, 15)[1], 254);  // inside the first glyph (rows 11..22)
    auto half = Draw(35, 1500, kDuration);
    auto picture = MakePicture(320, 240);
    const uint8_t* p = PixelAt(half.get(), 0, 0);
    const uint8_t* o = PixelAt(picture.get(), 0, 0);
    // At 1500 ms the strength is half, 0x8000 of 0x10000. The corner's blue goes from 40 to 40 +
    // 107 = 147, and its red from 50 to 25.
    EXPECT_EQ(p[0], o[0] + (((255 - o[0]) * 0x8000) >> 16));
    EXPECT_EQ(p[2], o[2] + (((0 - o[2]) * 0x8000) >> 16));
    // Only the label's rectangle (32 x 30) changes.
    EXPECT_TRUE(std::memcmp(PixelAt(half.get(), 32, 0), PixelAt(picture.get(), 32, 0), 3) == 0);
    EXPECT_TRUE(std::memcmp(PixelAt(half.get(), 0, 30), PixelAt(picture.get(), 0, 30), 3) == 0);
}

TEST_F(CaptionStylesTest, WideLinesAreSqueezedWhenStaticAndCrawlAtFullWidth) {
    renderer.SetLines({std::string(30, 'w')});  // 452 pixels wide
    auto still = std::make_unique<CDIB>(32, 320, 240, false);
    renderer.style = 1;
    ASSERT_TRUE(DrawCaptionFrame(&renderer, still.get(), 0, kDuration));
    EXPECT_GT(PixelAt(still.get(), 318, 20)[0], 0);  // squeezed to the frame's width

    auto ticker = std::make_unique<CDIB>(32, 320, 240, false);
    renderer.style = 16;
    // Halfway, the 452-pixel line is centred on the 320-pixel frame, so (452 - 320) / 2 = 66
    // columns are cut off at the left.
    ASSERT_TRUE(DrawCaptionFrame(&renderer, ticker.get(), kDuration / 2, kDuration));
    // Halfway the crawl shows mask columns 66..385 at x = 0; glyph cells repeat every 15 columns from
    // column 1, so target column 9 falls in the gap between two glyphs.
    const int row = 120 - 15 + 15;
    // Target column 9 is mask column 75, the last of the fifth 15-column cell and blank; its
    // neighbours 74 and 76 belong to glyphs.
    EXPECT_EQ(PixelAt(ticker.get(), 9, row)[0], 0);
    EXPECT_EQ(PixelAt(ticker.get(), 10, row)[0], 254);
    EXPECT_EQ(PixelAt(ticker.get(), 8, row)[0], 254);
}

TEST_F(CaptionStylesTest, StylesOutsideTheRangeDrawAsStyle7) {
    renderer.SetLines(kFiveLines);
    const uint64_t seven = Checksum(Draw(7, 3000, kDuration).get());
    // 36 and -1 lie just outside the two ends of the range, 0 to 35.
    EXPECT_EQ(Checksum(Draw(36, 3000, kDuration).get()), seven);
    EXPECT_EQ(Checksum(Draw(-1, 3000, kDuration).get()), seven);
}

TEST_F(CaptionStylesTest, NothingToDrawIsNotAFailure) {
    // No lines at all, or only empty ones: nothing shows (the news styles still squeeze the picture when
    // there are lines, empty or not).
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{}, std::vector<std::string>{"", ""}}) {
        renderer.SetLines(lines);
        for (int style = 0; style < kCaptionStyleCount; ++style) {
            // An empty list stops even the news styles, while two empty strings still count as
            // lines and let them squeeze the picture. Draw also checks that each of these calls
            // reports success.
            const bool squeezes = style >= 32 && style <= 34 && !lines.empty();
            for (const int position : {0, 600, 3000, kDuration}) {
                auto frame = Draw(style, position, kDuration, 96, 72);
                if (!squeezes) {
                    EXPECT_TRUE(Unchanged(frame.get())) << style << " @" << position;
                }
            }
        }
    }
}

TEST_F(CaptionStylesTest, TinyPicturesAndDurationsDrawWithoutFailing) {
    renderer.SetLines(kFiveLines);
    for (int style = 0; style < kCaptionStyleCount; ++style) {
        for (const int position : {0, 1, 600, 3000, 5999, kDuration}) {
            // At these widths the scaled font is far below one pixel, 30 x 4 / 320 = 0.375, so
            // text and masks shrink to almost nothing. Only the success of the call is checked.
            Draw(style, position, kDuration, 4, 3);
            Draw(style, position, kDuration, 1, 40);
        }
        // A duration of zero must not break the calculation of how far the caption has run.
        Draw(style, 0, 0, 64, 48);
        Draw(style, 10, 20, 64, 48);
    }
}

TEST_F(CaptionStylesTest, TwentyFourBitFramesShowTheSameThings) {
    ScopedCpuLevel portable(kSimdLevelNone);
    renderer.SetLines(kFiveLines);
    for (int style = 0; style < kCaptionStyleCount; ++style) {
        for (const int position : kPositions) {
            // Set before both draws, because the first may have changed it and the pair would then
            // differ in colour.
            renderer.backColour = 0xFF0000;
            auto wide = Draw(style, position, kDuration, 320, 240, 32);
            renderer.backColour = 0xFF0000;
            auto packed = Draw(style, position, kDuration, 320, 240, 24);
            // One percent, 768 of 76800 pixels, may differ between the two depths. The count
            // compares only the three colour bytes, so the fourth byte of the 32-bit frame does
            // not matter.
            EXPECT_LE(CountDifferences(wide.get(), packed.get()), 320 * 240 / 100)
                << style << " @" << position;
        }
    }
}

TEST_F(CaptionStylesTest, UnusableTargetsFail) {
    renderer.SetLines(kFiveLines);
    auto grey = std::make_unique<CDIB>(8, 32, 32, false);
    auto rgb = MakePicture(32, 32);
    // Called directly because Draw expects success. The cases are a depth of 8 bits, a planar
    // format, no target, and no renderer with an otherwise usable target.
    EXPECT_FALSE(DrawCaptionFrame(&renderer, grey.get(), 10, 100));
    CYUV planar(32, 32, kFormatYuv444);
    EXPECT_FALSE(DrawCaptionFrame(&renderer, &planar, 10, 100));
    EXPECT_FALSE(DrawCaptionFrame(&renderer, nullptr, 10, 100));
    EXPECT_FALSE(DrawCaptionFrame(nullptr, rgb.get(), 10, 100));
}

}  // namespace
