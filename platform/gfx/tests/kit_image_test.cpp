// The imaging kit: format detection, the picture's layout, and damaged or hostile files (cut, changed, or
// with sizes meant to exhaust memory) that must give false and an empty picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/imaging/KitImage.h"
#include "platform/gfx/tests/KitTestSupport.h"
#include "tests/support/Pnm.h"

using gfx::KitFormat;
using gfx::KitImage;

using kit_test::MakeWithImageMagick;
using kit_test::PutBe32;

// Detection gets the byte count with the pointer, so short and unsupported beginnings can be tried
// without a whole file.
TEST(KitImage, DetectsFormatsFromTheirFirstBytes) {
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t tiff[] = {'M', 'M', 0, 42};
    // BigTIFF has version 43 where classic TIFF has 42, and II marks little-endian where MM marks
    // big-endian, so the two arrays cover both versions and both byte orders.
    const uint8_t bigTiff[] = {'I', 'I', 43, 0};
    EXPECT_EQ(gfx::DetectKitFormat(png, sizeof png), KitFormat::Png);
    EXPECT_EQ(gfx::DetectKitFormat(reinterpret_cast<const uint8_t*>("GIF89a"), 6), KitFormat::Gif);
    EXPECT_EQ(gfx::DetectKitFormat(tiff, sizeof tiff), KitFormat::Tiff);
    EXPECT_EQ(gfx::DetectKitFormat(bigTiff, sizeof bigTiff), KitFormat::Tiff);
    EXPECT_EQ(gfx::DetectKitFormat(reinterpret_cast<const uint8_t*>("BM"), 2), KitFormat::Unknown);
    // Four of the eight signature bytes are not enough: a cut signature has to give Unknown, not a
    // guess.
    EXPECT_EQ(gfx::DetectKitFormat(png, 4), KitFormat::Unknown);
}

TEST(KitImage, CreateAndPixelColors) {
    KitImage picture;
    EXPECT_FALSE(picture.Create(0, 5, 24));
    EXPECT_FALSE(picture.Create(5, 5, 16));
    // 32768 x 32768 is 2^30 pixels, about 3 GB at 24 bits.
    EXPECT_FALSE(picture.Create(1 << 15, 1 << 15, 24)) << "beyond the pixel limit";
    ASSERT_TRUE(picture.Create(3, 2, 24));
    // Three pixels of 3 bytes take 9 bytes, and rows are padded to a multiple of 4, which gives
    // 12.
    EXPECT_EQ(picture.RowBytes(), 12);
    // Byte 3 is the first byte of the pixel at x = 1, and blue is stored first, so this sets the
    // blue of (1, 1). PixelColor must count y from the bottom as BottomUpRow does, or the check
    // below reads the other row.
    picture.BottomUpRow(1)[3] = 7;
    gfx::KitColor color;
    ASSERT_TRUE(picture.PixelColor(1, 1, &color));
    EXPECT_EQ(color.blue, 7);
    EXPECT_EQ(color.reserved, 255) << "opaque without an alpha plane";
    // Valid x runs from 0 to 2 here, so x = 3 is the first one outside.
    EXPECT_FALSE(picture.PixelColor(3, 0, &color));
}

TEST(KitImage, GifFirstFrameOnItsScreen) {
    // A 6 x 4 screen whose first frame is 2 x 2 at (3, 1), red, on a blue background.
    const auto bytes = MakeWithImageMagick(
        "-size 2x2 xc:red -colors 2 -repage 6x4+3+1 -background blue -bordercolor blue ", "gif");
    KitImage picture;
    ASSERT_TRUE(picture.DecodeMemory(bytes.data(), bytes.size(), KitFormat::Unknown));
    // The picture takes the size of the 6 x 4 screen, not that of the 2 x 2 frame.
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(picture.Height(), 4);
    gfx::KitColor color;
    ASSERT_TRUE(picture.PixelColor(3, 4 - 1 - 1, &color));  // (3, 1) counted from the top
    EXPECT_EQ(color.red, 255);
    EXPECT_EQ(picture.SourceFormat(), KitFormat::Gif);
}

