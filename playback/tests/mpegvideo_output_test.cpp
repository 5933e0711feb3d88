// The picture stores and output of the MPEG video decoder: display order, reduced scales, CPU levels and
// the output formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "core/services/CpuLevel.h"
#include "playback/tests/MpegVideoBitWriter.h"
#include "playback/tests/MpegVideoTestSupport.h"

namespace {

using mpeg::MemoryVideoInput;
using mpeg::MpegVideoDecoder;
using mpegvideo_test::DecodeAll;
using mpegvideo_test::MakeStream;
using mpegvideo_test::ReadBytes;
using mpegvideo_test::WorstPsnr;

// Stores a SIMD level for the decoders made in its lifetime.
class ScopedSimdLevel {
  public:
    explicit ScopedSimdLevel(int level) : m_saved(CachedCpuSimdLevel()) { g_cpuSimdLevel.store(level); }
    ~ScopedSimdLevel() { g_cpuSimdLevel.store(m_saved); }

  private:
    int m_saved;
};

class MpegVideoOutputTest : public ::testing::Test {
  protected:
    static std::vector<std::uint8_t> Stream(const std::string& name, int width, int height, int frames,
                                            const std::string& args) {
        const std::string path = MakeStream(dir(), name, width, height, frames, args);
        return ReadBytes(path);
    }
    static const test_support::TempDir& dir() {
        static const test_support::TempDir folder("mpegvideo-output");
        return folder;
    }
};

// Body of the child process below: reports the level and which 8x8 transform a decoder would use.
TEST(MpegVideoKernelLevel, DISABLED_ReportLevel) {
    const int level = CachedCpuSimdLevel();
    std::printf("kernel level %d sse2-idct %d\n", level,
                mpeg::KernelsForLevel(level).idct8x8 == &mpeg::Idct8x8Sse2);
}

// VISTRELLE_CPU_LEVEL forces the level, and with it the kernel members, of a whole process.
TEST(MpegVideoKernelLevel, EnvironmentForcesTheLevel) {
    for (const auto& [level, sse2] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 1}}) {
        const auto result = test_support::RunCommand(
            "VISTRELLE_CPU_LEVEL=" + std::to_string(level) + " /proc/" + std::to_string(getpid()) +
            "/exe --gtest_also_run_disabled_tests --gtest_filter=MpegVideoKernelLevel.DISABLED_ReportLevel");
        ASSERT_TRUE(result.Ok()) << result.errors;
        EXPECT_NE(result.output.find("kernel level " + std::to_string(level) + " sse2-idct " +
                                     std::to_string(sse2)),
                  std::string::npos)
            << result.output;
    }
}

TEST_F(MpegVideoOutputTest, KernelLevelsPickTheirMembersAndDecodeAlike) {
    EXPECT_EQ(mpeg::KernelsForLevel(0).idct8x8, &mpeg::Idct8x8);
    EXPECT_EQ(mpeg::KernelsForLevel(1).idct8x8, &mpeg::Idct8x8Sse2);
    EXPECT_EQ(mpeg::KernelsForLevel(1).addBlock, &mpeg::AddBlockSse2);
    EXPECT_EQ(mpeg::KernelsForLevel(1).idctHalf, &mpeg::IdctHalfSse2);
    EXPECT_EQ(mpeg::KernelsForLevel(2).idctHalf, &mpeg::IdctHalf);
    const auto stream = Stream("levels.m2v", 176, 144, 9, "-c:v mpeg2video -q:v 3 -bf 2 -g 9 -f mpeg2video");
    std::vector<mpegvideo_test::Picture> plain, sse2;
    {
        ScopedSimdLevel level(0);
        plain = DecodeAll(stream);
    }
    {
        ScopedSimdLevel level(1);
        sse2 = DecodeAll(stream);
    }
    ASSERT_EQ(plain.size(), 9u);
    // The SSE2 transform rounds differently from the plain one (within one per sample), nothing more.
    EXPECT_GE(WorstPsnr(plain, sse2), 48);
}

