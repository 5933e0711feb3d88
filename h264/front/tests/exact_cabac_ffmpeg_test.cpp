// CABAC streams of x264 decoded through the video-decoder interface, picture by picture identical to
// ffmpeg's decoding of the same stream with non-reference pictures left unfiltered, and every picture handed
// out intact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/tests/FfmpegExact.h"
#include "tests/support/TempDir.h"

namespace {

// Covers what CABAC macroblocks carry: every partition and sub-partition, B pyramids with spatial and
// temporal direct, explicit and implicit weights, many references (ref_idx contexts and long unary codes),
// the 8x8 transform with its own significance contexts and scaling matrices, several slices with
// constrained intra, chroma QP offsets, very low QPs (long level and mvd escapes) and very high ones (skips
// and empty blocks), at two sizes.
const h264_test::Encoding kEncodings[] = {
    {"main_spatial", "176x144", "main", "bframes=3:b-pyramid=normal:direct=spatial:ref=3:partitions=all", ""},
    {"main_temporal", "176x144", "main", "bframes=2:b-pyramid=none:direct=temporal:ref=2:partitions=all", ""},
    {"weightp2", "176x144", "main", "bframes=2:weightp=2:ref=4", "fade=in:0:8"},
    {"weightb", "176x144", "main", "bframes=3:weightb=1:direct=auto:b-pyramid=strict", ""},
    {"high_8x8_jvt", "176x144", "high", "bframes=2:8x8dct=1:cqm=jvt:partitions=all:ref=3", ""},
    {"high_cif_temporal", "352x288", "high",
     "bframes=3:b-pyramid=normal:8x8dct=1:direct=temporal:ref=5:weightp=2:partitions=all", ""},
    {"high_cif_spatial_jvt", "352x288", "high", "bframes=2:8x8dct=1:cqm=jvt:direct=spatial:ref=4:weightb=1",
     ""},
    {"slices_constrained", "176x144", "high", "slices=3:constrained-intra=1:chroma-qp-offset=-3:bframes=1",
     ""},
    {"low_qp", "176x144", "high", "qp=3:bframes=2:8x8dct=1:ref=2", ""},
    {"high_qp", "176x144", "main", "qp=48:bframes=2:ref=2", ""},
    {"odd_crop", "170x98", "high", "bframes=2:8x8dct=1:sar=12/11:chroma-qp-offset=5", ""},
};

class ExactCabacFfmpeg : public ::testing::TestWithParam<h264_test::Encoding> {};

TEST_P(ExactCabacFfmpeg, EveryPictureEqualsFfmpegs) {
    test_support::TempDir dir("cabac");
    const std::string file = dir.File(std::string(GetParam().name) + ".264");
    h264_test::Encode(GetParam(), file);
    h264_test::ExpectSameAsFfmpeg(file);
}

INSTANTIATE_TEST_SUITE_P(X264Cabac, ExactCabacFfmpeg, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// The committed CABAC streams (make-fixtures.sh), frame streams of main and high profile.
TEST(ExactCabacFfmpegFixtures, CommittedCabacStreams) {
    for (const char* name :
         {"main_cabac.264", "high_jvt.264", "high_cqmfile.264", "intra_slices.264", "b_pyramid_mmco.264",
          "sar_table.264", "cabac_high_temporal.264", "cabac_main_spatial_cif.264"}) {
        SCOPED_TRACE(name);
        h264_test::ExpectSameAsFfmpeg(std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/" + name);
    }
}

}  // namespace
