#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/hw/HwRefLists.h"
#include "h264/hw/HwSliceLoop.h"
#include "h264/hw/HwSliceParams.h"
#include "h264/hw/HwSubmitter.h"
#include "h264/hw/HwSurfacePool.h"
#include "h264/pipeline/DequantTables.h"
#include "platform/av/RecordingAccelerator.h"

namespace {

struct Step {
    char kind;  // 'P' parsed, 'S' skipped, 'E' end_of_slice_flag read
    int addr;
    uint32_t flags;
};

// Each parsed macroblock reads one marker bit (1); end_of_slice_flag answers from a list.
class MarkerOps : public HwMacroblockOps {
  public:
    MarkerOps(std::vector<Step>& steps, std::vector<bool> ends) : steps_(steps), ends_(std::move(ends)) {}
    void StartSlice(HwSliceContext&) override {}
    void ParseMacroblock(HwSliceContext& slice, uint32_t flags) override {
        EXPECT_EQ(GetBit(slice.reader), 1u) << "marker of macroblock " << slice.CurrMbAddr;
        steps_.push_back({'P', slice.CurrMbAddr, flags});
    }
    void SkipMacroblock(HwSliceContext& slice, uint32_t flags) override {
        steps_.push_back({'S', slice.CurrMbAddr, flags});
    }
    bool EndOfSlice(HwSliceContext& slice) override {
        steps_.push_back({'E', slice.CurrMbAddr, 0});
        const bool end = !ends_.empty() && ends_.front();
        if (!ends_.empty()) ends_.erase(ends_.begin());
        return end;
    }

  private:
    std::vector<Step>& steps_;
    std::vector<bool> ends_;
};

// One slice of a 2 x 2 macroblock frame (two MBAFF pairs side by side, or four frame macroblocks) run
// through the loop on the given slice data.
struct LoopCase {
    LoopCase(bool mbaff, int sliceType, bool cabac, const std::vector<uint8_t>& data,
             std::vector<bool> ends = {})
        : accel(RecordingAccelerator::StandardTypes(2, 256, 256)) {
        sps.frame_mbs_only_flag = mbaff ? 0 : 1;
        sps.mb_adaptive_frame_field_flag = mbaff ? 1 : 0;
        pps.entropy_coding_mode_flag = cabac ? 1 : 0;
        header.slice_type = sliceType;
        header.MbaffFrameFlag = mbaff ? 1 : 0;
        geometry = {2, 2, 16};
        pool.SetSurfacesOffered(6);
        pool.Init(2, 2, 1);
        bytes = data;
        InitBitReader(reader, bytes.data(), static_cast<int32_t>(bytes.size()));
        loop = std::make_unique<HwSliceLoop>(std::make_unique<MarkerOps>(steps, std::move(ends)));
        loop->OnSequenceActivated(geometry);
    }
    int Run() {
        HwSliceContext context{
            reader,  header,  sps,       pps,    geometry,       0,    header.MbaffFrameFlag != 0,
            2,       0,       0,         params, pool.Record(0), pool, lists,
            nullptr, dequant, submitter, decoded};
        loop->OnPictureStarted(context);
        return loop->DecodeSlice(context);
    }
    RecordingAccelerator accel;
    SeqParamSet sps;
    PicParamSet pps;
    SliceHeader header;
    HwGeometry geometry;
    HwSurfacePool pool;
    HwRefLists lists;
    HwSliceParams params;
    DequantTables dequant{};
    HwSubmitter submitter;
    std::vector<uint8_t> bytes;
    BitReader reader;
    int32_t decoded = 0;
    std::vector<Step> steps;
    std::unique_ptr<HwSliceLoop> loop;
};

std::vector<uint8_t> Bits(const char* pattern) {
    BitWriter w;
    w.Pattern(pattern);
    w.Trailing();
    return w.Bytes();
}

TEST(HwSliceLoopMbaff, ARunEndingOnATopMacroblockReadsThePairsFieldFlagAtOnce) {
    // mb_skip_run 1, the bottom's mb_field_decoding_flag 1, the bottom macroblock; mb_skip_run 2: the second
    // pair is skipped whole and takes the field bit of the pair on its left.
    LoopCase c(true, kSliceP, false, Bits("010 1 1 011"));
    EXPECT_EQ(c.Run(), 0);
    ASSERT_EQ(c.steps.size(), 4u);
    EXPECT_EQ(c.steps[0].kind, 'S');
    EXPECT_EQ(c.steps[0].flags, kHwMbField | kHwSkippedP);
    EXPECT_EQ(c.steps[1].kind, 'P');
    EXPECT_EQ(c.steps[1].flags, kHwMbField);
    EXPECT_EQ(c.steps[2].flags, kHwMbField | kHwSkippedP);
    EXPECT_EQ(c.steps[3].flags, kHwMbField | kHwSkippedP);
    EXPECT_EQ(c.decoded, 4);
}

TEST(HwSliceLoopMbaff, ASkippedPairInfersItsFieldBitFromTheLeftPairElseFrame) {
    struct Case {
        const char* bits;
        uint32_t secondPair;
    };
    // mb_skip_run 0, the first pair coded as frame (flag 0) or as field (flag 1), its top, mb_skip_run 0,
    // its bottom; then both macroblocks of the second pair skipped.
    const Case cases[] = {{"1 0 1 1 1 011", 0}, {"1 1 1 1 1 011", kHwMbField}};
    for (const Case& k : cases) {
        LoopCase c(true, kSliceB, false, Bits(k.bits));
        EXPECT_EQ(c.Run(), 0);
        ASSERT_EQ(c.steps.size(), 4u) << k.bits;
        EXPECT_EQ(c.steps[0].kind, 'P');
        EXPECT_EQ(c.steps[1].flags, k.secondPair) << "the bottom macroblock takes its top's flag";
        EXPECT_EQ(c.steps[2].flags, k.secondPair | kHwSkippedB) << k.bits;
        EXPECT_EQ(c.steps[3].flags, k.secondPair | kHwSkippedB) << k.bits;
    }
    // A first pair wholly skipped: no pair to the left or above, so frame.
    LoopCase c(true, kSliceP, false, Bits("011"));
    c.Run();
    ASSERT_GE(c.steps.size(), 2u);
    EXPECT_EQ(c.steps[0].flags, kHwSkippedP);
}

TEST(HwSliceLoopMbaff, CabacReadsEndOfSliceAfterBottomMacroblocksOnly) {
    LoopCase mbaff(true, kSliceI, true, Bits("1111"), {false});
    EXPECT_EQ(mbaff.Run(), 0);
    std::vector<char> kinds;
    for (const Step& s : mbaff.steps)
        kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<char>{'P', 'P', 'E', 'P', 'P'}));

    LoopCase frame(false, kSliceI, true, Bits("1111"), {false, true});
    EXPECT_EQ(frame.Run(), 0);
    kinds.clear();
    for (const Step& s : frame.steps)
        kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<char>{'P', 'E', 'P', 'E'})) << "the slice ends at its flag";
    EXPECT_EQ(frame.decoded, 2);
}

}  // namespace
