// The CABAC context initialisation of every set (I slices and cabac_init_idc 0, 1, 2 of P and B slices)
// end to end: x264 streams that select each set decode picture by picture like ffmpeg's decoding. A wrong
// (m, n) pair of a context the stream uses throws the arithmetic decoder off at once.
#include <gtest/gtest.h>

#include <string>

#include "h264/front/tests/FfmpegExact.h"
#include "tests/support/TempDir.h"

namespace {

using h264_test::Encoding;

const Encoding kEncodings[] = {
    {"idc0_high", "176x144", "high", "cabac-idc=0:8x8dct=1:bframes=3:b-pyramid=normal:weightp=2:ref=3:qp=22",
     ""},
    {"idc1_main", "176x144", "main", "cabac-idc=1:bframes=3:b-pyramid=normal:weightp=2:ref=3:qp=22", ""},
    {"idc1_main_qp36", "176x144", "main", "cabac-idc=1:bframes=2:direct=temporal:ref=2:qp=36", ""},
    {"idc2_high", "176x144", "high", "cabac-idc=2:8x8dct=1:bframes=3:b-pyramid=normal:weightp=2:ref=3:qp=22",
     ""},
    {"idc2_high_qp38", "176x144", "high", "cabac-idc=2:8x8dct=1:bframes=2:direct=spatial:qp=38", ""},
    {"idc0_high_qp12", "176x144", "high", "cabac-idc=0:8x8dct=1:bframes=2:qp=12", ""},
    // MBAFF: field macroblock pairs with the 8x8 transform read the contexts of field-coded 8x8 blocks.
    {"mbaff_8x8_intra", "208x144", "high", "interlaced=1:tff=1:keyint=1:8x8dct=1:qp=24", ""},
    {"mbaff_8x8_idc0", "208x144", "high", "interlaced=1:tff=1:cabac-idc=0:8x8dct=1:bframes=2:ref=2:qp=22",
     ""},
    {"mbaff_8x8_idc2", "208x144", "high",
     "interlaced=1:bff=1:cabac-idc=2:8x8dct=1:bframes=2:direct=temporal:ref=2:qp=22", ""},
};

class CabacInitSetsFfmpeg : public ::testing::TestWithParam<Encoding> {};

TEST_P(CabacInitSetsFfmpeg, PicturesEqualFfmpegs) {
    test_support::TempDir dir("cabac_init");
    const std::string file = dir.File(std::string(GetParam().name) + ".264");
    h264_test::Encode(GetParam(), file);
    h264_test::ExpectSameAsFfmpeg(file);
}

INSTANTIATE_TEST_SUITE_P(X264Cabac, CabacInitSetsFfmpeg, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// The committed MBAFF streams whose field macroblocks use the 8x8 transform (make-fixtures.sh).
TEST(CabacInitSetsFixtures, FieldCoded8x8BlocksEqualFfmpegs) {
    for (const char* name :
         {"mbaff_cabac_8x8_intra.264", "mbaff_cabac_8x8_idc0.264", "mbaff_cabac_8x8_idc2.264"}) {
        SCOPED_TRACE(name);
        h264_test::ExpectSameAsFfmpeg(std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/" + name);
    }
}

}  // namespace
