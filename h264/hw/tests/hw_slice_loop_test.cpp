#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/hw/HwSliceLoop.h"
#include "h264/hw/tests/DecoderRig.h"
#include "h264/tests/support/ExactStream.h"
#include "h264/tests/support/ExactStreams.h"

namespace {

using namespace hw_test;
using namespace h264_test;

// One macroblock as the loop handed it over: its address, flags, and the luma samples of an I_PCM one.
struct Visit {
    int addr = 0;
    uint32_t flags = 0;
    std::optional<std::array<uint8_t, 256>> luma;
};

// Macroblock operations that know I_PCM only (all the test streams carry): they read mb_type, the
// alignment and the samples, and log every macroblock; skipped ones are logged with their flags.
class PcmOps : public HwMacroblockOps {
  public:
    explicit PcmOps(std::vector<Visit>& log) : log_(log) {}
    void StartSlice(HwSliceContext&) override {}
    void ParseMacroblock(HwSliceContext& slice, uint32_t flags) override {
        const uint32_t mbType = ReadUE(slice.reader);
        const uint32_t pcm = slice.header.slice_type == kSliceI   ? 25
                             : slice.header.slice_type == kSliceP ? 30
                                                                  : 48;
        EXPECT_EQ(mbType, pcm) << "macroblock " << slice.CurrMbAddr;
        ByteAlign(slice.reader);
        std::array<uint8_t, 256> luma;
        for (uint8_t& sample : luma)
            sample = static_cast<uint8_t>(GetBits(8, slice.reader));
        for (int i = 0; i < 128; ++i)
            GetBits(8, slice.reader);
        log_.push_back({slice.CurrMbAddr, flags, luma});
        slice.submitter.MacroblockAdded(HwBatch::Intra);
    }
    void SkipMacroblock(HwSliceContext& slice, uint32_t flags) override {
        log_.push_back({slice.CurrMbAddr, flags, std::nullopt});
        slice.submitter.MacroblockAdded(HwBatch::Motion);
    }
    bool EndOfSlice(HwSliceContext&) override { return true; }

  private:
    std::vector<Visit>& log_;
};

struct LoopRig : DecoderRig {
    LoopRig() {
        decoder.SetMacroblockLayer(std::make_unique<HwSliceLoop>(std::make_unique<PcmOps>(log)));
        layer = nullptr;  // the counting layer is gone
    }
    std::vector<Visit> log;
};

// Every slice-group map type: the P picture's macroblocks are visited at the addresses of their groups,
// I_PCM ones with the samples written there and the rest as skipped.
TEST(HwSliceLoop, VisitsTheMacroblocksOfEverySliceGroupMapAtTheirAddresses) {
    const Planes b = Planes::Random(64, 48, 52);
    for (auto& [name, s] : SliceGroupStreams()) {
        LoopRig rig;
        rig.FeedStream(s.bytes);
        EXPECT_TRUE(rig.accel.Breaches().empty()) << name;
        EXPECT_EQ(rig.outputs.size(), 3u) << name;
        ASSERT_EQ(rig.log.size(), 36u) << name;
        std::array<int, 12> seen{};
        for (size_t i = 24; i < 36; ++i) {
            const Visit& v = rig.log[i];
            ASSERT_LT(v.addr, 12) << name;
            ++seen[static_cast<size_t>(v.addr)];
            EXPECT_EQ(v.luma.has_value(), v.addr % 3 == 0) << name << " macroblock " << v.addr;
            if (v.luma) {
                EXPECT_EQ(*v.luma, SamplesOf(b, v.addr % 4, v.addr / 4, 0).luma) << name << " " << v.addr;
            } else {
                EXPECT_EQ(v.flags, kHwSkippedP) << name;
            }
        }
        for (int count : seen)
            EXPECT_EQ(count, 1) << name;
        for (const Output& out : rig.outputs)
            EXPECT_EQ(out.damaged, 0) << name;
    }
}

TEST(HwSliceLoop, FieldPicturesCarryTheFieldBitAndSkipRunsEndTheSlice) {
    ExactStream s = FieldPicturesStream();
    LoopRig rig;
    rig.FeedStream(s.bytes);
    EXPECT_TRUE(rig.accel.Breaches().empty());
    ASSERT_EQ(rig.log.size(), 6u * 6u);  // six fields of 3 x 2 macroblocks
    for (const Visit& v : rig.log)
        EXPECT_EQ(v.flags & kHwMbField, kHwMbField);
    // The bottom field of the second frame is one skip run: six skipped macroblocks, nothing parsed after.
    for (size_t i = 18; i < 24; ++i) {
        EXPECT_FALSE(rig.log[i].luma.has_value());
        EXPECT_EQ(rig.log[i].flags, kHwMbField | kHwSkippedP);
    }
    ASSERT_EQ(rig.outputs.size(), 3u);
    for (const Output& out : rig.outputs)
        EXPECT_EQ(out.damaged, 0);
}

}  // namespace
