// Decoding into and encoding from the planar and packed YUV blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "files_jpeg_test_util.h"
#include "files_jpeg_yuv_util.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"

namespace {

// Largest difference between the planes turned into RGB and a PPM.
int PlanesVersusPpm(const CYUV& yuv, const Pnm& ppm) {
    // PlanarPixelRgb takes one stored chroma sample per pixel without interpolating, so the
    // reference must be upsampled the same way. The loops follow the size of the planes, so the
    // PPM has to be at least that large and have three channels.
    int worst = 0;
    for (int y = 0; y < yuv.height; ++y) {
        for (int x = 0; x < yuv.width; ++x) {
            int rgb[3];
            PlanarPixelRgb(yuv, x, y, rgb);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(rgb[c] - ppm.At(x, y)[c]));
        }
    }
    return worst;
}

// Makes JPEG files with cjpeg and reference pictures with djpeg in a folder that lives as long as
// one test. The file names are fixed: a second Encode overwrites s.pnm and s.jpg, so an earlier
// returned path then names the new file. Djpeg reuses r.pnm freely, because it returns the picture
// in memory.
class JpegYuvTest : public ::testing::Test {
  protected:
    std::string Encode(const char* options, int w, int h, int channels = 3) {
        const std::string source = dir.File("s.pnm"), jpeg = dir.File("s.jpg");
        WritePnm(source, MakeTestPicture(w, h, channels));
        // EXPECT and not ASSERT, since googletest's ASSERT macros return without a value and do
        // not compile in a function that returns one. A failed command is recorded and the test
        // runs on.
        EXPECT_TRUE(
            RunQuiet(std::string("cjpeg -quality 90 ") + options + " -outfile " + jpeg + " " + source));
        return jpeg;
    }
    // The result has one channel for a greyscale JPEG and three for a colour one, as -pnm picks
    // PGM or PPM by the file.
    Pnm Djpeg(const std::string& jpeg, const char* options = "") {
        EXPECT_TRUE(
            RunQuiet(std::string("djpeg -pnm ") + options + " -outfile " + dir.File("r.pnm") + " " + jpeg));
        return ReadPnm(dir.File("r.pnm"));
    }
    FilesTempDir dir;
};

// A file decoded into a block of its own sampling keeps its own chroma samples (djpeg -nosmooth replicates
// them, as the decoder does for 4:2:0 blocks).
struct OwnSamplingCase {
    // Passed to cjpeg as it stands, so it holds the switch as well as its value.
    const char* sampling;
    int layout;
    // Used for both the file and the block, so that no scaling takes place.
    int width, height;
    const char* djpegOptions;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class JpegOwnSamplingTest : public JpegYuvTest, public ::testing::WithParamInterface<OwnSamplingCase> {};

TEST_P(JpegOwnSamplingTest, PlanesMatchTheReference) {
    const OwnSamplingCase& c = GetParam();
    const std::string jpeg = Encode(c.sampling, c.width, c.height);
    CFileJPEG file;
    ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
    CYUV yuv(c.width, c.height, c.layout);
    ASSERT_EQ(file.Read(&yuv), 1);
    // The small margin covers rounding: YuvToRgb works in floating point, djpeg with its own
    // conversion.
    EXPECT_LE(PlanesVersusPpm(yuv, Djpeg(jpeg, c.djpegOptions)), 2);
}

// With 4:4:4 each pixel has its own chroma, so odd sizes are fine. The 4:2:0 case is even, 46 x
// 30, which gives 23 x 15 chroma samples that each cover a full 2 x 2 group.
INSTANTIATE_TEST_SUITE_P(Samplings, JpegOwnSamplingTest,
                         ::testing::Values(OwnSamplingCase{"-sample 1x1", kFormatYuv444, 45, 31, ""},
                                           OwnSamplingCase{"-sample 2x2", kFormatYuv420, 46, 30,
                                                           "-nosmooth"}));

// Files of other samplings reach 4:2:0 and 4:2:2 blocks through 2 x 2 and 2 x 1 chroma averages.
TEST_F(JpegYuvTest, OtherLayoutsAverageTheChroma) {
    const std::string jpeg = Encode("-sample 1x1", 40, 24);
    const Pnm reference = Djpeg(jpeg);
    for (int layout : {kFormatYuv420, kFormatYuv422}) {
        // A fresh reader for each layout, so each decode starts from a newly opened file.
        CFileJPEG file;
        ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
        CYUV yuv(40, 24, layout);
        ASSERT_EQ(file.Read(&yuv), 1);
        // Each pixel against its own colour: the averaged chroma costs accuracy at the checker edges only.
        int close = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                int rgb[3];
                PlanarPixelRgb(yuv, x, y, rgb);
                // The comparison counts as 1 or 0, so close is the number of pixels whose red is
                // within 24 of the reference.
                close += std::abs(rgb[0] - reference.At(x, y)[0]) <= 24;
            }
        // More than 864 of the 960 pixels must be close; the rest is the allowance for the edges.
        EXPECT_GT(close, 40 * 24 * 9 / 10) << layout;
    }
}

