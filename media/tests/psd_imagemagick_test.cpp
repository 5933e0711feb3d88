// Documents written by ImageMagick in every colour mode and depth it writes, decoded by our reader and
// compared with ImageMagick's own render of the same file (or of the source picture where ImageMagick cannot
// read back what it wrote).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "media/files/Factory.h"
#include "media/files/FilePSD.h"
#include "media/tests/psd_test_util.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"

namespace {

// Has ImageMagick's convert write PSD documents, decodes them with the project's reader and
// compares the pixels with raw bytes that ImageMagick renders. Two tables drive parameterised
// tests, one for the merged picture and one for single layers; the remaining tests use fixed
// pictures to check layer rectangles, block reads and the still picture loader. Each test makes
// its own temporary directory and must write the document before opening it. The table-driven
// tests bring both sides to 8 bits a channel and hold the worst difference to the tolerance of the
// row.
struct MagickCase {
    // Serves as both the file name and the test name, so it must be unique and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    const char* source;   // ImageMagick input and options that make the picture
    const char* options;  // options for writing the PSD
    // Colour mode number the reader must report: 0 bitmap, 1 greyscale, 2 indexed, 3 RGB, 4 CMYK.
    uint32_t mode;
    // Bits per channel the reader must report; the pixels are compared at 8 bits whatever this is.
    uint16_t depth;
    bool referenceFromSource;  // compare with the source picture rather than ImageMagick's read-back
    // Largest difference allowed in a compared channel, in 8-bit levels; 0 asks for an exact
    // match.
    int tolerance;
    // Colours of partly transparent pixels are stored matted against white, which ImageMagick undoes and the
    // reader does not: compare alpha everywhere and colour where the pixel is opaque.
    bool matted = false;
};

// ImageMagick renders CMYK with its own ink rule, and greyscale through 16-bit rounding: a few levels apart.
// It reads back neither indexed documents nor the transparency of greyscale ones, which are compared with the
// source picture instead.
const MagickCase kCases[] = {
    {"rgb8_rle", "-size 23x11 gradient:red-blue", "-depth 8 -compress RLE", 3, 8, false, 0},
    {"rgb8_raw", "-size 23x11 gradient:yellow-navy", "-depth 8 -compress None", 3, 8, false, 0},
    {"rgb16_rle", "-size 19x7 gradient:red-lime", "-depth 16 -compress RLE", 3, 16, false, 1},
    {"rgb16_raw", "-size 19x7 gradient:red-lime", "-depth 16 -compress None", 3, 16, false, 1},
    {"rgba8", "-size 13x9 gradient:red-blue -alpha set -channel A -fx 'i/(w-1)' +channel", "-depth 8", 3, 8,
     false, 0, true},
    {"greya8",
     "-size 13x9 gradient:white-black -colorspace Gray -alpha set -channel A -fx 'i/(w-1)' +channel",
     "-depth 8", 1, 8, true, 0},
    {"cmyka8",
     "-size 13x9 gradient:orange-teal -colorspace CMYK -alpha set -channel A -fx 'i/(w-1)' +channel",
     "-depth 8", 4, 8, false, 2, true},
    {"cmyk8", "-size 21x6 gradient:orange-teal -colorspace CMYK", "-depth 8", 4, 8, false, 2},
    {"cmyk16", "-size 21x6 gradient:orange-teal -colorspace CMYK", "-depth 16 -compress None", 4, 16, false,
     2},
    {"grey8", "-size 31x5 gradient:white-black -colorspace Gray", "-depth 8", 1, 8, false, 1},
    {"grey16", "-size 31x5 gradient:white-black -colorspace Gray", "-depth 16 -compress None", 1, 16, false,
     1},
    {"indexed", "-size 14x6 gradient:red-blue -colors 7", "-type Palette -depth 8", 2, 8, true, 0},
    {"bitmap", "-size 21x5 pattern:checkerboard -monochrome", "-depth 1", 0, 1, true, 0},
};

class PsdMagickTest : public ::testing::TestWithParam<MagickCase> {};

TEST_P(PsdMagickTest, CompositeMatchesImageMagick) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    const MagickCase& c = GetParam();
    PsdTempDir dir;
    const std::string psd = dir.File(std::string(c.name) + ".psd");
    ASSERT_TRUE(test_support::Magick("convert", std::string(c.source) + " " + c.options + " " + psd));
    // Index [0] picks the merged picture; without it a document with layers would render as
    // several images. The source form leaves out the writing options, as the picture never passes
    // through a PSD.
    const std::string reference = c.referenceFromSource ? std::string(c.source) : "'" + psd + "[0]'";
    const std::vector<uint8_t> rgba = PsdMagickBytes(reference + " -depth 8 rgba:-");

