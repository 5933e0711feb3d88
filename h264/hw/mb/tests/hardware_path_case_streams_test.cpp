// Streams that once went wrong on the whole hardware path (h264/tests/cases; see the README there), against
// ffmpeg's pictures without the loop filter: the software accelerator does not deblock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/hw/mb/tests/EncodedComparison.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"

using h264_hw_test::DecodeOnTheHardwarePath;
using h264_hw_test::ExpectFfmpegsPictures;
using h264_hw_test::FfmpegUnfiltered;
using h264_hw_test::HardwareRun;
using h264_hw_test::HardwareRunSetup;

namespace {

const std::string kCases = VISTRELLE_SOURCE_DIR "/h264/tests/cases/";

// A new sequence of another size arrives while a picture still lacks half its slices: that picture ends
// damaged, the pictures before it still come out, and the new size decodes (176x144, the third picture cut
// short by a 352x288 sequence with its IDR picture).
TEST(HardwarePathCaseStreams, ASequenceOfAnotherSizeInsideAPicture) {
    const std::string file = kCases + "hw-size-change-mid-picture.264";
    HardwareRunSetup setup;
    setup.surfaceGeometry = PictureGeometry{352, 288, 176, 144, false};
    const HardwareRun run = DecodeOnTheHardwarePath(h264_test::ReadFile(file), setup);
    ASSERT_EQ(run.pictures.size(), 4u);
    EXPECT_EQ(run.pictures[0].size(), 176u * 144 * 3 / 2);
    EXPECT_EQ(run.pictures[3].size(), 352u * 288 * 3 / 2);
    ExpectFfmpegsPictures(run, FfmpegUnfiltered(file), {2});
}

// weighted_bipred_idc 2: the host works out the implicit weights of each pair of references from their
// order counts and writes them into the records of bi-predicted blocks.
TEST(HardwarePathCaseStreams, ImplicitlyWeightedBiPrediction) {
    const std::string file = kCases + "hw-implicit-weighted-bipred.264";
    const HardwareRun run = DecodeOnTheHardwarePath(h264_test::ReadFile(file), 176, 144);
    ASSERT_EQ(run.pictures.size(), 4u);
    ExpectFfmpegsPictures(run, FfmpegUnfiltered(file));
}

// The references, their marking and list modification as the software path has them: frame_num wrapping
// under a B pyramid, many references with long-term frames and marking commands 1 to 4 and 6 (the streams the
// software path's lists tests decode).
TEST(HardwarePathCaseStreams, MarkingCommandsAndFrameNumWrap) {
    for (const char* name :
         {"sw-frame-num-wrap-pyramid-100.264", "MR2_TANDBERG_E-100.264", "FRExt_MMCO4_Sony_B-10.264"}) {
        SCOPED_TRACE(name);
        const std::string file = kCases + name;
        HardwareRunSetup setup;
        setup.surfaces = 21;
        ExpectFfmpegsPictures(DecodeOnTheHardwarePath(h264_test::ReadFile(file), setup),
                              FfmpegUnfiltered(file));
    }
}

// Skipped frame numbers take made-up reference frames in the sliding window and the lists, as on the
// software path (a Baseline conformance stream with frame_num gaps, long-term frames and marking commands 1
// to 5). Every picture is one of ffmpeg's, each once; the order they come out in is the hardware path's own,
// which holds back fewer pictures than ffmpeg.
TEST(HardwarePathCaseStreams, FrameNumGapsTakeMadeUpReferenceFrames) {
    const std::string file = kCases + "MR4_TANDBERG_C-52.264";
    HardwareRunSetup setup;
    setup.surfaces = 21;
    HardwareRun run = DecodeOnTheHardwarePath(h264_test::ReadFile(file), setup);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_TRUE(run.breaches.empty());
    EXPECT_EQ(run.damaged, 0);
    const std::vector<uint8_t> unfiltered = FfmpegUnfiltered(file);
    ASSERT_FALSE(run.pictures.empty());
    const auto size = static_cast<std::ptrdiff_t>(run.pictures[0].size());
    std::vector<std::vector<uint8_t>> expected;
    for (auto at = unfiltered.begin(); unfiltered.end() - at >= size; at += size)
        expected.emplace_back(at, at + size);
    ASSERT_EQ(run.pictures.size(), expected.size());
    std::sort(run.pictures.begin(), run.pictures.end());
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(run.pictures[i] == expected[i]) << "picture " << i << " in sorted order";
}

// max_num_ref_frames 16 needs 21 surfaces (the references, the output delay and the current picture): with
// 21 the pictures are the software path's; with 20 the sequence is refused with an error, not left to give
// no picture at all.
TEST(HardwarePathCaseStreams, SixteenReferencesNeedTwentyOneSurfaces) {
    const std::vector<uint8_t> stream = h264_hw_test::EncodeToBytes(
        {"sixteen_refs", "176x144", "main", "ref=16:bframes=0:weightp=0:no-deblock=1", ""});
    const auto software = h264_hw_test::SoftwarePictures(stream);
    ASSERT_EQ(software.size(), 12u);
    HardwareRunSetup setup;
    setup.width = 176;
    setup.height = 144;
    setup.surfaces = 21;
    const HardwareRun enough = DecodeOnTheHardwarePath(stream, setup);
    ASSERT_EQ(enough.pictures.size(), software.size());
    for (std::size_t i = 0; i < software.size(); ++i)
        EXPECT_TRUE(enough.pictures[i] == software[i].yuv) << "picture " << i;

    setup.surfaces = 20;
    setup.refusalsExpected = true;
    const HardwareRun tooFew = DecodeOnTheHardwarePath(stream, setup);
    EXPECT_TRUE(tooFew.pictures.empty());
    ASSERT_FALSE(tooFew.refusals.empty());
    EXPECT_EQ(tooFew.refusals.front(), kHwTooFewSurfaces);
}

// A player gives each surface back only when the next picture comes out: the surface it still shows is
// never reported again, and the pictures come out in display order (x264 with a B pyramid).
TEST(HardwarePathCaseStreams, TheSurfaceStillShownIsNotReportedAgain) {
    const std::vector<uint8_t> stream = h264_hw_test::EncodeToBytes(
        {"pyramid_held", "176x144", "main",
         "bframes=3:b-pyramid=normal:b-adapt=0:ref=3:weightb=0:no-deblock=1", ""});
    const auto software = h264_hw_test::SoftwarePictures(stream);
    ASSERT_EQ(software.size(), 12u);
    HardwareRunSetup setup;
    setup.width = 176;
    setup.height = 144;
    setup.holdShownSurface = true;
    const HardwareRun run = DecodeOnTheHardwarePath(stream, setup);
    ASSERT_EQ(run.pictures.size(), software.size());
    for (std::size_t i = 0; i < software.size(); ++i)
        EXPECT_TRUE(run.pictures[i] == software[i].yuv) << "picture " << i << " in output order";
}

}  // namespace