// At quarter and eighth scale the prediction's vector member (4- and 2-sample rows) decodes every picture
// exactly as the plain one, frame and field predictions alike: the MMX level differs from the plain level
// there only in its prediction member.
TEST_F(MpegVideoOutputTest, ReducedScalesDecodeAlikeWithTheVectorPrediction) {
    ASSERT_EQ(mpeg::KernelsForLevel(2).formPrediction, &mpeg::FormPredictionSimd);
    ASSERT_EQ(mpeg::KernelsForLevel(2).idctQuarter, &mpeg::IdctQuarter);
    for (const auto& [name, args] :
         {std::pair<std::string, std::string>{"simd_frames.m2v",
                                              "-c:v mpeg2video -q:v 4 -bf 2 -g 9 -f mpeg2video"},
          {"simd_fields.m2v", "-c:v mpeg2video -q:v 4 -bf 2 -g 9 -flags +ilme+ildct -top 1 -f mpeg2video"}}) {
        const auto stream = Stream(name, 176, 144, 9, args);
        for (const int shift : {2, 3}) {
            std::vector<mpegvideo_test::Picture> plain, vector;
            {
                ScopedSimdLevel level(0);
                plain = DecodeAll(stream, shift);
            }
            {
                ScopedSimdLevel level(2);
                vector = DecodeAll(stream, shift);
            }
            ASSERT_EQ(plain.size(), 9u) << name;
            for (std::size_t i = 0; i < plain.size(); ++i) {
                EXPECT_EQ(plain[i].y, vector[i].y) << name << " shift " << shift << " picture " << i;
                EXPECT_EQ(plain[i].cb, vector[i].cb) << name << " shift " << shift << " picture " << i;
                EXPECT_EQ(plain[i].cr, vector[i].cr) << name << " shift " << shift << " picture " << i;
            }
        }
    }
}

// Reduced-scale decoding approximates the full picture reduced by box means: intra pictures to within
// rounding (eighth scale exactly), predicted ones less closely, since their half-sample predictions at the
// reduced scale and their scaled vectors drift from it along the group (measured 31.5, 27.1 and 20.5 dB on
// the worst plane, the detailed chroma plane of the pattern).
TEST_F(MpegVideoOutputTest, ReducedScalesApproximateTheReducedFullPicture) {
    const auto stream = Stream("scales.m2v", 176, 144, 6, "-c:v mpeg2video -q:v 3 -bf 1 -g 6 -f mpeg2video");
    const auto full = DecodeAll(stream);
    ASSERT_EQ(full.size(), 6u);
    const double minimum[] = {0, 30, 26, 19};
    for (int shift = 1; shift <= 3; ++shift) {
        const auto reduced = DecodeAll(stream, shift);
        std::vector<mpegvideo_test::Picture> expected;
        for (const auto& p : full)
            expected.push_back(mpegvideo_test::Reduce(p, shift));
        const double psnr = WorstPsnr(reduced, expected);
        RecordProperty("psnr_shift_" + std::to_string(shift), std::to_string(psnr));
        EXPECT_GE(psnr, minimum[shift]) << "scale shift " << shift;
    }
}

// After I0 and P1 the display picture is I0; after a B picture it is the B picture.
TEST_F(MpegVideoOutputTest, DisplayPictureFollowsTheStores) {
    const auto stream = Stream("order.m2v", 64, 48, 4, "-c:v mpeg2video -bf 1 -g 4 -f mpeg2video");
    MemoryVideoInput input(stream);
    MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    decoder.SetOutput(0, MpegVideoDecoder::kOutputPlanar, 0);
    std::uint8_t *iy, *icb, *icr, *py, *pcb, *pcr, *by, *bcb, *bcr, *dy, *dcb, *dcr;
    ASSERT_TRUE(decoder.NextPicture(0, false));
    ASSERT_EQ(decoder.pictureCodingType, 1);
    decoder.DecodePictureToPlanes(&iy, &icb, &icr);
    ASSERT_TRUE(decoder.NextPicture(0, false));
    ASSERT_EQ(decoder.pictureCodingType, 2);
    decoder.DecodePictureToPlanes(&py, &pcb, &pcr);
    decoder.GetPicturePlanes(&dy, &dcb, &dcr);
    EXPECT_EQ(dy, iy);
    EXPECT_EQ(dcr, icr);
    EXPECT_NE(py, iy);
    ASSERT_TRUE(decoder.NextPicture(0, false));
    ASSERT_EQ(decoder.pictureCodingType, 3);
    decoder.DecodePictureToPlanes(&by, &bcb, &bcr);
    decoder.GetPicturePlanes(&dy, &dcb, &dcr);
    EXPECT_EQ(dy, by);
    decoder.Close();
}