    PsdHandle doc(psd, PSD_READ_IMAGE);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc->colorMode, c.mode);
    EXPECT_EQ(doc->depth, c.depth);
    const size_t pixels = size_t(doc->width) * doc->height;
    // Both sizes must hold before the loop indexes the two buffers together: 23x11 gives 253
    // pixels and 1012 reference bytes.
    ASSERT_EQ(rgba.size(), pixels * 4);
    ASSERT_EQ(doc->composite.size(), pixels);
    int worst = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t argb = doc->composite[i];
        // The composite packs alpha in the top byte, then red, green and blue. It is unpacked into
        // the byte order of the reference: 0xFF2080C0 becomes 32, 128, 192, 255.
        const int ours[4] = {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF),
                             int(argb >> 24)};
        // Starting at 3 leaves only alpha to compare. In the matted rows, 13 pixels wide, alpha is
        // i/12, so only the last column is opaque and has its colour checked.
        const int channels = c.matted && rgba[i * 4 + 3] != 255 ? 3 : 0;
        for (int k = channels; k < 4; ++k)
            worst = std::max(worst, std::abs(ours[k] - rgba[i * 4 + k]));
    }
    // Checked once after the loop, so a failing case reports its largest difference instead of one
    // message per pixel.
    EXPECT_LE(worst, c.tolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, PsdMagickTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PsdMagickLayers, SeveralLayersKeepTheirRectanglesAndPixels) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    PsdTempDir dir;
    const std::string psd = dir.File("layers.psd");
    // The first picture becomes the merged one and the other two become layers, hence a count of
    // 2. The -repage offsets turn into the left and top of the layers.
    ASSERT_TRUE(test_support::Magick("convert",
                                     "-size 6x4 xc:red \\( -size 2x3 xc:blue -repage +1+1 \\) "
                                     "\\( -size 3x1 xc:lime -repage +2+3 \\) -depth 8 -compress RLE " +
                                         psd));
    PsdHandle doc(psd, PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    ASSERT_EQ(doc->layerCount, 2);
    const PsdLayer& blue = doc->layers[0];
    EXPECT_EQ(blue.left, 1);
    EXPECT_EQ(blue.top, 1);
    EXPECT_EQ(blue.width, 2);
    EXPECT_EQ(blue.height, 3);
    // The size comes first because the loop below would check nothing on an empty vector.
    ASSERT_EQ(blue.pixels.size(), 6u);
    for (uint32_t p : blue.pixels)
        EXPECT_EQ(p, 0xFF0000FFu);
    const PsdLayer& lime = doc->layers[1];
    EXPECT_EQ(lime.width, 3);
    EXPECT_EQ(lime.height, 1);
    ASSERT_EQ(lime.pixels.size(), 3u);
    for (uint32_t p : lime.pixels)
        EXPECT_EQ(p, 0xFF00FF00u);
    // The composite is the merged picture stored at the end, not a blend of the layers.
    const std::vector<uint8_t> rgba = PsdMagickBytes("'" + psd + "[0]' -depth 8 rgba:-");
    ASSERT_EQ(rgba.size(), doc->composite.size() * 4);
    // Red alone tells the pictures apart: the red background has 255 there, while blue and lime
    // have 0, so a blend of the layers would differ.
    for (size_t i = 0; i < doc->composite.size(); ++i)
        EXPECT_EQ(doc->composite[i] >> 16 & 0xFF, rgba[i * 4]);
}

TEST(PsdMagickFile, OpenReportsSizeAndDepthAndReadFillsBlocks) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    PsdTempDir dir;
    const std::string psd = dir.File("rgb.psd");
    ASSERT_TRUE(test_support::Magick("convert", "-size 9x5 gradient:red-blue -depth 8 " + psd));
    const std::vector<uint8_t> rgb = PsdMagickBytes("'" + psd + "[0]' -depth 8 rgb:-");
    ASSERT_EQ(rgb.size(), 9u * 5 * 3);

    CFilePSD file;
    ASSERT_EQ(file.Open(psd.c_str(), 0, nullptr), 1);
    EXPECT_EQ(file.width, 9);
    EXPECT_EQ(file.height, 5);
    EXPECT_EQ(file.bitsPerPixel, 24);
    EXPECT_EQ(file.nativeLayout, 0);

    // Both depths are read from the same open file, so Read must work more than once after a
    // single Open.
    for (int bits : {24, 32}) {
        CDIB block(bits, 9, 5, bits == 32);
        ASSERT_EQ(file.Read(&block), 1) << bits;
        BlockLock lock(&block);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 9; ++x) {
                // Rows are stepped by the stride because they may be longer than their pixels,
                // which take 27 bytes in a 24-bit row. Row 0 of the block is matched with the top
                // row of the reference.
                const uint8_t* p = lock.pixels() + y * block.stride + x * (bits / 8);
                const uint8_t* r = &rgb[(y * 9 + x) * 3];
                // Blocks hold blue, green, red, the reverse of the reference bytes.
                EXPECT_EQ(p[2], r[0]);
                EXPECT_EQ(p[1], r[1]);
                EXPECT_EQ(p[0], r[2]);
            }
        }
    }
    // Read refuses a block whose size differs from the document, here by one row, and below an
    // 8-bit block even though its size fits.
    CDIB other(32, 9, 4, false);
    EXPECT_EQ(file.Read(&other), 0);
    CDIB grey(8, 9, 5, false);
    EXPECT_EQ(file.Read(&grey), 0);
    EXPECT_EQ(file.ReadPreview(0, 0, 32, nullptr), nullptr);  // ImageMagick writes no thumbnail
}

}  // namespace

