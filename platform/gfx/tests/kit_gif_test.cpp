// GIF through the imaging kit: first frames as ImageMagick decodes them, and tiny files stating huge sizes.
#include "platform/gfx/tests/KitTestSupport.h"
#include "tests/support/TempDir.h"

using gfx::KitFormat;
using gfx::KitImage;

TEST(KitGif, FirstFrameLikeImageMagick) {
    test_support::TempDir folder("kit-gif");
    const char* const variants[] = {
        "-size 23x17 gradient:red-blue -colors 30 ",
        "-size 23x17 gradient:red-blue -colors 30 -interlace GIF ",
        "-size 23x17 gradient:red-blue -colors 30 -alpha set -channel A -fx 'i<8?0:1' +channel ",
    };
    for (const char* arguments : variants) {
        SCOPED_TRACE(arguments);
        const std::string path = folder.File("picture.gif");
        ASSERT_TRUE(test_support::Magick("convert", std::string(arguments) + "'" + path + "'"));
        KitImage picture;
        ASSERT_TRUE(picture.Decode(path.c_str(), KitFormat::Unknown));
        auto ours = kit_test::KitRgba(picture);
        auto theirs = kit_test::ImageMagickRgba(path);
        ASSERT_EQ(ours.size(), theirs.size());
        // Hidden pixels may keep any colour.
        for (size_t i = 0; i < ours.size(); i += 4) {
            if (ours[i + 3] == 0 && theirs[i + 3] == 0) ours[i] = ours[i + 1] = ours[i + 2] = 0;
            if (theirs[i + 3] == 0) theirs[i] = theirs[i + 1] = theirs[i + 2] = 0;
        }
        EXPECT_EQ(ours, theirs);
    }
}

namespace {

// GIF89a, a 2-colour screen of the given size with a transparent colour, and one frame of the given size
// holding a single pixel of LZW data.
std::vector<uint8_t> TinyGif(uint16_t screenSide, uint16_t frameSide) {
    const auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
    const auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    return {'G',
            'I',
            'F',
            '8',
            '9',
            'a',
            lo(screenSide),
            hi(screenSide),
            lo(screenSide),
            hi(screenSide),
            0x80,
            0,
            0,  // global table of 2 colours
            0,
            0,
            0,
            255,
            255,
            255,  // the table
            0x21,
            0xF9,
            4,
            1,
            0,
            0,
            1,
            0,  // control: colour 1 transparent
            ',',
            0,
            0,
            0,
            0,
            lo(frameSide),
            hi(frameSide),
            lo(frameSide),
            hi(frameSide),
            0,  // frame
            2,
            2,
            0x44,
            0x01,
            0,  // clear, 0, end
            ';'};
}

}  // namespace

TEST(KitGif, HugeStatedSizesOfTinyFilesFailWithLittleMemory) {
    const std::pair<uint16_t, uint16_t> sizes[] = {{16384, 1}, {16384, 16384}, {65535, 65535}};
    for (const auto& [screen, frame] : sizes) {
        SCOPED_TRACE(std::to_string(screen) + " screen, " + std::to_string(frame) + " frame");
        const auto gif = TinyGif(screen, frame);
        ASSERT_EQ(gif.size(), 43u);
        const long growth = kit_test::RefusalGrowthKiB(gif);
        ASSERT_GE(growth, 0) << "the file decoded, or the child failed";
        EXPECT_LT(growth, 16 * 1024) << "KiB";
    }
    // The same file with a small screen is a picture.
    const auto small = TinyGif(1, 1);
    KitImage picture;
    ASSERT_TRUE(picture.DecodeMemory(small.data(), small.size(), KitFormat::Gif));
    EXPECT_EQ(picture.Width(), 1);
}