// A field-coded I frame, both fields in one call: the top field's rows come out 135 (DC difference +7),
// the bottom field's 121 (-7), and the planes returned are the frame store's, for either field order.
TEST_F(MpegVideoOutputTest, FieldPicturesDecodeBothFieldsIntoOneFrame) {
    for (const bool topFirst : {true, false}) {
        mpegvideo_test::BitWriter w;
        w.SequenceHeader(32, 32, 3).SequenceExtension(false).GroupHeader();
        const int first = topFirst ? 1 : 2, second = topFirst ? 2 : 1;
        w.PictureHeader(0, 1).PictureCodingExtension(first, false).FlatIntraSlice(0, 2, first == 1 ? 7 : -7);
        w.PictureHeader(0, 1)
            .PictureCodingExtension(second, false)
            .FlatIntraSlice(0, 2, second == 1 ? 7 : -7);
        w.StartCode(0xB7);
        MemoryVideoInput input(w.Bytes());
        MpegVideoDecoder decoder;
        ASSERT_TRUE(decoder.Open(input));
        decoder.SetOutput(0, MpegVideoDecoder::kOutputPlanar, 0);
        ASSERT_EQ(decoder.NextPicture(0, false), 1);
        std::uint8_t *y, *cb, *cr;
        decoder.DecodePictureToPlanes(&y, &cb, &cr);
        EXPECT_TRUE(decoder.secondField);
        for (int row = 0; row < 32; ++row)
            for (int x = 0; x < 32; x += 5)
                EXPECT_EQ(y[row * 32 + x], row % 2 ? 121 : 135) << row << "," << x;
        EXPECT_EQ(cb[15 * 16 + 15], 128);
        EXPECT_EQ(decoder.NextPicture(0, false), 0);
        decoder.Close();
    }
}

// Decodes the first two pictures of a stream with the output set as given and converts the display
// picture (the first) into a buffer; returns the buffer and the display planes.
struct Converted {
    std::vector<std::uint8_t> target;
    mpegvideo_test::Picture display;  // at the coded size
};

Converted DecodeAndConvertFirst(const std::vector<std::uint8_t>& stream, int format, int stride,
                                std::size_t bytes) {
    MemoryVideoInput input(stream);
    MpegVideoDecoder decoder;
    Converted result;
    if (!decoder.Open(input)) return result;
    decoder.SetOutput(0, format, stride);
    result.target.assign(bytes, 0xEE);
    for (int i = 0; i < 2 && decoder.NextPicture(0, false); ++i)
        decoder.DecodeAndConvert(result.target.data(), true);
    std::uint8_t *y, *cb, *cr;
    decoder.GetPicturePlanes(&y, &cb, &cr);
    result.display = mpegvideo_test::CropPlanes(decoder, y, cb, cr, decoder.lumaWidth, decoder.lumaHeight);
    decoder.Close();
    return result;
}

TEST_F(MpegVideoOutputTest, PlanarOutputIsI420AtItsWidthAndYv12AtAWiderStride) {
    const auto stream = Stream("planar.m2v", 64, 48, 2, "-c:v mpeg2video -g 1 -f mpeg2video");
    const int w = 64, h = 48;
    const auto tight = DecodeAndConvertFirst(stream, MpegVideoDecoder::kOutputPlanar, w, w * h * 2);
    ASSERT_FALSE(tight.display.y.empty());
    const std::size_t cbAt = w * h, crAt = cbAt + w * h / 4;  // both already 16-byte aligned here
    EXPECT_TRUE(std::equal(tight.display.y.begin(), tight.display.y.end(), tight.target.begin()));
    EXPECT_TRUE(std::equal(tight.display.cb.begin(), tight.display.cb.end(), tight.target.begin() + cbAt));
    EXPECT_TRUE(std::equal(tight.display.cr.begin(), tight.display.cr.end(), tight.target.begin() + crAt));

    const int stride = 96;
    const auto wide = DecodeAndConvertFirst(stream, MpegVideoDecoder::kOutputPlanar, stride, stride * h * 2);
    for (int row = 0; row < h; ++row)
        EXPECT_TRUE(std::equal(wide.display.y.begin() + row * w, wide.display.y.begin() + (row + 1) * w,
                               wide.target.begin() + row * stride));
    // YV12: Cr rows first, two per target row, then Cb.
    const std::size_t chromaAt = static_cast<std::size_t>(h * stride);
    for (int row = 0; row < h / 2; ++row) {
        const std::size_t at = chromaAt + static_cast<std::size_t>(row / 2 * stride + (row & 1) * stride / 2);
        EXPECT_TRUE(std::equal(wide.display.cr.begin() + row * w / 2,
                               wide.display.cr.begin() + (row + 1) * w / 2,
                               wide.target.begin() + static_cast<std::ptrdiff_t>(at)));
        const std::size_t cbRowAt = at + static_cast<std::size_t>(h / 4 * stride);
        EXPECT_TRUE(std::equal(wide.display.cb.begin() + row * w / 2,
                               wide.display.cb.begin() + (row + 1) * w / 2,
                               wide.target.begin() + static_cast<std::ptrdiff_t>(cbRowAt)));
    }
}

