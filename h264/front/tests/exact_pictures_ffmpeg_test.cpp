// CAVLC streams of x264 decoded through the video-decoder interface, picture by picture identical to
// ffmpeg's decoding of the same stream with non-reference pictures left unfiltered (the decoder deblocks
// reference pictures only), and every picture handed out intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "h264/front/CpuFeatures.h"
#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/FfmpegExact.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using h264_test::DecodeFile;
using h264_test::Encode;
using h264_test::Encoding;
using h264_test::ExpectFramesEqual;
using h264_test::ExpectSameAsFfmpeg;
using h264_test::FfmpegYuv;

// Covers what CAVLC pictures carry: several slices, B pyramids with spatial and temporal direct, explicit
// and implicit weights, many references, the deblocking offsets and off, chroma QP offsets, constrained
// intra, the 8x8 transform with scaling matrices, odd cropped sizes with a sample aspect ratio.
const Encoding kEncodings[] = {
    {"baseline_slices", "208x144", "baseline", "slices=3:ref=2:partitions=all", ""},
    {"b_pyramid_spatial", "208x144", "main", "cabac=0:bframes=3:b-pyramid=normal:direct=spatial:ref=3", ""},
    {"b_temporal", "208x144", "main", "cabac=0:bframes=3:b-pyramid=none:direct=temporal:ref=2", ""},
    {"weightb", "208x144", "main", "cabac=0:bframes=3:weightb=1:direct=auto", ""},
    {"weightp1", "208x144", "main", "cabac=0:bframes=0:weightp=1:ref=3", "fade=in:0:8"},
    {"weightp2", "208x144", "main", "cabac=0:bframes=2:weightp=2:ref=4", "fade=in:0:8"},
    {"ref16", "176x144", "high", "cabac=0:bframes=2:ref=16:partitions=all", ""},
    {"deblock_offsets", "208x144", "main", "cabac=0:bframes=2:deblock=-3,2:chroma-qp-offset=4", ""},
    {"no_deblock", "208x144", "main", "cabac=0:bframes=2:no-deblock=1:chroma-qp-offset=-5", ""},
    {"constrained_intra", "208x144", "high", "cabac=0:constrained-intra=1:slices=2:bframes=1", ""},
    {"high_8x8_jvt", "208x144", "high", "cabac=0:bframes=2:8x8dct=1:cqm=jvt:partitions=all", ""},
    {"odd_crop_sar", "170x98", "high", "cabac=0:bframes=2:sar=12/11:8x8dct=1", ""},
};

class ExactPicturesFfmpeg : public ::testing::TestWithParam<Encoding> {};

TEST_P(ExactPicturesFfmpeg, EveryPictureEqualsFfmpegs) {
    test_support::TempDir dir("exact");
    const std::string file = dir.File(std::string(GetParam().name) + ".264");
    Encode(GetParam(), file);
    ExpectSameAsFfmpeg(file);
}

INSTANTIATE_TEST_SUITE_P(X264Cavlc, ExactPicturesFfmpeg, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// The decoder's kernel tables filled at the plain level, at the SSE2 level and at the processor's own level
// (AVX2 where it has it): the same pictures, and ffmpeg's, on streams with I, P and B pictures, explicit and
// implicit weights and the 8x8 transform.
TEST(ExactPicturesFfmpegKernelLevels, PlainAndSse2TablesGiveFfmpegsPictures) {
    ASSERT_TRUE(GetUsableCpuFeatures() & kCpuSse2) << "this processor has no SSE2";
    struct LevelGuard {
        ~LevelGuard() { SetKernelFeatureLevelForTests(0); }
    } guard;
    for (const char* name : {"baseline_slices", "b_pyramid_spatial", "weightb", "weightp2", "high_8x8_jvt"}) {
        SCOPED_TRACE(name);
        const Encoding& encoding =
            *std::find_if(std::begin(kEncodings), std::end(kEncodings),
                          [&](const Encoding& e) { return std::string(e.name) == name; });
        test_support::TempDir dir("levels");
        const std::string file = dir.File(std::string(name) + ".264");
        Encode(encoding, file);
        SetKernelFeatureLevelForTests(kCpuProbed);
        const auto plain = DecodeFile(file);
        SetKernelFeatureLevelForTests(kCpuMmx | kCpuMmxExt | kCpuSse | kCpuSse2);
        const auto sse2 = DecodeFile(file);
        SetKernelFeatureLevelForTests(0);  // the processor's own level: AVX2 where it has it
        const auto usable = DecodeFile(file);
        ASSERT_EQ(plain.size(), sse2.size());
        ASSERT_EQ(plain.size(), usable.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            EXPECT_TRUE(plain[i].yuv == sse2[i].yuv) << "picture " << i << " differs between the levels";
            EXPECT_TRUE(plain[i].yuv == usable[i].yuv) << "picture " << i << " differs at the usable level";
        }
        const std::vector<uint8_t> expected = FfmpegYuv(file);
        ExpectFramesEqual(plain, expected);
        ExpectFramesEqual(sse2, expected);
    }
}

// A stream whose second part has another picture size: every picture, those of the old size still waiting
// for output when the new sequence parameter set is activated included, decodes exactly as ffmpeg decodes
// the two parts one after the other. The second pair keeps the number of macroblocks and turns the picture
// on its side, so nothing sized by that number alone may stay as it was.
TEST(ExactPicturesFfmpegSizes, ResolutionChangeMidStream) {
    const struct {
        const char* first;
        const char* second;
        int firstWidth, secondWidth;
    } changes[] = {{"208x144", "128x96", 208, 128}, {"208x144", "144x208", 208, 144}};
    for (const auto& change : changes) {
        SCOPED_TRACE(std::string(change.first) + " to " + change.second);
        test_support::TempDir dir("exact");
        const Encoding first = {"first", change.first, "main", "cabac=0:bframes=2", ""};
        const Encoding second = {"second", change.second, "main", "cabac=0:bframes=2", ""};
        Encode(first, dir.File("first.264"));
        Encode(second, dir.File("second.264"));
        std::vector<uint8_t> joined = test_support::ReadFileBytes(dir.File("first.264"));
        const std::vector<uint8_t> tail = test_support::ReadFileBytes(dir.File("second.264"));
        joined.insert(joined.end(), tail.begin(), tail.end());
        const auto frames = h264_test::DecodeAccessUnits(
            h264_test::SplitAccessUnits(joined), [](size_t i) { return static_cast<int64_t>(i) * 400000; });
        std::vector<uint8_t> expected = FfmpegYuv(dir.File("first.264"));
        const std::vector<uint8_t> secondPart = FfmpegYuv(dir.File("second.264"));
        expected.insert(expected.end(), secondPart.begin(), secondPart.end());
        ExpectFramesEqual(frames, expected);
        ASSERT_EQ(frames.size(), 24u);
        EXPECT_EQ(frames[11].width, change.firstWidth);
        EXPECT_EQ(frames[12].width, change.secondWidth);
    }
}

TEST(ExactPicturesFfmpegFixtures, CommittedCavlcStreams) {
    for (const char* name : {"baseline_cavlc.264", "high_crop_cavlc.264"})
        ExpectSameAsFfmpeg(std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/" + name);
}

}  // namespace
