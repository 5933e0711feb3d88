// PNG through the imaging kit: every PNG kind ImageMagick writes, compared pixel for pixel (colour and
// alpha), the copy rules of CopyCxImageToBlock, and damaged files.
#include <gtest/gtest.h>

#include "files_kit_test_util.h"
#include "media/files/png/FilePNG.h"

using namespace readers_test;

TEST(FilePng, ReadsEveryKindImageMagickWrites) {
    TempFolder folder;
    const std::string source = folder / "source.ppm";
    WriteBlockPpm(MakePatternBlock(24, 33, 21, 5).get(), source);
    Magick("convert", "-size 33x21 gradient:orange-teal -depth 8 " + Quote(folder / "gradient.ppm"));
    // Alpha rises from 0 in the left column to 32/33 in the last of 33, so a row that is mirrored
    // or shifted shows up. The spaces at both ends let the text be joined to other options.
    const std::string alphaRamp = " -alpha set -channel A -fx 'i/w' +channel ";
    // The options are joined directly to the quoted output name, so each must end in a format
    // prefix such as PNG24: or in a space.
    struct Variant {
        const char* name;
        const char* input;
        std::string options;
        bool alpha;
        bool sixteenBits = false;
    };
    // The last variant makes a 6 x 6 corner fully transparent and leaves the rest opaque, which
    // puts the alpha in the palette instead of a channel.
    const Variant variants[] = {
        {"rgb", "source.ppm", "PNG24:", false},
        {"rgba", "source.ppm", alphaRamp + "PNG32:", true},
        {"grey", "gradient.ppm", "-colorspace Gray PNG8:", false},
        {"grey 16", "gradient.ppm", "-colorspace Gray -depth 16 -define png:color-type=0 ", false, true},
        {"grey alpha", "gradient.ppm", "-colorspace Gray" + alphaRamp + "-define png:color-type=4 ", true},
        {"rgb 16", "gradient.ppm", "-depth 16 PNG48:", false, true},
        {"rgba 16", "gradient.ppm", alphaRamp + "-depth 16 PNG64:", true, true},
        {"palette 8", "gradient.ppm", "-colors 100 PNG8:", false},
        {"palette 4", "gradient.ppm", "-colors 12 -define png:bit-depth=4 -define png:color-type=3 ", false},
        {"palette 1", "gradient.ppm", "-monochrome -define png:bit-depth=1 -define png:color-type=3 ", false},
        {"palette 2", "gradient.ppm", "-colors 4 -define png:bit-depth=2 -define png:color-type=3 ", false},
        {"grey 1", "gradient.ppm", "-monochrome -define png:bit-depth=1 -define png:color-type=0 ", false},
        {"interlaced", "source.ppm", "-interlace PNG PNG24:", false},
        {"palette transparent", "gradient.ppm",
         "-alpha set -channel A -fx 'i<6&&j<6?0:1' +channel -colors 8 PNG8:", true},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string png = folder / "theirs.png";
        Magick("convert", Quote(folder / v.input) + " " + v.options + Quote(png));
        // The reference is made from the PNG, not from the input, so colour reduction does not
        // count as a difference. Alpha is switched off rather than blended, which leaves the
        // stored colours to compare.
        Magick("convert", Quote(png) + " -alpha off -depth 8 " + Quote(folder / "theirs.ppm"));

        CFilePNG file;
        ASSERT_TRUE(file.Open(png.c_str(), kMediaFileRead, nullptr));
        CDIB block(32, file.width, file.height, false);
        ASSERT_TRUE(file.Read(&block));
        // The target has 32 bits in each case, so the flag has to follow the file and not the
        // depth of the block.
        EXPECT_EQ(block.hasAlpha != 0, v.alpha);
        WriteBlockPpm(&block, folder / "ours.ppm");
        // 16-bit samples: we round to the nearest 8-bit value, this ImageMagick cuts; one level apart at
        // most.
        const std::string fuzz = v.sixteenBits ? "0.4%" : "";
        // A fuzz of 0.4% is 1.02 levels of 255, just enough for one step. The 16-bit value 511
        // rounds to 2 (511 / 257 = 1.99) but cuts to 1.
        EXPECT_EQ(CountDifferentPixels(folder / "ours.ppm", folder / "theirs.ppm", fuzz), 0);
        // The colour comparison above had alpha switched off, so the alpha plane needs a
        // comparison of its own.
        if (v.alpha) {
            Magick("convert", Quote(png) + " -alpha extract -depth 8 " + Quote(folder / "theirs-alpha.pgm"));
            WriteAlphaPgm(&block, folder / "ours-alpha.pgm");
            EXPECT_EQ(CountDifferentPixels(folder / "ours-alpha.pgm", folder / "theirs-alpha.pgm", fuzz), 0);
        }
    }
}

