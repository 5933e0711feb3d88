// When the batches are handed over: capacity, the order of a full intra batch's submissions, the end of a
// picture, early submission of streams that could not take another macroblock, and a refusing accelerator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/hw/mb/MacroblockBatches.h"

using namespace h264_hw;

namespace {

class Log final : public BatchSubmitter {
  public:
    std::vector<std::string> calls;
    int result = 0;
    int SubmitPictureRecord() override {
        calls.push_back("picture");
        return result;
    }
    int SubmitBatch(const MacroblockBatch& batch, bool intra) override {
        calls.push_back(std::string(intra ? "intra " : "motion ") + std::to_string(batch.count));
        return result;
    }
};

HwMacroblock Intra() {
    HwMacroblock mb;
    mb.flags = kFlagIntra16x16;
    return mb;
}
HwMacroblock Motion() {
    HwMacroblock mb;
    mb.flags = kFlag16x16 | 0xF000;
    return mb;
}

// Adds a macroblock as the layer does: its batch, 28 bytes standing for its records, then the count.
bool Add(MacroblockBatches& batches, const HwMacroblock& mb, Log& log) {
    MacroblockBatch* batch = batches.BatchFor(mb, log);
    if (!batch) return false;
    EXPECT_FALSE(batch->lumaRecords.Append(28).empty());
    batches.Added(mb, log);
    return true;
}

constexpr std::size_t kRoomy = 1 << 16;

TEST(MacroblockBatches, CapacityFollowsThePictureSize) {
    MacroblockBatches batches(kRoomy, kRoomy);
    batches.SetCapacity(120, 68);
    EXPECT_EQ(batches.Capacity(), 452);
    batches.SetCapacity(7, 5);
    EXPECT_EQ(batches.Capacity(), 0);
    batches.SetCapacity(11, 9);  // 99 / 18 = 5, lowest bit cleared
    EXPECT_EQ(batches.Capacity(), 4);
}

TEST(MacroblockBatches, FullIntraBatchSendsTheMotionBatchFirst) {
    MacroblockBatches batches(kRoomy, kRoomy);
    batches.SetCapacity(11, 9);  // 4
    Log log;
    for (const HwMacroblock& mb : {Motion(), Intra(), Motion(), Intra(), Intra(), Intra()})
        ASSERT_TRUE(Add(batches, mb, log));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"picture", "motion 2", "intra 4"}));
    EXPECT_FALSE(batches.PreviousIntra());  // the picture-level record resets it
    ASSERT_TRUE(Add(batches, Intra(), log));
    EXPECT_TRUE(batches.PreviousIntra());
    ASSERT_TRUE(Add(batches, Motion(), log));
    EXPECT_FALSE(batches.PreviousIntra());
    log.calls.clear();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Add(batches, Motion(), log));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"picture", "motion 4"}));
    log.calls.clear();
    EXPECT_EQ(batches.FinishPicture(log), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"intra 1"}));  // no picture-level record, no empty batch
}

TEST(MacroblockBatches, CapacityZeroSubmitsEveryMacroblockAtOnce) {
    MacroblockBatches batches(kRoomy, kRoomy);
    batches.SetCapacity(2, 2);
    Log log;
    ASSERT_TRUE(Add(batches, Intra(), log));
    ASSERT_TRUE(Add(batches, Motion(), log));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"picture", "intra 1", "picture", "motion 1"}));
}

TEST(MacroblockBatches, StreamsTooSmallForAnotherMacroblockAreSubmittedEarly) {
    // Room for three macroblocks' worst case in every stream, capacity far above that.
    MacroblockBatches batches(3 * kMaxRecordBytesPerMb, 3 * kMaxResidualBytesPerMb);
    batches.SetCapacity(120, 68);
    Log log;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Add(batches, Motion(), log));
    EXPECT_EQ(log.calls, (std::vector<std::string>{}));
    // Only 28 bytes per macroblock were used, so the streams still take a worst-case macroblock ... until
    // they do not.
    int added = 4;
    while (log.calls.empty() && added < 1000) {
        ASSERT_TRUE(Add(batches, Motion(), log));
        ++added;
    }
    EXPECT_EQ(log.calls, (std::vector<std::string>{"picture", "motion " + std::to_string(added - 1)}));
}

TEST(MacroblockBatches, RefusingAcceleratorBoundsTheBatchInsteadOfGrowingIt) {
    MacroblockBatches batches(kMaxRecordBytesPerMb + 27, kRoomy);  // one macroblock leaves too little
    batches.SetCapacity(120, 68);
    Log log;
    log.result = -1;
    ASSERT_TRUE(Add(batches, Motion(), log));
    EXPECT_FALSE(Add(batches, Motion(), log));  // the submission failed: no room, nothing written
    EXPECT_EQ(batches.Motion().count, 1);
    EXPECT_EQ(batches.Motion().lumaRecords.Contents().size(), 28u);
    log.result = 0;  // the accelerator recovers: the kept batch goes first
    log.calls.clear();
    ASSERT_TRUE(Add(batches, Motion(), log));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"picture", "motion 1"}));
    EXPECT_EQ(batches.Motion().count, 1);
}

}  // namespace
