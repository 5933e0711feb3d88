// Field pictures with motion, written by the syntax writer (x264 makes no field pictures): P fields that
// predict from fields of both parities and from the first field of their own frame, B fields with spatial and
// temporal direct prediction, skipped macroblocks and I_PCM among them, vectors that reach past the field's
// edges, and the loop filter on inside reference fields. Every picture equals ffmpeg's decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "h264/front/tests/FfmpegExact.h"
#include "h264/tests/support/ExactStream.h"
#include "h264/tests/support/FieldMotionStream.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using namespace h264_test;

TEST(FieldMotionFfmpeg, FieldPicturesWithMotionEqualFfmpegs) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const ExactStream s = FieldMotionStream(seed);
        test_support::TempDir dir("fields");
        const std::string file = dir.File("field_motion.264");
        test_support::WriteFileBytes(file, s.bytes);
        ExpectSameAsFfmpeg(file);
    }
}

}  // namespace
