// The hardware path's macroblock layer on whole CAVLC streams: every macroblock that the software decoder
// parses is described, written as command records and residual, and reconstructed from those bytes alone;
// the result must equal the software decoder's own reconstruction of the macroblock, implicitly weighted
// bi-prediction included.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/SyntheticDecoding.h"
#include "h264/hw/mb/tests/AcceleratedDecoding.h"
#include "h264/hw/mb/tests/RecordedReconstruction.h"
#include "h264/tests/support/ExactStreams.h"

using h264_hw::SoftwareAccelerator;
using h264_hw_test::CheckStream;
using h264_hw_test::Tally;

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(VISTRELLE_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MacroblockLayerStreams, RecordsRebuildEveryMacroblockOfTheSoftwareDecoder) {
    const char* names[] = {"p_partitions_weighted.264", "b_spatial.264", "b_temporal.264"};
    for (const char* name : names) {
        const std::vector<uint8_t> stream = Fixture(name);
        ASSERT_FALSE(stream.empty()) << name;
        const Tally t = CheckStream(stream);
        std::printf("%s intra %d motion %d refused %d mism %d\n", name, t.intra, t.motion, t.refused,
                    t.mismatched);
        EXPECT_GT(t.intra, 0) << name;
        EXPECT_GT(t.motion, 100) << name;
        EXPECT_EQ(t.refused, 0) << name;
        EXPECT_EQ(t.mismatched, 0) << name << ": first at " << t.firstMismatch;
    }
}

// The records of bi-predicted blocks carry the implicit weights the host works out.
TEST(MacroblockLayerStreams, ImplicitWeightsTravelInTheRecords) {
    const Tally t = CheckStream(Fixture("b_implicit_weights.264"));
    EXPECT_GT(t.motion, 100);
    EXPECT_EQ(t.refused, 0);
    EXPECT_EQ(t.mismatched, 0) << t.firstMismatch;
}

TEST(MacroblockLayerStreams, PcmSkipsFieldsAndLongTermReferences) {
    const std::pair<const char*, h264_test::ExactStream> streams[] = {
        {"pcm and skip", h264_test::PcmSkipStream()},
        {"field pictures", h264_test::FieldPicturesStream()},
        {"long-term references", h264_test::LongTermMmcoStream()},
        {"field long-term", h264_test::FieldLongTermStream()},
    };
    for (const auto& [name, s] : streams) {
        const Tally t = CheckStream(s.bytes);
        std::printf("%s intra %d motion %d\n", name, t.intra, t.motion);
        EXPECT_GT(t.intra + t.motion, 0) << name;
        EXPECT_EQ(t.refused, 0) << name;
        EXPECT_EQ(t.mismatched, 0) << name << ": first at " << t.firstMismatch;
    }
}

}  // namespace

namespace {

struct AcceleratedRun {
    h264_hw_test::PictureTally tally;
    std::vector<std::string> failures, breaches;
    int begun = 0, ended = 0;
};

AcceleratedRun DecodeThroughTheAccelerator(const std::vector<uint8_t>& stream) {
    auto decoder = h264_test::NewDecoder();
    h264_hw_test::AcceleratedDecoding check(decoder->Kernels(), {176, 144, 88, 72, false});
    decoder->SetMacroblockObserver(&check);
    for (const auto& unit : h264_test::SplitAccessUnits(stream))
        h264_test::DecodeUnit(*decoder, unit);
    h264_test::DrainAll(*decoder);
    const SoftwareAccelerator& a = check.Accelerator();
    return {check.tally, a.Failures(), a.Breaches(), a.FramesBegun(), a.FramesEnded()};
}

TEST(SoftwareAcceleratorStreams, PicturesThroughTheAcceleratorEqualTheSoftwareDecoders) {
    const std::vector<uint8_t> stream = Fixture("no_deblock.264");
    ASSERT_FALSE(stream.empty());
    const AcceleratedRun run = DecodeThroughTheAccelerator(stream);
    EXPECT_EQ(run.tally.pictures, 12);
    EXPECT_EQ(run.tally.unsent, 0);
    EXPECT_EQ(run.tally.identical, run.tally.pictures) << "first difference at " << run.tally.firstDifference;
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_TRUE(run.breaches.empty()) << run.breaches.front();
    EXPECT_EQ(run.begun, 12);
    EXPECT_EQ(run.ended, 12);
}

TEST(SoftwareAcceleratorStreams, DeblockedStreamsAreTheListedGap) {
    // The records carry no quantiser or filter settings, so the accelerator cannot deblock: the first
    // picture matches before the filter, the pictures predicted from filtered references drift.
    for (const char* name : {"p_partitions_weighted.264", "b_spatial.264", "b_temporal.264"}) {
        const AcceleratedRun run = DecodeThroughTheAccelerator(Fixture(name));
        EXPECT_GT(run.tally.pictures, 1) << name;
        EXPECT_EQ(run.tally.unsent, 0) << name;
        EXPECT_TRUE(run.failures.empty()) << name;
        EXPECT_TRUE(run.breaches.empty()) << name;
        EXPECT_GE(run.tally.identical, 1) << name;
        EXPECT_LT(run.tally.identical, run.tally.pictures) << name;
    }
}

}  // namespace
