// A contact sheet of every caption style at three moments, drawn with the installed fonts, written into the
// build tree (artefacts/caption_styles.png, or the folder in VISTRELLE_ARTEFACT_DIR) for a person to look at.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/image/BlockBlit.h"
#include "media/image/PixelOps.h"
#include "media/tests/text_test_util.h"
#include "media/text/CaptionFrame.h"

namespace {

namespace fs = std::filesystem;

// A non-empty VISTRELLE_ARTEFACT_DIR wins, and an empty one counts as unset. Otherwise the folder
// is worked out from the running program, two levels above its file: /b/media/tests gives
// /b/artefacts.
fs::path ArtefactDirectory() {
    if (const char* dir = std::getenv("VISTRELLE_ARTEFACT_DIR"); dir && *dir) return dir;
    // The test program lives in <build>/media/.
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, so a system without /proc
    // falls through to the temporary folder.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return fs::temp_directory_path() / "vistrelle-artefacts";
    return program.parent_path().parent_path() / "artefacts";
}

// Writes the block as an 8-bit RGB PNG, replacing a file already at the path. The block needs at
// least three bytes per pixel in blue, green, red order; a fourth byte is dropped. The result is
// false when the file cannot be opened or libpng cannot create its structures.
bool WritePng(const fs::path& path, CImgBlock* block) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, block->width, block->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // One tightly packed buffer serves all rows in turn; the block's stride is dealt with in
        // PixelAt.
        std::vector<uint8_t> row(static_cast<size_t>(block->width) * 3);
        for (int y = 0; y < block->height; ++y) {
            for (int x = 0; x < block->width; ++x) {
                const uint8_t* p = text_test::PixelAt(block, x, y);
                row[x * 3] = p[2];
                row[x * 3 + 1] = p[1];
                row[x * 3 + 2] = p[0];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    // Also reached when creating a structure failed, since libpng accepts null pointers here.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

// A frame that looks like a photograph: a sky, hills and a sun.
std::unique_ptr<CDIB> MakeScene(int width, int height) {
    auto dib = std::make_unique<CDIB>(32, width, height, false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = dib->pixels + static_cast<ptrdiff_t>(y) * dib->stride + x * 4;
            // The ridge lies three fifths down, moved by two waves of at most 28 rows together: at
            // height 240 it stays between rows 116 and 172.
            const int hill =
                height * 3 / 5 + static_cast<int>(18 * std::sin(x / 37.0) + 10 * std::sin(x / 13.0));
            const int dx = x - width * 3 / 4, dy = y - height / 4;
            // A disc of just under 20 pixels radius, centred at (240, 60) in a 320 x 240 scene. It
            // is tested first so that it covers the sky.
            if (dx * dx + dy * dy < 400) {
                p[0] = 90, p[1] = 220, p[2] = 250;
            } else if (y < hill) {
                // At 240 rows the gradients stay within a byte: the lowest sky row, 171, still has
                // green 170 - 42 = 128.
                p[0] = static_cast<uint8_t>(230 - y / 3), p[1] = static_cast<uint8_t>(170 - y / 4), p[2] = 90;
            } else {
                p[0] = 40, p[1] = static_cast<uint8_t>(120 - (y - hill) / 4), p[2] = 50;
            }
        }
    }
    return dib;
}

TEST(CaptionContactSheet, AllStylesAtThreeMomentsWithInstalledFonts) {
    // The process's own engine: Pango with the faces fontconfig finds (Arial is Liberation Sans).
    const auto previous = platform::ui::SetTextEngine(platform::ui::MakePangoTextEngine());
    platform::ui::headless::SetScreenSize(800, 600);

    constexpr int kWidth = 320, kHeight = 240, kLabel = 22, kGap = 6, kStylesPerRow = 3;
    constexpr int kDuration = 6000;
    const int positions[] = {700, 2300, 5300};
    // Rounds up so that a last, partly filled row gets its space: 36 styles need 12 rows, 37 need
    // 13.
    const int rows = (kCaptionStyleCount + kStylesPerRow - 1) / kStylesPerRow;
    const int groupWidth = 3 * kWidth + kGap;
    static constexpr int kSheetGrey[3] = {48, 48, 48};
    auto sheet = CDIB::CreateFilled(kSheetGrey, kStylesPerRow * groupWidth, rows * (kHeight + kLabel), 32);
    ASSERT_TRUE(sheet && sheet->pixels);

    // Labels have a renderer of their own, so their small size never reaches the captions.
    CCaptionRenderer labels;
    labels.baseSize = 14.0f;
    labels.textColour = 0xFFFFFF;
    static constexpr int kLabelGrey[3] = {48, 48, 48};

    CCaptionRenderer renderer;
    for (int style = 0; style < kCaptionStyleCount; ++style) {
        for (int i = 0; i < 3; ++i) {
            // Everything is set again for each frame because drawing can change the renderer:
            // style 12, for one, leaves backColour black.
            renderer.SetLines({"Summer at the lake", "Day one", "Morning swim", "Picnic lunch",
                               "Evening fire", "Stars over the water"});
            renderer.backColour = 0xC03020;
            renderer.textColour = 0xFFFFFF;
            renderer.style = style;
            auto frame = MakeScene(kWidth, kHeight);
            ASSERT_TRUE(DrawCaptionFrame(&renderer, frame.get(), positions[i], kDuration)) << style;
            // Style 4 at the third moment has its cell at x = 966 + 640 = 1606, y = 262; its frame
            // starts 22 rows lower, below the label.
            const int x = (style % kStylesPerRow) * groupWidth + i * kWidth;
            const int y = (style / kStylesPerRow) * (kHeight + kLabel);
            CopyBlockAt(frame.get(), sheet.get(), x, y + kLabel, nullptr);
            const std::string text =
                "style " + std::to_string(style) + "   " + std::to_string(positions[i]) + " ms";
            auto label = labels.RenderTextToDib(text.c_str(), kLabelGrey);
            ASSERT_TRUE(label);
            CopyBlockAt(label.get(), sheet.get(), x + 4, y + (kLabel - label->height) / 2, nullptr);
        }
    }
    platform::ui::SetTextEngine(previous);

    const fs::path directory = ArtefactDirectory();
    std::error_code error;
    // A failure here is not checked, because WritePng then cannot open its file and the assertion
    // below reports the path.
    fs::create_directories(directory, error);
    const fs::path path = directory / "caption_styles.png";
    ASSERT_TRUE(WritePng(path, sheet.get())) << path;
    EXPECT_GT(fs::file_size(path), 10000u);
    std::printf("contact sheet: %s\n", path.c_str());
}

}  // namespace
