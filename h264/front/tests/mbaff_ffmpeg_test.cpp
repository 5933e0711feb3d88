// MBAFF frames of x264 with CAVLC, decoded through the video-decoder interface: every picture equals
// ffmpeg's decoding of the same stream. Frame and field macroblock pairs side by side, top and bottom field
// first, skipped pairs, I, P and B pictures with spatial and temporal direct prediction.
#include <gtest/gtest.h>

#include <string>

#include "h264/front/tests/FfmpegExact.h"
#include "tests/support/TempDir.h"

namespace {

using namespace h264_test;

// x264 decides frame or field per pair. Implicit weights of field macroblocks come from the order counts of
// the fields.
const Encoding kEncodings[] = {
    {"intra_no_deblock", "208x144", "main", "cabac=0:interlaced=1:tff=1:keyint=1:no-deblock=1", ""},
    {"p_no_deblock", "208x144", "main", "cabac=0:interlaced=1:tff=1:bframes=0:ref=3:no-deblock=1:weightp=0",
     ""},
    {"b_temporal_no_deblock", "208x144", "main",
     "cabac=0:interlaced=1:bff=1:bframes=2:direct=temporal:ref=2:no-deblock=1:weightp=0:weightb=0", ""},
    {"b_spatial_no_deblock", "208x144", "high",
     "cabac=0:interlaced=1:tff=1:bframes=3:b-pyramid=normal:direct=spatial:ref=3:no-deblock=1:weightp=0:"
     "weightb=0:8x8dct=1",
     ""},
    {"weighted_no_deblock", "208x144", "main",
     "cabac=0:interlaced=1:tff=1:bframes=2:weightp=2:weightb=1:ref=3:no-deblock=1", "fade=in:0:8"},
    {"slices_constrained_no_deblock", "208x144", "high",
     "cabac=0:interlaced=1:tff=1:bframes=1:slices=3:constrained-intra=1:8x8dct=1:no-deblock=1", ""},
    // The loop filter on: mixed frame/field edges, doubled top edges, offsets and a chroma QP offset.
    {"intra", "208x144", "main", "cabac=0:interlaced=1:tff=1:keyint=1", ""},
    {"p", "208x144", "main", "cabac=0:interlaced=1:tff=1:bframes=0:ref=3:weightp=0", ""},
    {"b_temporal", "208x144", "main", "cabac=0:interlaced=1:bff=1:bframes=2:direct=temporal:ref=2:weightb=1",
     ""},
    {"b_spatial_8x8", "208x144", "high",
     "cabac=0:interlaced=1:tff=1:bframes=3:b-pyramid=normal:direct=spatial:ref=3:8x8dct=1:deblock=-2,1", ""},
    {"slices_offsets", "208x144", "high",
     "cabac=0:interlaced=1:tff=1:bframes=2:slices=3:weightp=2:chroma-qp-offset=3:deblock=2,-1",
     "fade=in:0:8"},
    {"fake_interlaced", "208x144", "main", "cabac=0:fake-interlaced=1:bframes=2", ""},
};

class MbaffFfmpeg : public ::testing::TestWithParam<Encoding> {};

TEST_P(MbaffFfmpeg, EveryPictureEqualsFfmpegs) {
    test_support::TempDir dir("mbaff");
    const std::string file = dir.File(std::string(GetParam().name) + ".264");
    Encode(GetParam(), file);
    ExpectSameAsFfmpeg(file);
}

// The same kinds of pictures with CABAC: the pair's flag decoded, looked ahead or inferred, and the context
// conditions of frame and field neighbours.
const Encoding kCabacEncodings[] = {
    {"cabac_intra", "208x144", "main", "interlaced=1:tff=1:keyint=1", ""},
    {"cabac_p", "208x144", "main", "interlaced=1:tff=1:bframes=0:ref=3", ""},
    {"cabac_b_temporal", "208x144", "main", "interlaced=1:bff=1:bframes=2:direct=temporal:ref=2", ""},
    {"cabac_b_spatial", "208x144", "main",
     "interlaced=1:tff=1:bframes=3:b-pyramid=normal:direct=spatial:ref=3:partitions=all", ""},
    {"cabac_weighted_slices", "208x144", "main", "interlaced=1:tff=1:bframes=2:weightp=2:weightb=1:slices=3",
     "fade=in:0:8"},
    {"cabac_constrained_offsets", "208x144", "main",
     "interlaced=1:bff=1:bframes=1:constrained-intra=1:chroma-qp-offset=-3:deblock=1,-2", ""},
};

INSTANTIATE_TEST_SUITE_P(X264CabacMbaff, MbaffFfmpeg, ::testing::ValuesIn(kCabacEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(X264CavlcMbaff, MbaffFfmpeg, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MbaffFfmpegFixtures, CommittedStreams) {
    for (const char* name : {"mbaff_cavlc.264", "interlaced_crop.264"}) {
        SCOPED_TRACE(name);
        h264_test::ExpectSameAsFfmpeg(std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/" + name);
    }
}

}  // namespace
