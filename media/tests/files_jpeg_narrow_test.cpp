// Pictures one or a few pixels wide or high through the planar and packed YUV paths: decoded against djpeg's
// own output of the same file, and encoded from blocks whose every pixel must come back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "files_jpeg_test_util.h"
#include "files_jpeg_yuv_util.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"

namespace {

// Strong colours, each pixel its own, all well inside the RGB cube so no decoded value is clipped: Cr stays
// far above neutral, so lost or grey chroma shows.
Pnm MakeNarrowPicture(int width, int height) {
    Pnm pnm = Pnm::Blank(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pnm.At(x, y);
            p[0] = uint8_t(160 + (x * 17 + y * 5) % 40);
            p[1] = uint8_t(60 + (x * 7 + y * 13) % 30);
            p[2] = uint8_t(110 + (x * 11 + y * 19) % 40);
        }
    return pnm;
}

class JpegNarrowTest : public ::testing::Test {
  public:
    // The picture coded by cjpeg with the given options.
    std::string Cjpeg(const Pnm& picture, const std::string& options) {
        const std::string source = dir.File("s.ppm"), jpeg = dir.File("s.jpg");
        WritePnm(source, picture);
        EXPECT_TRUE(RunQuiet("cjpeg -quality 95 " + options + " -outfile " + jpeg + " " + source));
        return jpeg;
    }
    Pnm Djpeg(const std::string& jpeg, const std::string& options) {
        const std::string out = dir.File("r.pnm");
        EXPECT_TRUE(RunQuiet("djpeg -pnm " + options + " -outfile " + out + " " + jpeg));
        return ReadPnm(out);
    }

