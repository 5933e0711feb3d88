// Pictures the program leaves to the imaging layer (GIF, TIFF, PNG), decoded by CFileImageZ and compared with
// ImageMagick; formats with no decoder here give an empty picture.
#include <gtest/gtest.h>

#include "files_kit_test_util.h"
#include "media/files/kit/FileImageZ.h"

using namespace readers_test;

// Has ImageMagick write small pictures in several formats and checks that CFileImageZ decodes them
// to the same pixels. Both sides are turned into PPM files, ours through WriteBlockPpm, and
// compared by CountDifferentPixels. The second test covers input that cannot be decoded, where the
// object must come out with zero size and refuse a lock.
TEST(FileImageZ, DecodesLikeImageMagick) {
    TempFolder folder;
    WriteBlockPpm(MakePatternBlock(24, 31, 19, 2).get(), folder / "source.ppm");
    Magick("convert", "-size 31x19 gradient:white-darkgreen -depth 8 " + Quote(folder / "gradient.ppm"));
    // Makes columns 0 to 4 fully transparent and the rest opaque. The rectangles painted further
    // down cover exactly this strip, so the two must change together.
    const std::string cutOut = " -alpha set -channel A -fx 'i<5?0:1' +channel ";
    struct Variant {
        const char* name;
        const char* input;
        std::string options;
        const char* extension;
        // The depth expected in sourceBitsPerPixel, whatever depth is asked for: three 16-bit
        // channels give 48, a palette or grey picture 8.
        int ownDepth;
        bool alpha;
    };
    const Variant variants[] = {
        {"gif", "gradient.ppm", "-colors 40", "gif", 8, false},
        {"gif interlaced", "gradient.ppm", "-colors 40 -interlace GIF", "gif", 8, false},
        {"gif transparent", "gradient.ppm", cutOut + "-colors 40", "gif", 8, true},
        {"tiff", "source.ppm", "-compress none", "tif", 24, false},
        {"tiff lzw", "source.ppm", "-compress LZW", "tif", 24, false},
        {"tiff zip alpha", "source.ppm", cutOut + "-compress Zip", "tif", 32, true},
        {"tiff grey", "gradient.ppm", "-colorspace Gray -compress LZW", "tif", 8, false},
        {"tiff 16 bits", "gradient.ppm", "-depth 16", "tif", 48, false},
        {"tiff palette", "gradient.ppm", "-colors 20 -type Palette", "tif", 8, false},
        {"png", "source.ppm", "", "png", 24, false},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string file = folder / (std::string("theirs.") + v.extension);
        Magick("convert", Quote(folder / v.input) + " " + v.options + " " + Quote(file));
        // The reference is made from the encoded file, not from the input, so the loss from
        // reducing colours is the same on both sides.
        Magick("convert", Quote(file) + " -alpha off -depth 8 " + Quote(folder / "theirs.ppm"));
        for (const int depth : {24, 32}) {
            CFileImageZ picture(file.c_str(), depth);
            ASSERT_EQ(picture.width, 31);
            ASSERT_EQ(picture.height, 19);
            EXPECT_EQ(picture.bitsPerPixel, depth);
            EXPECT_EQ(picture.sourceBitsPerPixel, v.ownDepth);
            // Transparency is reported only for 32 bits, as a 24-bit block has no fourth byte to
            // hold it.
            EXPECT_EQ(picture.hasAlpha != 0, v.alpha && depth == 32);
            WriteBlockPpm(&picture, folder / "ours.ppm");
            if (v.alpha) {
                // Fully transparent pixels carry no colour worth comparing.
                Magick("convert", Quote(folder / "ours.ppm") + " -fill black -draw 'rectangle 0,0 4,18' " +
                                      Quote(folder / "ours.ppm"));
                Magick("convert", Quote(folder / "theirs.ppm") + " -fill black -draw 'rectangle 0,0 4,18' " +
                                      Quote(folder / "theirs.ppm"));
            }
            // Reducing 16 bits to 8 may round differently on each side. One 8-bit step is 1/255,
            // about 0.39%, so 0.4% lets a difference of one step pass.
            const std::string fuzz = v.ownDepth == 48 ? "0.4%" : "";
            EXPECT_EQ(CountDifferentPixels(folder / "ours.ppm", folder / "theirs.ppm", fuzz), 0);
        }
    }
}

TEST(FileImageZ, FormatsWithoutADecoderGiveAnEmptyPicture) {
    TempFolder folder;
    // An intact picture that ImageMagick can write, so the empty result is not due to damage.
    Magick("convert", "-size 8x8 xc:gray " + Quote(folder / "grey.pgm"));
    WriteFileBytes(folder / "picture.wmf", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0});
    WriteFileBytes(folder / "damaged.bmp", {'B', 'M', 1, 2, 3});
    // The last name is never created, so a file that cannot be opened must end the same way as an
    // unreadable one.
    for (const char* name : {"grey.pgm", "picture.wmf", "damaged.bmp", "missing.gif"}) {
        CFileImageZ picture((folder / name).c_str(), 32);
        EXPECT_EQ(picture.width, 0) << name;
        EXPECT_EQ(picture.height, 0) << name;
        // With no pixels behind it, the block must refuse the lock instead of handing out a
        // pointer.
        BlockLock lock(&picture);
        EXPECT_FALSE(lock) << name;
    }
}
