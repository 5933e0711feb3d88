// Field pictures with motion on the hardware path: P fields predicting from fields of both parities and from
// the first field of their own frame, B fields with spatial and temporal direct prediction, skips and I_PCM.
// Without the filter they decode through the hardware decoder object and the software accelerator to the
// software decoder's pictures; with the filter on in reference fields (the settings no record carries) every
// macroblock is rebuilt from its records as the software decoder reconstructs it before the filter.
#include <gtest/gtest.h>

#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
#include "h264/hw/mb/tests/RecordedReconstruction.h"
#include "h264/tests/support/FieldMotionStream.h"

namespace {

TEST(HardwarePathFields, FieldPicturesWithMotionEqualTheSoftwareDecoders) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const h264_test::ExactStream s = h264_test::FieldMotionStream(seed, false);
        const auto software = h264_test::DecodeAccessUnits(
            h264_test::SplitAccessUnits(s.bytes), [](std::size_t i) { return static_cast<int64_t>(i); });
        ASSERT_EQ(software.size(), 5u);
        const h264_hw_test::HardwareRun run =
            h264_hw_test::DecodeOnTheHardwarePath(s.bytes, s.Width(), s.Height());
        EXPECT_TRUE(run.failures.empty()) << run.failures.front();
        EXPECT_TRUE(run.breaches.empty()) << run.breaches.front();
        EXPECT_EQ(run.damaged, 0);
        ASSERT_EQ(run.pictures.size(), software.size());
        for (std::size_t i = 0; i < software.size(); ++i)
            EXPECT_TRUE(run.pictures[i] == software[i].yuv) << "picture " << i << " in output order";
    }
}

TEST(HardwarePathFields, FilteredFieldsAreRebuiltMacroblockByMacroblock) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const h264_hw_test::Tally t = h264_hw_test::CheckStream(h264_test::FieldMotionStream(seed).bytes);
        EXPECT_GT(t.motion, 50);
        EXPECT_EQ(t.refused, 0);
        EXPECT_EQ(t.mismatched, 0) << t.firstMismatch;
    }
}

}  // namespace