TEST(FilePng, LoadPngToDibAndOpenRules) {
    TempFolder folder;
    const std::string png = folder / "small.png";
    Magick("convert", "-size 7x5 xc:'#102030' PNG24:" + Quote(png));
    auto dib = LoadPngToDib(png.c_str());
    ASSERT_TRUE(dib);
    // The file has three channels, yet the loader delivers 32 bits a pixel. Offsets 0 and 2 are
    // blue 0x30 and red 0x10 of the colour #102030.
    EXPECT_EQ(dib->bitsPerPixel, 32);
    EXPECT_EQ(dib->width, 7);
    EXPECT_EQ(dib->pixels[0], 0x30);
    EXPECT_EQ(dib->pixels[2], 0x10);

    CFilePNG missing;
    // With neither a path nor a stream there is nothing to read, and Open must say so instead of
    // using the null path.
    EXPECT_FALSE(missing.Open(nullptr, kMediaFileRead, nullptr));
    EXPECT_FALSE(missing.Open((folder / "none.png").c_str(), kMediaFileRead, nullptr));
    CFilePNG writing;
    EXPECT_TRUE(writing.Open(png.c_str(), 1, nullptr)) << "write mode only checks that the file exists";

    // A GIF named .png still decodes through the detection fallback.
    const std::string gif = folder / "really-gif.png";
    // The GIF: prefix makes ImageMagick ignore the extension, so the name and the content really
    // disagree.
    Magick("convert", "-size 4x4 xc:red GIF:" + Quote(gif));
    CFilePNG fallback;
    EXPECT_TRUE(fallback.Open(gif.c_str(), kMediaFileRead, nullptr));
}

TEST(FilePng, CopyRules) {
    gfx::KitImage picture;
    ASSERT_TRUE(picture.Create(2, 1, 4));
    // Eight entries for a 4-bit picture: indices 0 to 7 have a colour, 8 to 15 have none.
    picture.Palette().resize(8, gfx::KitColor{10, 20, 30, 0});
    picture.BottomUpRow(0)[0] = 0x3F;  // pixel 0: index 3, pixel 1: index 15 (past the palette)
    CDIB block(24, 2, 1, false);
    // This marks the blue byte of the second pixel, so that a skipped pixel can be told from one
    // written as black.
    block.pixels[3] = 99;
    ASSERT_TRUE(CopyCxImageToBlock(picture, &block));
    EXPECT_EQ(block.pixels[0], 10);
    EXPECT_EQ(block.pixels[2], 30);
    EXPECT_EQ(block.pixels[3], 99) << "an index past the palette leaves the pixel";

    // Without a palette: 1-bit pixels are black or white, wider ones the index as grey.
    gfx::KitImage bits;
    // Nine 1-bit pixels take more than one byte, so each row runs past a byte boundary.
    ASSERT_TRUE(bits.Create(9, 2, 1));
    bits.BottomUpRow(1)[0] = 0x80;  // the top row's first pixel
    CDIB fromBits(32, 9, 2, false);
    ASSERT_TRUE(CopyCxImageToBlock(bits, &fromBits));
    // Row 1 of two counted from the bottom is the top row, which is where the block starts. Only
    // the highest bit is set, so the first pixel is white and the second, at offset 4, is black.
    EXPECT_EQ(fromBits.pixels[0], 255);
    EXPECT_EQ(fromBits.pixels[4], 0);
    EXPECT_FALSE(fromBits.hasAlpha);

    CDIB wrongSize(24, 3, 1, false);
    CDIB wrongDepth(16, 2, 1, false);
    // The same picture was copied into a 24-bit 2 x 1 block above, so these refusals are due to
    // the target's width of 3 and its 16 bits.
    EXPECT_FALSE(CopyCxImageToBlock(picture, &wrongSize));
    EXPECT_FALSE(CopyCxImageToBlock(picture, &wrongDepth));
    EXPECT_FALSE(CopyCxImageToBlock(gfx::KitImage{}, &block));
}

TEST(FilePng, DamagedFilesFailCleanly) {
    TempFolder folder;
    const std::string png = folder / "good.png";
    Magick("convert", "-size 20x9 gradient:red-blue -interlace PNG PNG32:" + Quote(png));
    const auto bytes = ReadFileBytes(png);
    const std::string damaged = folder / "damaged.png";
    // Open itself has to refuse a cut file, not just Read, since a caller takes the size of its
    // block from what Open reports.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        WriteFileBytes(damaged, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        CFilePNG file;
        EXPECT_FALSE(file.Open(damaged.c_str(), kMediaFileRead, nullptr)) << cut;
    }
    // The first 8 bytes are the PNG signature, so the damage starts at the first chunk. Open may
    // accept or refuse; the block is sized from whatever it reports, and the result of Read is not
    // judged.
    for (size_t at = 8; at < bytes.size(); at += 3) {
        auto changed = bytes;
        changed[at] ^= 0x5A;
        WriteFileBytes(damaged, changed);
        CFilePNG file;
        if (file.Open(damaged.c_str(), kMediaFileRead, nullptr)) {
            CDIB block(32, file.width, file.height, false);
            file.Read(&block);
        }
    }
}