TEST(KitImage, HostileSizesAreRefused) {
    // A PNG header claiming 100000 x 100000 pixels, with a correct checksum.
    auto png = MakeWithImageMagick("-size 4x4 xc:white PNG24:", "png");
    // The 8-byte signature and the 25-byte IHDR chunk end at offset 33, so the patches below stay
    // inside the buffer.
    ASSERT_GT(png.size(), 33u);
    // Width is at offset 16 and height at 20, after the signature, the chunk length and the chunk
    // type.
    PutBe32(png, 16, 100000);
    PutBe32(png, 20, 100000);
    // Recompute the IHDR checksum so only the size is wrong.
    PutBe32(png, 29, gfx::PngChunkCrc(png.data() + 12, 17));
    KitImage picture;
    EXPECT_FALSE(picture.DecodeMemory(png.data(), png.size(), KitFormat::Png));
    EXPECT_FALSE(picture.IsValid());

    // A GIF screen of 65535 x 65535.
    auto gif = MakeWithImageMagick("-size 4x4 xc:white ", "gif");
    // Bytes 6 to 9 hold the screen's width and height, two bytes each.
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
    EXPECT_FALSE(picture.DecodeMemory(gif.data(), gif.size(), KitFormat::Gif));
}

TEST(KitImage, DamagedFilesGiveFalseNeverACrash) {
    const std::pair<std::string, std::string> sources[] = {
        {"-size 23x17 gradient:red-blue -interlace PNG PNG32:", "png"},
        {"-size 23x17 gradient:red-blue -colors 30 ", "gif"},
        {"-size 23x17 gradient:red-blue -compress LZW ", "tif"},
        {"-size 23x17 gradient:red-blue -colors 16 -type Palette ", "ico"},
        {"-size 23x17 gradient:red-blue -alpha set ", "ico"},
    };
    for (const auto& [arguments, extension] : sources) {
        SCOPED_TRACE(extension);
        const auto bytes = MakeWithImageMagick(arguments, extension);
        KitImage picture;
        // The intact file has to decode first, so that later failures come from the damage. It
        // also leaves a valid picture in the object, which the first failed cut must clear.
        ASSERT_TRUE(picture.DecodeMemory(bytes.data(), bytes.size(), KitFormat::Unknown));
        for (size_t cut = 1; cut < bytes.size(); cut += 5) {
            // Cut files may still give a picture (a TIFF's strips), but never one beyond its bounds.
            if (picture.DecodeMemory(bytes.data(), cut, KitFormat::Unknown)) {
                EXPECT_EQ(picture.Width(), 23);
            } else {
                // The same object is used for each cut, so this also shows that a failed decode
                // does not keep the picture of an earlier success.
                EXPECT_FALSE(picture.IsValid());
            }
        }
        // Each byte in turn has all its bits flipped. The result is not checked, since a change in
        // pixel data may still decode; what counts is that the process survives.
        for (size_t at = 0; at < bytes.size(); ++at) {
            auto changed = bytes;
            changed[at] ^= 0xFF;
            picture.DecodeMemory(changed.data(), changed.size(), KitFormat::Unknown);
        }
    }
    KitImage picture;
    EXPECT_FALSE(picture.Decode("/nonexistent/picture.png", KitFormat::Unknown));
    EXPECT_FALSE(picture.Decode(nullptr, KitFormat::Unknown));
}