namespace {

TEST(PsdMagickFile, DocumentsLoadThroughTheStillPictureFactory) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    PsdTempDir dir;
    const std::string psd = dir.File("big.psd");
    ASSERT_TRUE(test_support::Magick("convert", "-size 40x20 xc:'#2080C0' -depth 8 " + psd));
    // Fitting 40x20 into 20x20 halves both sides to keep the proportions, giving 20x10.
    std::unique_ptr<CDIB> picture = LoadStillImageFitted(psd.c_str(), nullptr, 20, 20, -1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 20);
    EXPECT_EQ(picture->height, 10);
    BlockLock lock(picture.get());
    ASSERT_TRUE(lock);
    // The picture is one flat colour, so its first pixel is enough; the bytes run blue, green,
    // red, with two levels of room.
    EXPECT_NEAR(lock.pixels()[0], 0xC0, 2);
    EXPECT_NEAR(lock.pixels()[1], 0x80, 2);
    EXPECT_NEAR(lock.pixels()[2], 0x20, 2);
    // With no thumbnail in the file the result is null, not a picture scaled down from the full
    // image.
    EXPECT_EQ(LoadEmbeddedPreview(psd.c_str(), 10, 10, -1), nullptr);
}

}  // namespace

namespace {

// One row of the layer test. The pictures are the same for each row; only the colour space, the
// depth and the channel compression change.
struct LayeredCase {
    const char* name;
    const char* colorspace;
    const char* options;
    int tolerance;
};

class PsdMagickLayered : public ::testing::TestWithParam<LayeredCase> {};

// Every layer decodes to what ImageMagick renders for that layer (raw, run-length and zip channels).
TEST_P(PsdMagickLayered, LayersMatchImageMagick) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    const LayeredCase& c = GetParam();
    PsdTempDir dir;
    const std::string psd = dir.File(std::string(c.name) + ".psd");
    // The colour space option follows all three pictures, so it converts the layers as well as the
    // background. The white to navy gradient is the merged picture, and the other two are layers 0
    // and 1.
    const std::string arguments =
        "-size 7x5 gradient:white-navy \\( -size 3x4 gradient:red-yellow -repage +1+1 \\) "
        "\\( -size 5x2 gradient:lime-purple -repage +2+3 \\) -colorspace " +
        std::string(c.colorspace) + " " + c.options + " " + psd;
    ASSERT_TRUE(test_support::Magick("convert", arguments));
    PsdHandle doc(psd, PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    ASSERT_EQ(doc->layerCount, 2);
    for (int i = 0; i < 2; ++i) {
        const PsdLayer& layer = doc->layers[i];
        // Image 0 is the merged picture, so layer i is ImageMagick's image i + 1.
        const std::vector<uint8_t> rgba =
            PsdMagickBytes("'" + psd + "[" + std::to_string(i + 1) + "]' -depth 8 rgba:-");
        // The render must have the layer's own size, not the canvas size: 3x4 pixels give 48 bytes
        // and 5x2 give 40.
        ASSERT_EQ(rgba.size(), layer.pixels.size() * 4) << c.name << " layer " << i;
        int worst = 0;
        for (size_t p = 0; p < layer.pixels.size(); ++p) {
            const uint32_t argb = layer.pixels[p];
            const int ours[4] = {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF),
                                 int(argb >> 24)};
            // Alpha and colour are compared for every pixel, since the gradients are opaque and
            // need no exception for matted colours.
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(ours[k] - rgba[p * 4 + k]));
        }
        EXPECT_LE(worst, c.tolerance) << c.name << " layer " << i;
    }
}

// Only the 8-bit RGB rows must match exactly; 16-bit and greyscale may differ by one level and
// CMYK by two.
const LayeredCase kLayeredCases[] = {
    {"rgb8_rle", "sRGB", "-depth 8 -compress RLE", 0},   {"rgb8_raw", "sRGB", "-depth 8 -compress None", 0},
    {"rgb16_zip", "sRGB", "-depth 16 -compress Zip", 1}, {"grey8_zip", "Gray", "-depth 8 -compress Zip", 1},
    {"cmyk8_rle", "CMYK", "-depth 8 -compress RLE", 2},
};

INSTANTIATE_TEST_SUITE_P(Modes, PsdMagickLayered, ::testing::ValuesIn(kLayeredCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
