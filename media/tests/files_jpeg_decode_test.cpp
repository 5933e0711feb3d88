// JPEG decoding checked against djpeg at every reduction the decoder offers, across the files' own colour
// models and samplings.
#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

#include "core/services/MemStream.h"
#include "files_jpeg_test_util.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/BlockConvert.h"
#include "media/image/ImgBlock.h"

namespace {

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. The options are pasted unquoted into the cjpeg
// command, and the channel count also fixes the bit depth and layout the reader must report.
struct DecodeCase {
    const char* name;
    const char* cjpegOptions;
    int channels;  // of the source picture
};

// Together the rows vary chroma sampling, scan structure, colour model and restart markers; a new
// row is run by both parameterised tests without further changes.
const DecodeCase kDecodeCases[] = {
    {"ycc420", "-sample 2x2", 3},
    {"ycc422", "-sample 2x1", 3},
    {"ycc444", "-sample 1x1", 3},
    {"progressive", "-progressive -sample 2x2", 3},
    {"grey", "-grayscale", 1},
    {"rgbcoded", "-rgb", 3},
    {"restarts", "-restart 1 -sample 2x2", 3},
};

class JpegDecodeTest : public ::testing::TestWithParam<DecodeCase> {
  protected:
    FilesTempDir dir;
};

// The sides 203 and 131 are not multiples of 8, so the right and bottom blocks are only partly
// used and every reduction has a remainder to round.
TEST_P(JpegDecodeTest, EveryScaleMatchesDjpeg) {
    const DecodeCase& c = GetParam();
    const std::string source = dir.File("source.pnm");
    const std::string jpeg = dir.File("picture.jpg");
    WritePnm(source, MakeTestPicture(203, 131, c.channels));
    ASSERT_TRUE(
        RunQuiet(std::string("cjpeg -quality 85 ") + c.cjpegOptions + " -outfile " + jpeg + " " + source));

    for (int k : {1, 2, 4, 8}) {
        SCOPED_TRACE(k);
        const std::string reference = dir.File("reference.pnm");
        ASSERT_TRUE(
            RunQuiet("djpeg -scale 1/" + std::to_string(k) + " -pnm -outfile " + reference + " " + jpeg));
        const Pnm expected = ReadPnm(reference);
        // Reduced sizes round up: at k = 4, 203 gives 206 / 4 = 51 and 131 gives 134 / 4 = 33.
        ASSERT_EQ(expected.width, (203 + k - 1) / k);
        ASSERT_EQ(expected.height, (131 + k - 1) / k);

        // A reader delivers its picture only once, so each reduction needs a freshly opened one.
        CFileJPEG file;
        ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
        // Open reports the full size whatever reduction follows, because the target block is not
        // known yet.
        EXPECT_EQ(file.width, 203);
        EXPECT_EQ(file.height, 131);
        EXPECT_EQ(file.bitsPerPixel, c.channels * 8);
        // Colour files report 4:4:4 whatever their own sampling, and so does the file coded as
        // RGB.
        EXPECT_EQ(file.nativeLayout, c.channels == 1 ? kFormatGrey : kFormatYuv444);
        // The block's size is the only thing that tells Read which reduction is wanted. It equals
        // djpeg's output size, so no further scaling is needed and the pixels can be compared with
        // no tolerance.
        CDIB block(32, expected.width, expected.height, false);
        ASSERT_EQ(file.Read(&block), 1);
        EXPECT_EQ(MaxDifference(&block, expected), 0);
    }
}

TEST_P(JpegDecodeTest, TwentyFourBitTargetsMatchToo) {
    const DecodeCase& c = GetParam();
    const std::string source = dir.File("source.pnm");
    const std::string jpeg = dir.File("picture.jpg");
    WritePnm(source, MakeTestPicture(64, 47, c.channels));
    ASSERT_TRUE(RunQuiet(std::string("cjpeg ") + c.cjpegOptions + " -outfile " + jpeg + " " + source));
    ASSERT_TRUE(RunQuiet("djpeg -scale 1/2 -pnm -outfile " + dir.File("ref.pnm") + " " + jpeg));
    CFileJPEG file;
    ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
    // Half of 64 x 47 with the odd height rounded up: 32 x (47 + 1) / 2 = 24.
    CDIB block(24, 32, 24, false);
    ASSERT_EQ(file.Read(&block), 1);
    EXPECT_EQ(MaxDifference(&block, ReadPnm(dir.File("ref.pnm"))), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegDecode, GreyFileGivesEqualChannels) {
    FilesTempDir dir;
    WritePnm(dir.File("g.pgm"), MakeTestPicture(40, 30, 1));
    ASSERT_TRUE(RunQuiet("cjpeg -outfile " + dir.File("g.jpg") + " " + dir.File("g.pgm")));
    auto block = LoadJpegToDib(dir.File("g.jpg").c_str());
    ASSERT_TRUE(block);
    BlockLock lock(block.get());
    for (int i = 0; i < 40 * 30; ++i) {
        // Steps through the pixels as one run of 4 bytes each, which relies on 32-bit pixels and
        // rows of exactly 160 bytes with no padding.
        const uint8_t* p = lock.pixels() + i * 4;
        ASSERT_EQ(p[0], p[1]);
        ASSERT_EQ(p[1], p[2]);
    }
}

// CMYK files (ImageMagick writes Adobe-inverted inks) must come out in the right colours.
TEST(JpegDecode, CmykFileIsConvertedToRgb) {
    FilesTempDir dir;
    WritePnm(dir.File("s.ppm"), MakeTestPicture(48, 32));
    ASSERT_TRUE(Magick("convert", dir.File("s.ppm") + " -colorspace CMYK -quality 95 " + dir.File("c.jpg")));
    // The reference is made from the JPEG, not from the source picture, so coding loss is on both
    // sides and the small tolerance only has to cover differences in decoding and ink conversion.
    ASSERT_TRUE(Magick("convert", dir.File("c.jpg") + " -colorspace sRGB -depth 8 " + dir.File("ref.ppm")));
    auto block = LoadJpegToDib(dir.File("c.jpg").c_str());
    ASSERT_TRUE(block);
    EXPECT_LE(MaxDifference(block.get(), ReadPnm(dir.File("ref.ppm"))), 2);
}

// A YCCK file made with the library itself: the colours of the CMYK samples it was made from.
TEST(JpegDecode, YcckFileIsConvertedToRgb) {
    const int w = 16, h = 8;
    std::vector<uint8_t> cmyk(size_t(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        // Adobe convention: inverted inks. Plain colour patches keep the lossy error small.
        const int patch = (i % w) / 4;
        // Order is C, M, Y, K, and 255 means no ink. Each patch is a vertical stripe 4 pixels
        // wide.
        const uint8_t inks[4][4] = {
            {255, 255, 255, 255}, {0, 255, 255, 255}, {255, 0, 255, 128}, {60, 200, 90, 220}};
        std::copy_n(inks[patch], 4, &cmyk[size_t(i) * 4]);
    }
    CMemStream memory(nullptr, 1 << 16);
    {
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        // The error handler must be in place before the compressor is created, since creation
        // already reports through it.
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        // Starting from null and zero makes the library allocate the output buffer, which the
        // caller then has to free.
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = w;
        c.image_height = h;
        c.input_components = 4;
        c.in_color_space = JCS_CMYK;
        jpeg_set_defaults(&c);
        // Must follow jpeg_set_defaults, which would otherwise choose plain CMYK for CMYK input.
        // Choosing YCCK also turns on the Adobe marker that names the transform.
        jpeg_set_colorspace(&c, JCS_YCCK);
        jpeg_set_quality(&c, 100, TRUE);
        jpeg_start_compress(&c, TRUE);
        for (int y = 0; y < h; ++y) {
            JSAMPROW row = &cmyk[size_t(y) * w * 4];
            jpeg_write_scanlines(&c, &row, 1);
        }
        // Finishing flushes the last data and sets the final pointer and size, so the copy into
        // the stream comes after it.
        jpeg_finish_compress(&c);
        memory.Write(out, int(size));
        jpeg_destroy_compress(&c);
        free(out);
    }
    // Back to the first byte, so that reading starts at the file's beginning and not behind the
    // bytes just written.
    memory.Seek(0, 0);
    auto block = LoadJpegScaled(0, 0, 32, false, &memory, nullptr);
    ASSERT_TRUE(block);
    BlockLock lock(block.get());
    // Fourth patch: B = 90 x 220 / 255 = 78, G = 200 x 220 / 255 = 173, R = 60 x 220 / 255 = 52.
    const int expected[4][3] = {
        {255, 255, 255}, {255, 255, 0}, {128, 0, 128}, {78, 173, 52}};  // B,G,R = inks x k / 255
    for (int patch = 0; patch < 4; ++patch) {
        // Samples row 3 at columns 1, 5, 9 and 13, inside each stripe and off its outer columns.
        // The stride counts bytes.
        const uint8_t* p = lock.pixels() + 4 * (patch * 4 + 1) + 3 * block->stride;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], expected[patch][c], 6) << patch << " " << c;
    }
}

// Targets smaller than any reduction: decoded at the largest reduction that still covers them, then scaled.
TEST(JpegDecode, ScaledTargetsStayCloseToTheReducedDecode) {
    FilesTempDir dir;
    // A gradient without edges, so the choice of scaling filter hardly affects the result.
    Pnm smooth{800, 600, 3, std::vector<uint8_t>(800 * 600 * 3)};
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            uint8_t* p = smooth.data.data() + (size_t(y) * 800 + x) * 3;
            p[0] = uint8_t(x * 255 / 799);
            p[1] = uint8_t(y * 255 / 599);
            p[2] = uint8_t((x + y) * 255 / 1398);
        }
    WritePnm(dir.File("s.ppm"), smooth);
    ASSERT_TRUE(RunQuiet("cjpeg -outfile " + dir.File("s.jpg") + " " + dir.File("s.ppm")));