// RGB-coded and CMYK files have no Y, Cb, Cr of their own: their colours are converted.
TEST_F(JpegYuvTest, FilesWithoutChromaAreConvertedForYuvBlocks) {
    const std::string rgb = Encode("-rgb", 30, 20);
    CFileJPEG file;
    ASSERT_TRUE(file.Open(rgb.c_str(), 0, nullptr));
    CYUV yuv(30, 20, kFormatYuv444);
    ASSERT_EQ(file.Read(&yuv), 1);
    // Both sides start from the same JPEG, so compression loss cancels out and only the conversion
    // to YUV and back is measured.
    EXPECT_LE(PlanesVersusPpm(yuv, Djpeg(rgb)), 3);

    // Uses the s.pnm that Encode left in the folder, so it has to come after that call.
    ASSERT_TRUE(Magick("convert", dir.File("s.pnm") + " -colorspace CMYK -quality 95 " + dir.File("c.jpg")));
    // ImageMagick's own conversion of the CMYK file is the reference, not the source picture,
    // which keeps the loss of the JPEG step out of the comparison.
    ASSERT_TRUE(Magick("convert", dir.File("c.jpg") + " -colorspace sRGB -depth 8 " + dir.File("c.ppm")));
    CFileJPEG cmyk;
    ASSERT_TRUE(cmyk.Open(dir.File("c.jpg").c_str(), 0, nullptr));
    CYUV fromCmyk(30, 20, kFormatYuv444);
    ASSERT_EQ(cmyk.Read(&fromCmyk), 1);
    EXPECT_LE(PlanesVersusPpm(fromCmyk, ReadPnm(dir.File("c.ppm"))), 4);
}

TEST_F(JpegYuvTest, GreyFileFillsOnlyTheLuma) {
    const std::string jpeg = Encode("-grayscale", 37, 21, 1);
    CFileJPEG file;
    ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
    // Checked before Read, so Open alone must have found the layout.
    EXPECT_EQ(file.nativeLayout, kFormatGrey);
    CYUV yuv(37, 21, kFormatGrey);
    ASSERT_EQ(file.Read(&yuv), 1);
    // For a grey file djpeg outputs the luma samples themselves, so the comparison below is exact,
    // with no colour conversion in between.
    const Pnm reference = Djpeg(jpeg);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(yuv.yPlane[y * yuv.yPitch + x], reference.At(x, y)[0]);
    // 128 is the neutral value: YuvToRgb then yields R = G = B = Y.
    for (int i = 0; i < yuv.uSize; ++i)
        ASSERT_EQ(yuv.uPlane[i], 128);
}

TEST_F(JpegYuvTest, ScaledGreyDecodeLeavesNeutralChroma) {
    const std::string jpeg = Encode("-grayscale", 80, 60, 1);
    CFileJPEG file;
    ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
    // The block is smaller than the 80 x 60 file and has full chroma planes, although the file has
    // no chroma to fill them with.
    CYUV yuv(30, 20, kFormatYuv444);
    ASSERT_EQ(file.Read(&yuv), 1);
    for (int i = 0; i < 30 * 20; ++i) {
        ASSERT_EQ(yuv.uPlane[i], 128);
        ASSERT_EQ(yuv.vPlane[i], 128);
    }
}

// A colour file scaled into a planar block: the luma mean follows the reduced decode.
TEST_F(JpegYuvTest, ScaledPlanarDecodeKeepsTheBrightness) {
    const std::string jpeg = Encode("-sample 2x2", 203, 131);
    CFileJPEG file;
    ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
    CYUV yuv(77, 50, kFormatYuv420);
    ASSERT_EQ(file.Read(&yuv), 1);
    // The reference is reduced by djpeg to 102 x 66, not to the 77 x 50 of the block. That is
    // enough because only mean brightness is compared.
    const Pnm half = Djpeg(jpeg, "-scale 1/2");
    double expected = 0, got = 0;
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            const uint8_t* p = half.At(x, y);
            // The JFIF luma weights, which turn the reference's R, G, B into the quantity that
            // yPlane stores.
            expected += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 77; ++x)
            got += yuv.yPlane[y * yuv.yPitch + x];
    // Each sum is divided by its own pixel count, as the two pictures differ in size.
    EXPECT_NEAR(got / (77 * 50), expected / (half.width * half.height), 2.0);
}