TEST_F(MpegVideoOutputTest, PackedAndRgbOutputs) {
    const auto stream = Stream("packed.m2v", 64, 48, 2, "-c:v mpeg2video -g 1 -f mpeg2video");
    const int w = 64, h = 48;
    const auto yuy2 = DecodeAndConvertFirst(stream, MpegVideoDecoder::kOutputYuy2, 2 * w, 2 * w * h);
    ASSERT_FALSE(yuy2.display.y.empty());
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 7}, std::pair{62, 47}}) {
        const std::uint8_t* pixel = yuy2.target.data() + y * 2 * w + x * 2;
        EXPECT_EQ(pixel[0], yuy2.display.y[static_cast<std::size_t>(y * w + x)]);
        EXPECT_EQ(pixel[1], yuy2.display.cb[static_cast<std::size_t>(y / 2 * w / 2 + x / 2)]);
        EXPECT_EQ(pixel[3], yuy2.display.cr[static_cast<std::size_t>(y / 2 * w / 2 + x / 2)]);
    }
    // A stride below four bytes a pixel gets 24-bit pixels whatever the format code says.
    const auto rgb24 = DecodeAndConvertFirst(stream, MpegVideoDecoder::kOutputRgb32, 3 * w, 3 * w * h);
    const auto rgb32 = DecodeAndConvertFirst(stream, MpegVideoDecoder::kOutputRgb32, 4 * w, 4 * w * h);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{33, 20}, std::pair{63, 47}}) {
        const int luma = rgb24.display.y[static_cast<std::size_t>(y * w + x)];
        const int cb = rgb24.display.cb[static_cast<std::size_t>(y / 2 * w / 2 + x / 2)] - 128;
        const int blue = std::clamp((256 * luma + 454 * cb) >> 8, 0, 255);
        EXPECT_NEAR(rgb24.target[static_cast<std::size_t>(y * 3 * w + 3 * x)], blue, 1);
        EXPECT_EQ(rgb32.target[static_cast<std::size_t>(y * 4 * w + 4 * x)],
                  rgb24.target[static_cast<std::size_t>(y * 3 * w + 3 * x)]);
    }
}

// Once a sequence header says the sequence is interlaced, the display picture is blended line by line
// before conversion; the stores keep the fields as decoded.
TEST_F(MpegVideoOutputTest, InterlacedSequencesAreDeinterlacedForOutput) {
    const auto stream =
        Stream("interlaced.m2v", 64, 64, 4, "-c:v mpeg2video -g 1 -flags +ilme+ildct -f mpeg2video");
    MemoryVideoInput input(stream);
    MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    EXPECT_TRUE(decoder.progressiveSequence);
    const int w = decoder.lumaWidth, h = decoder.lumaHeight;
    decoder.SetOutput(0, MpegVideoDecoder::kOutputPlanar, 0);
    std::vector<std::uint8_t> target(static_cast<std::size_t>(w * h * 2));
    decoder.SetOutput(0, MpegVideoDecoder::kOutputPlanar, w);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(decoder.NextPicture(0, false));
        decoder.DecodeAndConvert(target.data(), true);
    }
    EXPECT_FALSE(decoder.progressiveSequence);
    std::uint8_t *y, *cb, *cr;
    decoder.GetPicturePlanes(&y, &cb, &cr);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; x += 7) {
            const int above = y[std::max(row - 1, 0) * w + x], below = y[(row == 0 ? 1 : row) * w + x];
            EXPECT_EQ(target[static_cast<std::size_t>(row * w + x)], (above + below + 1) >> 1)
                << row << "," << x;
        }
    decoder.Close();
}

}  // namespace