    // 800 x 600 into a 320 x 320 box: 1/2 (400 x 300) fits, then shrunk to 320 x 240.
    CFileJPEG file;
    ASSERT_TRUE(file.Open(dir.File("s.jpg").c_str(), 0, nullptr));
    // A 1/4 decode would be 200 x 150, too small for the 320 x 240 result, so 1/2 is the largest
    // usable reduction.
    auto block = ReadMediaFileToBlock(&file, 320, 320, 32, true, nullptr);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->width, 320);
    EXPECT_EQ(block->height, 240);
    Pnm scaled{320, 240, 3, std::vector<uint8_t>(320 * 240 * 3)};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Each output pixel covers 2.5 source pixels, and adding 1 picks one near the middle.
            // The last column gives 797 + 1 = 798, still inside the 800.
            const int sx = x * 800 / 320 + 1, sy = y * 600 / 240 + 1;
            std::copy_n(smooth.At(sx, sy), 3, scaled.data.data() + (size_t(y) * 320 + x) * 3);
        }
    EXPECT_LE(MeanDifference(block.get(), scaled), 2.0);

    // Without keeping the aspect the block is the reduced decode size.
    CFileJPEG again;
    ASSERT_TRUE(again.Open(dir.File("s.jpg").c_str(), 0, nullptr));
    auto reduced = ReadMediaFileToBlock(&again, 100, 100, 32, false, nullptr);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->width, 100);
    // 1/8 of 800 x 600 is 100 x 75, so the box's height of 100 is not filled.
    EXPECT_EQ(reduced->height, 75);
}

TEST(JpegDecode, LoadJpegScaledWithoutBoxGivesTheWholePicture) {
    FilesTempDir dir;
    WritePnm(dir.File("s.ppm"), MakeTestPicture(33, 17));
    ASSERT_TRUE(RunQuiet("cjpeg -outfile " + dir.File("s.jpg") + " " + dir.File("s.ppm")));
    ASSERT_TRUE(RunQuiet("djpeg -pnm -outfile " + dir.File("ref.ppm") + " " + dir.File("s.jpg")));
    std::vector<uint8_t> bytes = ReadFileBytes(dir.File("s.jpg"));
    CMemStream memory(bytes.data(), int(bytes.size()));
    memory.size = int64_t(bytes.size());
    // Width and height of zero or less mean no box, so nothing is scaled and the result must equal
    // djpeg's exactly.
    auto block = LoadJpegScaled(-1, 0, 24, true, &memory, nullptr);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->bitsPerPixel, 24);
    EXPECT_EQ(MaxDifference(block.get(), ReadPnm(dir.File("ref.ppm"))), 0);
}

}  // namespace
