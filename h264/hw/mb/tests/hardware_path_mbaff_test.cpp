// MBAFF frames on the hardware path, CAVLC and CABAC: frame and field pairs, field macroblocks working in
// their field's rows of the pair and predicting from the field lists of their position, B pictures with
// spatial and temporal direct prediction. The x264 encodings the software decoder is checked on, made without
// the filter (weighted bi-prediction off where the encoding does not ask for it), decode through the hardware
// decoder object and the software accelerator to the software decoder's pictures, implicit weights
// included. The committed filtered streams are rebuilt macroblock by macroblock before the filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/FfmpegExact.h"
#include "h264/hw/mb/tests/EncodedComparison.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
#include "h264/hw/mb/tests/RecordedReconstruction.h"
#include "tests/support/TempDir.h"

namespace {

const h264_hw_test::EncodedCase kCases[] = {
    {{"intra", "208x144", "main", "cabac=0:interlaced=1:tff=1:keyint=1:no-deblock=1", ""}},
    {{"p", "208x144", "main", "cabac=0:interlaced=1:tff=1:bframes=0:ref=3:no-deblock=1:weightp=0", ""}},
    {{"b_temporal", "208x144", "main",
      "cabac=0:interlaced=1:bff=1:bframes=2:direct=temporal:ref=2:no-deblock=1:weightp=0:weightb=0", ""}},
    {{"b_spatial_8x8", "208x144", "high",
      "cabac=0:interlaced=1:tff=1:bframes=3:b-pyramid=normal:direct=spatial:ref=3:no-deblock=1:weightp=0:"
      "weightb=0:8x8dct=1",
      ""}},
    {{"weighted", "208x144", "main",
      "cabac=0:interlaced=1:tff=1:bframes=2:weightp=2:weightb=1:ref=3:no-deblock=1", "fade=in:0:8"}},
    {{"slices_constrained", "208x144", "high",
      "cabac=0:interlaced=1:tff=1:bframes=1:slices=3:constrained-intra=1:8x8dct=1:weightb=0:no-deblock=1",
      ""}},
    {{"cabac_intra", "208x144", "main", "interlaced=1:tff=1:keyint=1:no-deblock=1", ""}},
    {{"cabac_p", "208x144", "main", "interlaced=1:tff=1:bframes=0:ref=3:no-deblock=1", ""}},
    {{"cabac_b_temporal", "208x144", "main",
      "interlaced=1:bff=1:bframes=2:direct=temporal:ref=2:weightb=0:no-deblock=1", ""}},
    {{"cabac_b_spatial", "208x144", "main",
      "interlaced=1:tff=1:bframes=3:b-pyramid=normal:direct=spatial:ref=3:partitions=all:weightb=0:no-"
      "deblock=1",
      ""}},
    {{"cabac_weighted_slices", "208x144", "main",
      "interlaced=1:tff=1:bframes=2:weightp=2:weightb=1:slices=3:no-deblock=1", "fade=in:0:8"}},
};

class HardwarePathMbaff : public ::testing::TestWithParam<h264_hw_test::EncodedCase> {};

TEST_P(HardwarePathMbaff, PicturesEqualTheSoftwareDecoders) {
    h264_hw_test::ExpectSoftwareDecodersPictures(GetParam());
}

INSTANTIATE_TEST_SUITE_P(X264MbaffWithoutFilter, HardwarePathMbaff, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.encoding.name); });

// The committed MBAFF streams are filtered: every macroblock is rebuilt from its records as the software
// decoder reconstructs it before the filter (mbaff_cavlc.264 has implicit weights).
TEST(HardwarePathMbaffFixtures, RecordsRebuildEveryMacroblockOfTheCommittedStreams) {
    for (const char* name : {"mbaff_cavlc.264", "interlaced_crop.264"}) {
        SCOPED_TRACE(name);
        const h264_hw_test::Tally t = h264_hw_test::CheckStream(
            h264_test::ReadFile(std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/" + name));
        EXPECT_GT(t.intra + t.motion, 0);
        EXPECT_EQ(t.refused, 0);
        EXPECT_EQ(t.mismatched, 0) << t.firstMismatch;
    }
}

}  // namespace
