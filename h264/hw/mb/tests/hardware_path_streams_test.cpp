// The whole hardware path on a stream: the hardware decoder object (parameter sets, slice headers,
// surfaces, reference lists, batches) with the CAVLC macroblock layer, on the software accelerator. Its
// pictures, in output order, must equal the software decoder's on a stream without the deblocking filter
// (the one setting the records cannot carry).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
#include "h264/tests/support/ExactStream.h"

using h264_hw_test::DecodeOnTheHardwarePath;
using h264_hw_test::HardwareRun;

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(VISTRELLE_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HardwarePathStreams, SoftwareAcceleratorPicturesEqualTheSoftwareDecoders) {
    const std::vector<uint8_t> stream = Fixture("no_deblock.264");
    ASSERT_FALSE(stream.empty());
    const auto software = h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(stream),
                                                       [](size_t i) { return int64_t(i); });
    const HardwareRun hardware = DecodeOnTheHardwarePath(stream, 176, 144);
    EXPECT_TRUE(hardware.failures.empty()) << hardware.failures.front();
    EXPECT_TRUE(hardware.breaches.empty()) << hardware.breaches.front();
    EXPECT_EQ(hardware.damaged, 0);
    ASSERT_EQ(software.size(), 12u);
    ASSERT_EQ(hardware.pictures.size(), software.size());
    for (std::size_t i = 0; i < software.size(); ++i)
        EXPECT_TRUE(hardware.pictures[i] == software[i].yuv) << "picture " << i << " in output order";
}

TEST(HardwarePathStreams, AMacroblockThatCannotBeSentLeavesItsPictureDamaged) {
    // Residual buffers of 256 bytes cannot take an intra macroblock with most of its blocks coded, even
    // after the batch before it went out: such a macroblock is not counted as decoded, nothing after it in
    // its slice is sent, and its picture is reported damaged instead of complete with a hole.
    const std::vector<uint8_t> stream = Fixture("no_deblock.264");
    const HardwareRun tight = DecodeOnTheHardwarePath(stream, 176, 144, 256);
    EXPECT_TRUE(tight.failures.empty()) << tight.failures.front();
    EXPECT_TRUE(tight.breaches.empty()) << tight.breaches.front();
    EXPECT_EQ(tight.pictures.size(), 12u);
    EXPECT_GT(tight.damaged, 0);
}

// A macroblock that the parse reads with an error (here a B_8x8 macroblock whose sub_mb_type values lie
// beyond the table, read as direct quadrants) still goes out, but it is not counted as decoded: its picture
// comes out damaged, as the software decoder reports it.
TEST(HardwarePathStreams, AMacroblockParsedWithAnErrorLeavesItsPictureDamaged) {
    using namespace h264_test;
    ExactStream s(Sps(77, 2, 2), {Pps()});
    s.Picture(Header(kSliceI, 5, 3, 0, 0), Planes::Random(32, 32, 5), AllMbs);
    SliceHeader b = Header(kSliceB, 1, 0, 1, 2);
    b.direct_spatial_mv_pred_flag = 1;
    InterMb refused;
    refused.mbType = kMbTypeB8x8;
    refused.subMbTypes = {13, 0, 0, 0};
    s.Slice(b, {{nullptr, &refused}, {}, {}, {}});
    const auto software = DecodeAccessUnits(SplitAccessUnits(s.bytes), [](size_t i) { return int64_t(i); });
    ASSERT_EQ(software.size(), 2u);
    EXPECT_EQ(software[0].status, 1);
    EXPECT_EQ(software[1].status, 2);
    const HardwareRun run = DecodeOnTheHardwarePath(s.bytes, 32, 32);
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_TRUE(run.breaches.empty()) << run.breaches.front();
    ASSERT_EQ(run.pictures.size(), 2u);
    EXPECT_EQ(run.damaged, 1);
    EXPECT_EQ(run.pictures[0], software[0].yuv);
}

// A picture cut short before either batch filled still has its picture-level record ahead of its records:
// the IDR picture's slice keeps only its first bytes, the picture ends damaged at the next one, and the
// accelerator is never handed records of a picture it was not told of.
TEST(HardwarePathStreams, APictureEndingBeforeABatchFilledHasItsPictureRecord) {
    const std::vector<uint8_t> stream = Fixture("no_deblock.264");
    std::vector<uint8_t> cut;
    bool cutOne = false;
    for (const auto& [begin, end] : h264_test::NalUnitRanges(stream)) {
        const bool idr = (stream[begin] & 0x1F) == 5;
        const std::size_t keep = idr && !cutOne ? std::min<std::size_t>(end - begin, 12) : end - begin;
        cutOne = cutOne || idr;
        cut.insert(cut.end(), {0, 0, 1});
        cut.insert(cut.end(), stream.begin() + static_cast<std::ptrdiff_t>(begin),
                   stream.begin() + static_cast<std::ptrdiff_t>(begin + keep));
    }
    ASSERT_TRUE(cutOne);
    const HardwareRun run = DecodeOnTheHardwarePath(cut, 176, 144);
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_TRUE(run.breaches.empty()) << run.breaches.front();
    EXPECT_EQ(run.pictures.size(), 12u);
    EXPECT_GE(run.damaged, 1);
}

}  // namespace