TEST_F(JpegYuvTest, PackedSurfaceGetsAveragedPairs) {
    const std::string jpeg = Encode("-sample 1x1", 20, 10);
    // One file object per decode, both on the same JPEG; the planar 4:4:4 result then serves as
    // the reference for the packed one.
    CFileJPEG planarFile, packedFile;
    ASSERT_TRUE(planarFile.Open(jpeg.c_str(), 0, nullptr));
    ASSERT_TRUE(packedFile.Open(jpeg.c_str(), 0, nullptr));
    CYUV yuv(20, 10, kFormatYuv444);
    MemoryYuy2Block packed(20, 10);
    ASSERT_EQ(planarFile.Read(&yuv), 1);
    ASSERT_EQ(packedFile.Read(&packed), 1);
    for (int y = 0; y < 10; ++y)
        for (int pair = 0; pair < 10; ++pair) {
            // A pair takes four bytes, Y0, U, Y1, V, and covers two pixels: pair 3 starts at byte
            // 12 and holds pixels 6 and 7.
            const uint8_t* q = packed.pixels.data() + y * packed.stride + pair * 4;
            const uint8_t* u = yuv.uPlane + y * yuv.uPitch + 2 * pair;
            const uint8_t* v = yuv.vPlane + y * yuv.vPitch + 2 * pair;
            ASSERT_EQ(q[0], yuv.yPlane[y * yuv.yPitch + 2 * pair]);
            ASSERT_EQ(q[2], yuv.yPlane[y * yuv.yPitch + 2 * pair + 1]);
            // The margin of 1 leaves the rounding open: for 100 and 101 this division gives 100,
            // while rounding up gives 101.
            ASSERT_NEAR(q[1], (u[0] + u[1]) / 2, 1);
            ASSERT_NEAR(q[3], (v[0] + v[1]) / 2, 1);
        }
}

// Encoding from planar and packed blocks: djpeg reads back the colours the planes hold.
// (The encoder subsamples chroma by the library's default, so the source picture is smooth.)
TEST_F(JpegYuvTest, EncodesFromYuvBlocksDecodeBack) {
    Pnm smooth{32, 16, 3, std::vector<uint8_t>(32 * 16 * 3)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = smooth.data.data() + (y * 32 + x) * 3;
            // No channel wraps: red ends at 40 + 31 * 5 = 195, green at 200 - 15 * 6 = 110 and
            // blue at 90 + 62 + 15 = 167.
            p[0] = uint8_t(40 + x * 5);
            p[1] = uint8_t(200 - y * 6);
            p[2] = uint8_t(90 + x * 2 + y);
        }
    WritePnm(dir.File("smooth.ppm"), smooth);
    const std::string jpeg = dir.File("smooth.jpg");
    ASSERT_TRUE(RunQuiet("cjpeg -quality 100 -sample 1x1 -outfile " + jpeg + " " + dir.File("smooth.ppm")));
    for (int layout : {kFormatYuv444, kFormatYuv420, kFormatGrey}) {
        SCOPED_TRACE(layout);
        CFileJPEG reader;
        ASSERT_TRUE(reader.Open(jpeg.c_str(), 0, nullptr));
        CYUV yuv(32, 16, layout);
        ASSERT_EQ(reader.Read(&yuv), 1);
        const std::string out = dir.File("yuv.jpg");
        ASSERT_EQ(WriteBlockAsJpeg(&yuv, out.c_str(), 100, nullptr), 1);
        // The result is compared with what the planes hold, not with the smooth source. Loss from
        // filling the block therefore does not count, and the grey layout can share the loop.
        const Pnm back = Djpeg(out);
        ASSERT_EQ(back.width, 32);
        ASSERT_EQ(back.height, 16);
        double sum = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                int rgb[3];
                PlanarPixelRgb(yuv, x, y, rgb);
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(rgb[c] - back.At(x, y)[c]);
            }
        // The mean over 32 * 16 * 3 = 1536 channel values.
        EXPECT_LT(sum / (32 * 16 * 3), 3.0);
    }

    // An odd width: 31 pixels need 16 pairs, so a row has 64 bytes and its last pair carries one
    // pixel too many.
    MemoryYuy2Block packed(31, 8);
    for (size_t i = 0; i < packed.pixels.size(); i += 4) {
        packed.pixels[i] = packed.pixels[i + 2] = 150;  // luma
        packed.pixels[i + 1] = 90;                      // U
        packed.pixels[i + 3] = 200;                     // V
    }
    const std::string out = dir.File("yuy2.jpg");
    ASSERT_EQ(WriteBlockAsJpeg(&packed, out.c_str(), 100, nullptr), 1);
    const Pnm back = Djpeg(out);
    // The spare pixel of the last pair must not widen the picture to 32.
    ASSERT_EQ(back.width, 31);
    int rgb[3];
    // The equations give R = 150 + 1.402 * 72 = 251, G = 112 and B = 150 - 1.772 * 38 = 83,
    // rounded.
    YuvToRgb(150, 90, 200, rgb);
    // Column 30 is the last one, drawn from the half-used pair.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(back.At(30, 4)[c], rgb[c], 3);
}

}  // namespace