  protected:
    FilesTempDir dir;
};

struct NarrowCase {
    int width, height;
    const char* sampling;  // cjpeg's options
};

std::string CaseName(const ::testing::TestParamInfo<NarrowCase>& info) {
    std::string sampling = info.param.sampling;
    sampling = sampling.substr(sampling.find_first_not_of('-'));
    for (char& c : sampling)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" + sampling;
}

class JpegNarrowDecodeTest : public JpegNarrowTest, public ::testing::WithParamInterface<NarrowCase> {};

// Same-size decodes: the luma is djpeg's grey output to the sample; each chroma sample is the mean of djpeg's
// colours over the pixels it stands for (the file's own samples when the file is 4:2:0 too, as djpeg
// -nosmooth shows them). A grey file, or a grey block, has neutral chroma.
TEST_P(JpegNarrowDecodeTest, PlanesMatchDjpeg) {
    const NarrowCase& c = GetParam();
    const std::string jpeg = Cjpeg(MakeNarrowPicture(c.width, c.height), c.sampling);
    const Pnm luma = Djpeg(jpeg, "-grayscale");
    ASSERT_EQ(luma.width, c.width);
    ASSERT_EQ(luma.height, c.height);
    const bool file420 = std::string(c.sampling) == "-sample 2x2";
    for (int layout : {kFormatYuv420, kFormatYuv422, kFormatYuv444, kFormatGrey}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        const Pnm colour = Djpeg(jpeg, layout == kFormatYuv420 && file420 ? "-nosmooth" : "");
        CFileJPEG file;
        ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
        CYUV yuv(c.width, c.height, layout);
        ASSERT_EQ(file.Read(&yuv), 1);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(yuv.yPlane[y * yuv.yPitch + x], luma.At(x, y)[0]) << x << "," << y;
        const int xStep = yuv.HasHalfWidthChroma() ? 2 : 1, yStep = yuv.HasHalfHeightChroma() ? 2 : 1;
        for (int cy = 0; cy < yuv.ChromaHeight(); ++cy)
            for (int cx = 0; cx < yuv.ChromaWidth(); ++cx) {
                double cb = 0, cr = 0;
                int pixels = 0;
                for (int y = cy * yStep; y < std::min((cy + 1) * yStep, c.height); ++y)
                    for (int x = cx * xStep; x < std::min((cx + 1) * xStep, c.width); ++x, ++pixels) {
                        const bool grey = colour.channels == 1 || layout == kFormatGrey;
                        cb += grey ? 128 : RgbToCb(colour.At(x, y));
                        cr += grey ? 128 : RgbToCr(colour.At(x, y));
                    }
                ASSERT_NEAR(yuv.uPlane[cy * yuv.uPitch + cx], cb / pixels, 2) << cx << "," << cy;
                ASSERT_NEAR(yuv.vPlane[cy * yuv.vPitch + cx], cr / pixels, 2) << cx << "," << cy;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegNarrowDecodeTest,
                         ::testing::Values(NarrowCase{1, 1, "-sample 2x2"}, NarrowCase{1, 7, "-sample 2x2"},
                                           NarrowCase{7, 1, "-sample 2x2"}, NarrowCase{2, 1, "-sample 2x2"},
                                           NarrowCase{1, 2, "-sample 2x2"}, NarrowCase{3, 5, "-sample 2x2"},
                                           NarrowCase{1, 1, "-sample 2x1"}, NarrowCase{1, 7, "-sample 2x1"},
                                           NarrowCase{7, 1, "-sample 2x1"}, NarrowCase{1, 1, "-sample 1x1"},
                                           NarrowCase{1, 7, "-sample 1x1"}, NarrowCase{7, 1, "-sample 1x1"},
                                           NarrowCase{2, 1, "-sample 1x1"}, NarrowCase{3, 5, "-sample 1x1"},
                                           NarrowCase{1, 1, "-grayscale"}, NarrowCase{1, 7, "-grayscale"},
                                           NarrowCase{7, 1, "-grayscale"}),
                         CaseName);

// Scaled decodes of a file one pixel wide read its chroma through the row reader; one colour throughout, so
// every pixel of the block, whatever its size, has that colour.
struct ScaledCase {
    int fileWidth, fileHeight;
    int width, height, layout;
};

class JpegNarrowScaledTest : public JpegNarrowTest, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(JpegNarrowScaledTest, EveryPixelHasTheFileColour) {
    const ScaledCase& c = GetParam();
    Pnm flat = Pnm::Blank(c.fileWidth, c.fileHeight, 3);
    for (size_t i = 0; i < flat.data.size(); i += 3) {
        flat.data[i] = 190;
        flat.data[i + 1] = 70;
        flat.data[i + 2] = 120;
    }
    const std::string jpeg = Cjpeg(flat, "-sample 2x2");
    const Pnm reference = Djpeg(jpeg, "");
    ASSERT_EQ(reference.width, c.fileWidth);
    CFileJPEG file;
    ASSERT_TRUE(file.Open(jpeg.c_str(), 0, nullptr));
    CYUV yuv(c.width, c.height, c.layout);
    ASSERT_EQ(file.Read(&yuv), 1);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int rgb[3];
            PlanarPixelRgb(yuv, x, y, rgb);
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_NEAR(rgb[channel], reference.At(0, 0)[channel], 4) << x << "," << y << " " << channel;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegNarrowScaledTest,
                         ::testing::Values(ScaledCase{1, 7, 2, 14, kFormatYuv420},
                                           ScaledCase{1, 7, 1, 3, kFormatYuv420},
                                           ScaledCase{1, 1, 4, 4, kFormatYuv422},
                                           ScaledCase{1, 5, 3, 10, kFormatYuv422},
                                           ScaledCase{1, 9, 1, 4, kFormatYuv422}));

// Encoding: every pixel's own luma comes back with the block's chroma (one chroma value throughout, so the
// encoder's own chroma subsampling changes nothing).
constexpr int kU = 100, kV = 170;

int LumaAt(int x, int y) {
    return 60 + (x * 47 + y * 29) % 130;
}

// Largest channel difference between djpeg's reading of the encoded block and the colours it was given.
int EncodedVersusLuma(CImgBlock* block, JpegNarrowTest& test, const std::string& out, bool greyChroma) {
    if (WriteBlockAsJpeg(block, out.c_str(), 100, nullptr) != 1) return 999;
    const Pnm back = test.Djpeg(out, "");
    if (back.width != block->width || back.height != block->height) return 999;
    int worst = 0;
    for (int y = 0; y < block->height; ++y)
        for (int x = 0; x < block->width; ++x) {
            int rgb[3];
            YuvToRgb(LumaAt(x, y), greyChroma ? 128 : kU, greyChroma ? 128 : kV, rgb);
            for (int channel = 0; channel < 3; ++channel) {
                const int got = back.channels == 1 ? back.At(x, y)[0] : back.At(x, y)[channel];
                worst = std::max(worst, std::abs(got - rgb[channel]));
            }
        }
    return worst;
}

struct EncodeSize {
    int width, height;
};

class JpegNarrowEncodeTest : public JpegNarrowTest, public ::testing::WithParamInterface<EncodeSize> {};

TEST_P(JpegNarrowEncodeTest, PlanarBlocksKeepEveryPixel) {
    const EncodeSize& s = GetParam();
    for (int layout : {kFormatYuv420, kFormatYuv422, kFormatYuv444, kFormatGrey}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        CYUV yuv(s.width, s.height, layout);
        ASSERT_TRUE(yuv.buffer);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                yuv.yPlane[y * yuv.yPitch + x] = uint8_t(LumaAt(x, y));
        if (layout != kFormatGrey) {
            for (int cy = 0; cy < yuv.ChromaHeight(); ++cy)
                for (int cx = 0; cx < yuv.ChromaWidth(); ++cx) {
                    yuv.uPlane[cy * yuv.uPitch + cx] = kU;
                    yuv.vPlane[cy * yuv.vPitch + cx] = kV;
                }
        }
        EXPECT_LE(EncodedVersusLuma(&yuv, *this, dir.File("planar.jpg"), layout == kFormatGrey), 3);
    }
}

TEST_P(JpegNarrowEncodeTest, PackedBlocksKeepEveryPixel) {
    const EncodeSize& s = GetParam();
    MemoryYuy2Block packed(s.width, s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            uint8_t* pair = packed.Pair(x, y);
            pair[x % 2 * 2] = uint8_t(LumaAt(x, y));
            pair[1] = kU;
            pair[3] = kV;
        }
    EXPECT_LE(EncodedVersusLuma(&packed, *this, dir.File("packed.jpg"), false), 3);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegNarrowEncodeTest,
                         ::testing::Values(EncodeSize{1, 1}, EncodeSize{1, 7}, EncodeSize{7, 1},
                                           EncodeSize{2, 1}, EncodeSize{1, 2}, EncodeSize{3, 5},
                                           EncodeSize{5, 3}),
                         [](const ::testing::TestParamInfo<EncodeSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