namespace {

// The picture as ImageMagick sees it after putting transparent pixels on black: colour PPM and alpha PGM.
void WriteFlattened(const KitImage& picture, const std::string& colorPath, const std::string& alphaPath) {
    auto color = test_support::Pnm::Blank(picture.Width(), picture.Height(), 3);
    auto alpha = test_support::Pnm::Blank(picture.Width(), picture.Height(), 1);
    // The kit's rows run bottom-up.
    for (int y = picture.Height() - 1, row = 0; y >= 0; --y, ++row) {
        for (int x = 0; x < picture.Width(); ++x) {
            gfx::KitColor c;
            // ASSERT_TRUE returns from this helper only, so a failure here leaves both files
            // unwritten while the calling test runs on.
            ASSERT_TRUE(picture.PixelColor(x, y, &c));
            // Any alpha below 255 turns black, with no blending. This agrees with ImageMagick's
            // flattening on black only while alpha is 0 or 255, as in the icons made below; a
            // half-transparent pixel would be blended there and differ.
            const bool shown = c.reserved == 255;
            uint8_t* rgb = color.At(x, row);
            rgb[0] = shown ? c.red : 0;
            rgb[1] = shown ? c.green : 0;
            rgb[2] = shown ? c.blue : 0;
            *alpha.At(x, row) = c.reserved;
        }
    }
    test_support::WritePnm(colorPath, color);
    test_support::WritePnm(alphaPath, alpha);
}

using test_support::CountDifferentPixels;

}  // namespace

TEST(KitImage, IconsDecodeLikeImageMagick) {
    const test_support::TempDir folder("kit-ico");
    // Makes columns 0 to 7 fully transparent and the rest opaque, so the alpha comparison has both
    // values to check.
    const std::string cutOut = "-alpha set -channel A -fx 'i<8?0:1' +channel ";
    struct Variant {
        const char* name;
        std::string arguments;
        int width;
    };
    // The width is both the expected size of the decoded picture and the key for finding the
    // matching frame. The last icon holds 16, 48 and 32 pixel frames, and 48 must be chosen.
    const Variant variants[] = {
        {"32-bit with alpha", "-size 32x24 gradient:red-blue " + cutOut, 32},
        {"4-bit palette and mask", "-size 20x12 gradient:red-blue -colors 16 -type Palette ", 20},
        {"embedded PNG", "-size 256x256 gradient:red-blue " + cutOut, 256},
        {"largest of several", "-size 64x64 gradient:red-blue -define icon:auto-resize=16,48,32 ", 48},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string icon = folder / "icon.ico";
        ASSERT_TRUE(test_support::Magick("convert", v.arguments + "'" + icon + "'"));
        KitImage picture;
        ASSERT_TRUE(picture.Decode(icon.c_str(), KitFormat::Unknown));
        EXPECT_EQ(picture.Width(), v.width);
        // Holds for the palette icon too, whose arguments ask for no alpha channel.
        EXPECT_TRUE(picture.HasAlpha());
        EXPECT_EQ(picture.SourceFormat(), KitFormat::Ico);
        WriteFlattened(picture, folder / "ours.ppm", folder / "ours.pgm");
        // The frame of the same size, as ImageMagick decodes it.
        const std::string theirs = folder / "theirs";
        bool found = false;
        // Three tries are enough because no icon here has more than three frames. A single-frame
        // icon matches at index 0 and the loop ends there.
        for (int i = 0; i < 3 && !found; ++i) {
            const std::string frame = "'" + icon + "[" + std::to_string(i) + "]'";
            found =
                test_support::RunMagick("identify", "-format %w " + frame).output == std::to_string(v.width);
            if (!found) continue;
            // Flattening on black gives the counterpart of ours.ppm; the alpha extracted next is
            // that of ours.pgm. Colours hidden under transparent pixels thus cannot cause a
            // difference.
            ASSERT_TRUE(test_support::Magick(
                "convert",
                frame + " -background black -alpha remove -alpha off -depth 8 '" + theirs + ".ppm'"));
            ASSERT_TRUE(
                test_support::Magick("convert", frame + " -alpha extract -depth 8 '" + theirs + ".pgm'"));
        }
        ASSERT_TRUE(found) << "no frame " << v.width << " wide";
        EXPECT_EQ(CountDifferentPixels(folder / "ours.ppm", theirs + ".ppm"), 0);
        EXPECT_EQ(CountDifferentPixels(folder / "ours.pgm", theirs + ".pgm"), 0);
    }
}
