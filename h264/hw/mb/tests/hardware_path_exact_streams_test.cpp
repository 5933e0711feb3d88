// The whole hardware path on the streams whose pictures are known exactly (I_PCM and skipped macroblocks,
// long-term references, order count type 1, a frame_num gap, slice groups; the filter off throughout), and on
// a stream whose reference index lies beyond its list, and on field pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
#include "h264/tests/support/ExactStreams.h"

using h264_hw_test::DecodeOnTheHardwarePath;
using h264_hw_test::HardwareRun;

namespace {

TEST(HardwarePathExactStreams, PicturesAreTheKnownOnes) {
    std::vector<std::pair<std::string, h264_test::ExactStream>> streams = {
        {"pcm and skip", h264_test::PcmSkipStream()},
        {"long-term references", h264_test::LongTermMmcoStream()},
        {"order count type 1", h264_test::OrderCountType1Stream()},
        {"frame_num gap", h264_test::FrameNumGapStream()},
    };
    for (auto& [name, stream] : h264_test::SliceGroupStreams()) {
        stream.output = h264_test::SliceGroupOutput();
        streams.emplace_back(name, std::move(stream));
    }
    for (const auto& [name, s] : streams) {
        const HardwareRun run = DecodeOnTheHardwarePath(s.bytes, s.Width(), s.Height());
        EXPECT_TRUE(run.failures.empty()) << name << ": " << run.failures.front();
        EXPECT_TRUE(run.breaches.empty()) << name << ": " << run.breaches.front();
        EXPECT_EQ(run.damaged, 0) << name;
        ASSERT_EQ(run.pictures.size(), s.output.size()) << name;
        for (std::size_t i = 0; i < s.output.size(); ++i)
            EXPECT_TRUE(run.pictures[i] == s.output[i].Raw()) << name << " picture " << i;
    }
}

TEST(HardwarePathExactStreams, FieldPicturesAreTheKnownOnes) {
    // Field pictures: fields predicted from fields of either parity, long-term fields, and frames after
    // fields; the accelerator rebuilds each field on its own planes and carries it into the frame.
    for (const h264_test::ExactStream& s :
         {h264_test::FieldPicturesStream(), h264_test::FieldLongTermStream()}) {
        const HardwareRun run = DecodeOnTheHardwarePath(s.bytes, s.Width(), s.Height());
        EXPECT_TRUE(run.failures.empty()) << run.failures.front();
        EXPECT_TRUE(run.breaches.empty()) << run.breaches.front();
        EXPECT_EQ(run.damaged, 0);
        ASSERT_EQ(run.pictures.size(), s.output.size());
        for (std::size_t i = 0; i < s.output.size(); ++i)
            EXPECT_TRUE(run.pictures[i] == s.output[i].Raw()) << "picture " << i;
    }
}

TEST(HardwarePathExactStreams, ReferenceIndexBeyondTheListLeavesThePictureDamaged) {
    // One reference frame, a P slice that allows three and a P_L0_16x16 macroblock with ref_idx 2: the parse
    // refuses the index, no record names a reference that does not exist, the picture is reported damaged.
    h264_test::ExactStream s(h264_test::Sps(66, 3, 2), {h264_test::Pps()});
    const h264_test::Planes a = h264_test::Planes::Random(48, 32, 5);
    s.Picture(h264_test::Header(kSliceI, 5, 1, 0, 0), a, h264_test::AllMbs);
    SliceHeader h = h264_test::Header(kSliceP, 1, 1, 1, 2);
    h.num_ref_idx_active_override_flag = 1;
    h.num_ref_idx_active[0] = 3;
    BitWriter w;
    h264_test::WriteSliceHeader(w, h, s.sps, s.PpsOf(h));
    w.UE(0);  // mb_skip_run
    w.UE(0);  // P_L0_16x16
    w.UE(2);  // ref_idx_l0 (range 0..2)
    w.SE(0);  // mvd_l0
    w.SE(0);
    w.UE(0);  // coded_block_pattern 0
    w.UE(5);  // the other five macroblocks skipped
    w.Trailing();
    h264_test::AppendNalUnit(s.bytes, 1, 1, w.Bytes());
    const HardwareRun run = DecodeOnTheHardwarePath(s.bytes, s.Width(), s.Height());
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    ASSERT_EQ(run.pictures.size(), 2u);
    EXPECT_EQ(run.pictures[0], a.Raw());
    EXPECT_EQ(run.damaged, 1);
}

}  // namespace
