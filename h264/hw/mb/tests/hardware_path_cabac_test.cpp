// The CABAC macroblock layer of the hardware path on whole streams. The x264 encodings the software decoder
// is checked on, made without the deblocking filter, decode through the hardware decoder object and the
// software accelerator to the software decoder's pictures exactly, implicitly weighted bi-prediction
// included. The named gap: the filter's settings travel in no record (the committed, filtered streams are
// checked macroblock by macroblock before the filter instead).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/FfmpegExact.h"
#include "h264/hw/mb/tests/EncodedComparison.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
#include "h264/hw/mb/tests/RecordedReconstruction.h"
#include "tests/support/TempDir.h"

using h264_hw_test::DecodeOnTheHardwarePath;
using h264_hw_test::HardwareRun;

namespace {

// Every partition and sub-partition, B pyramids with spatial and temporal direct, explicit and implicit
// weights, many references, the 8x8 transform with scaling matrices, several slices with constrained intra,
// chroma QP offsets, very low and very high QPs, an odd cropped size; all without the filter, and with
// weighted bi-prediction off (x264's default is implicit) where the encoding does not ask for it.
const h264_hw_test::EncodedCase kCases[] = {
    {{"main_spatial", "176x144", "main",
      "bframes=3:b-pyramid=normal:direct=spatial:ref=3:partitions=all:weightb=0:no-deblock=1", ""}},
    {{"main_temporal", "176x144", "main",
      "bframes=2:b-pyramid=none:direct=temporal:ref=2:partitions=all:weightb=0:no-deblock=1", ""}},
    {{"weightp2", "176x144", "main", "bframes=2:weightp=2:ref=4:weightb=0:no-deblock=1", "fade=in:0:8"}},
    {{"weightb", "176x144", "main", "bframes=3:weightb=1:direct=auto:b-pyramid=strict:no-deblock=1", ""}},
    {{"high_8x8_jvt", "176x144", "high",
      "bframes=2:8x8dct=1:cqm=jvt:partitions=all:ref=3:weightb=0:no-deblock=1", ""}},
    {{"high_cif_temporal", "352x288", "high",
      "bframes=3:b-pyramid=normal:8x8dct=1:direct=temporal:ref=5:weightp=2:partitions=all:weightb=0:no-"
      "deblock=1",
      ""}},
    {{"high_cif_spatial_jvt", "352x288", "high",
      "bframes=2:8x8dct=1:cqm=jvt:direct=spatial:ref=4:weightb=1:no-deblock=1", ""}},
    {{"slices_constrained", "176x144", "high",
      "slices=3:constrained-intra=1:chroma-qp-offset=-3:bframes=1:weightb=0:no-deblock=1", ""}},
    {{"low_qp", "176x144", "high", "qp=3:bframes=2:8x8dct=1:ref=2:weightb=0:no-deblock=1", ""}},
    {{"high_qp", "176x144", "main", "qp=48:bframes=2:ref=2:weightb=0:no-deblock=1", ""}},
    {{"odd_crop", "170x98", "high", "bframes=2:8x8dct=1:sar=12/11:chroma-qp-offset=5:weightb=0:no-deblock=1",
      ""}},
};

class HardwarePathCabac : public ::testing::TestWithParam<h264_hw_test::EncodedCase> {};

TEST_P(HardwarePathCabac, PicturesEqualTheSoftwareDecoders) {
    h264_hw_test::ExpectSoftwareDecodersPictures(GetParam());
}

INSTANTIATE_TEST_SUITE_P(X264CabacWithoutFilter, HardwarePathCabac, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.encoding.name); });

// The committed CABAC streams are filtered: each macroblock the software decoder parses is written as
// records and residual and rebuilt from those bytes, equal to its reconstruction before the filter.
TEST(HardwarePathCabacFixtures, RecordsRebuildEveryMacroblockOfTheCommittedStreams) {
    // b_pyramid_mmco.264 and cabac_main_spatial_cif.264 have implicit weights.
    for (const char* name :
         {"main_cabac.264", "high_jvt.264", "high_cqmfile.264", "intra_slices.264", "b_pyramid_mmco.264",
          "sar_table.264", "cabac_high_temporal.264", "cabac_main_spatial_cif.264"}) {
        SCOPED_TRACE(name);
        const h264_hw_test::Tally t = h264_hw_test::CheckStream(
            h264_test::ReadFile(std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/" + name));
        EXPECT_GT(t.intra + t.motion, 0);
        EXPECT_EQ(t.refused, 0);
        EXPECT_EQ(t.mismatched, 0) << t.firstMismatch;
    }
}

// A reference index the arithmetic decoder reads beyond the list the decoder built names no surface. With
// the stream's second picture left out (the gap in frame_num is not filled), the third picture's list holds
// one frame where its slices allow two: the parse refuses the index, no record names a missing reference,
// and the pictures from there on are reported damaged while the intra picture is exact.
TEST(HardwarePathCabacDamage, ReferenceIndexBeyondTheListLeavesThePictureDamaged) {
    const std::vector<uint8_t> stream = h264_hw_test::EncodeToBytes(
        {"two_refs", "176x144", "main", "bframes=0:ref=2:keyint=12:weightb=0:no-deblock=1", ""});
    const auto units = h264_test::SplitAccessUnits(stream);
    ASSERT_GE(units.size(), 4u);
    const auto software = h264_hw_test::SoftwarePictures(stream);
    ASSERT_FALSE(software.empty());
    std::vector<uint8_t> cut;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (i != 1) cut.insert(cut.end(), units[i].begin(), units[i].end());
    const HardwareRun run = DecodeOnTheHardwarePath(cut, 176, 144);
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_TRUE(run.breaches.empty()) << run.breaches.front();
    ASSERT_GE(run.pictures.size(), 2u);
    EXPECT_EQ(run.pictures[0], software[0].yuv);
    EXPECT_GE(run.damaged, 1);
}

}  // namespace
