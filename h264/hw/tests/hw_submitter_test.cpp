/*
 * Checks how HwSubmitter turns macroblocks into accelerator calls by comparing the calls
 * RecordingAccelerator logged with an expected transcript. The picture tests set a batch capacity,
 * start a frame, add macroblocks and finish the frame, in that order. A batch goes out once it is
 * full, when a stream lacks room for the next macroblock, or when the picture ends; a
 * picture-level record goes ahead of the batches, and luma and chroma are separate executions.
 * Marking buffers busy drives the failure paths, and the waits are recorded instead of slept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "h264/hw/HwSubmitter.h"
#include "platform/av/RecordingAccelerator.h"

namespace {

// At the 8 bytes AddMacroblock appends by default, a record stream holds 256 / 8 = 32 macroblocks,
// so batches with a capacity of 4 fill by count and not by bytes.
constexpr uint32_t kRecordBytes = 256, kResidualBytes = 1024;

// Setup leaves the submitter holding a reference to the accelerator, so accel is declared before
// submitter and is therefore destroyed after it.
struct Rig {
    explicit Rig(uint32_t buffers = 3, uint32_t recordBytes = kRecordBytes,
                 uint32_t residualBytes = kResidualBytes)
        : accel(RecordingAccelerator::StandardTypes(buffers, recordBytes, residualBytes)) {
        // Starts as the room in infos; whatever the call below leaves here is the number of types
        // Setup is told about.
        uint32_t count = kMaxCompBufferTypes;
        CompBufferInfo infos[kMaxCompBufferTypes];
        accel.GetInternalCompBufferInfo(&count, infos);
        EXPECT_TRUE(submitter.Setup(&accel, infos, static_cast<int>(count)));
        // The lambda captures this, so a Rig must stay where it was built: a copy's submitter
        // would write to the first one's slept.
        submitter.SetSleeper([this](int ms) { slept.push_back(ms); });
    }
    // One macroblock of `batch`: a few bytes into each of its streams, counted.
    void AddMacroblock(HwBatch batch, uint8_t tag, std::size_t bytes = 8) {
        // Must come before the appends, since making room can send the batch and empty its
        // streams. On refusal the macroblock is neither appended nor counted, which keeps streams
        // and count in step.
        if (!submitter.EnsureRoom(batch, {bytes, bytes, bytes, bytes})) return;
        std::vector<uint8_t> data(bytes, tag);
        for (HwPlane plane : {HwPlane::Luma, HwPlane::Chroma}) {
            EXPECT_TRUE(submitter.Records(batch, plane).Append(data.data(), data.size()));
            EXPECT_TRUE(submitter.Residual(batch, plane).Append(data.data(), data.size()));
        }
        // Counted last, so that a batch sent because of this count already holds the macroblock's
        // bytes.
        submitter.MacroblockAdded(batch);
    }
    RecordingAccelerator accel;
    HwSubmitter submitter;
    std::vector<int> slept;
};

constexpr PictureRecord kPicture{5, kPictureFrame, 64, 32};

TEST(HwSubmitter, TriesTheBufferAfterTheLastOneFirst) {
    Rig rig;
    rig.accel.SetBusy([](uint32_t type, uint32_t index) { return type == 2 && index != 2; });
    void* out = nullptr;
    ASSERT_EQ(rig.submitter.AcquireBuffer(kMacroblockRecordBuffer, &out), kAccelOk);
    EXPECT_EQ(rig.submitter.LastIndex(kMacroblockRecordBuffer), 2u);
    rig.accel.ReleaseBuffer(kMacroblockRecordBuffer, 2);
    rig.accel.SetBusy(nullptr);
    ASSERT_EQ(rig.submitter.AcquireBuffer(kMacroblockRecordBuffer, &out), kAccelOk);
    // The search starts one past the last index, which is 0 at first: buffer 1 is busy, so 2 is
    // taken. The second call starts at 3, which wraps to 0 with three buffers.
    EXPECT_EQ(rig.accel.Transcript(true), "Query(2,1) Query(2,2) Get(2,2) Release(2,2) Query(2,0) Get(2,0)");
    EXPECT_TRUE(rig.slept.empty());
}

TEST(HwSubmitter, GivesUpOnBuffersThatStayBusyAfterAHundredWaits) {
    Rig rig;
    rig.accel.SetBusy([](uint32_t, uint32_t) { return true; });
    // A non-null start value shows that a failed call clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(rig.submitter.AcquireBuffer(kResidualBuffer, &out), kAccelFail);
    EXPECT_EQ(out, nullptr);
    // 100 waits of 10 ms, so a stuck accelerator costs about one second before the call fails.
    EXPECT_EQ(rig.slept, std::vector<int>(100, 10));
}

TEST(HwSubmitter, BatchCapacityIsAnEighteenthOfThePictureRoundedToEven) {
    HwSubmitter submitter;
    // 8160 / 18 is 453, made even as 452; 35 / 18 is 1, which becomes 0; 99 / 18 is 5, which
    // becomes 4.
    const std::pair<int, int> cases[] = {{120 * 68, 452}, {35, 0}, {36, 2}, {99, 4}, {22 * 18, 22}};
    for (auto [macroblocks, capacity] : cases) {
        submitter.SetCapacityFor(macroblocks);
        EXPECT_EQ(submitter.Capacity(), capacity) << macroblocks;
    }
}

TEST(HwSubmitter, AFullIntraBatchSendsThePictureRecordThenTheMotionBatchFirst) {
    Rig rig;
    rig.submitter.SetCapacityFor(72);  // 4 macroblocks a batch
    rig.submitter.StartFrame(kPicture);
    rig.AddMacroblock(HwBatch::Motion, 0x11);
    rig.AddMacroblock(HwBatch::Motion, 0x12);
    for (uint8_t tag = 0x21; tag <= 0x24; ++tag)
        rig.AddMacroblock(HwBatch::Intra, tag);
    rig.submitter.FinishFrame();
    // After the record come motion luma and chroma in buffers 1 and 2, then intra luma and chroma
    // in 0 and 1, as the index wraps. FinishFrame finds both batches empty and adds nothing but
    // End.
    EXPECT_EQ(
        rig.accel.Transcript(),
        "Begin(5) Execute(1) Release(1,1) Execute(2,3) Release(2,1) Release(3,1) Execute(2,3) Release(2,2) "
        "Release(3,2) Execute(2,3) Release(2,0) Release(3,0) Execute(2,3) Release(2,1) Release(3,1) End(5)");
    // The streamed message is evaluated on failure alone, so front() is not called on an empty
    // list.
    EXPECT_TRUE(rig.accel.Breaches().empty()) << rig.accel.Breaches().front();
    const auto& executions = rig.accel.Executions();
    ASSERT_EQ(executions.size(), 5u);
    PictureRecord sent;
    std::memcpy(&sent, executions[0].buffers[0].bytes.data(), sizeof sent);
    EXPECT_EQ(std::memcmp(&sent, &kPicture, sizeof sent), 0);
    const auto& motionLuma = executions[1].buffers[0];
    EXPECT_EQ(motionLuma.description.numMbsInBuffer, 2u);
    EXPECT_EQ(motionLuma.description.dataSize, 16u);
    // Byte 8 is the first byte of the second macroblock, so it shows that the macroblocks lie in
    // the order they were added.
    EXPECT_EQ(motionLuma.bytes[8], 0x12);
    // Execution 0 is the picture record, 1 and 2 are the motion planes and 3 is intra luma. Its
    // buffer 1 is the residual, 4 macroblocks of 8 bytes.
    const auto& intraResidual = executions[3].buffers[1];
    EXPECT_EQ(intraResidual.description.typeIndex, kResidualBuffer);
    EXPECT_EQ(intraResidual.description.numMbsInBuffer, 4u);
    EXPECT_EQ(intraResidual.bytes.size(), 32u);
}

TEST(HwSubmitter, ThePictureEndSendsOnlyWhatTheBatchesHoldWithoutAFurtherRecord) {
    Rig rig;
    rig.submitter.SetCapacityFor(72);
    rig.submitter.StartFrame(kPicture);
    for (uint8_t tag = 1; tag <= 5; ++tag)
        rig.AddMacroblock(HwBatch::Intra, tag);
    rig.submitter.FinishFrame();
    // Four of the five macroblocks go out as a full batch behind the record; the fifth follows as
    // two executions when the frame finishes.
    EXPECT_EQ(rig.accel.Transcript(),
              "Begin(5) Execute(1) Release(1,1) Execute(2,3) Release(2,1) Release(3,1) Execute(2,3) "
              "Release(2,2) Release(3,2) Execute(2,3) Release(2,0) Release(3,0) Execute(2,3) Release(2,1) "
              "Release(3,1) End(5)");
}

// A picture that ends before either batch filled (cut short) sends its picture-level record first.
TEST(HwSubmitter, APictureEndingBeforeABatchFilledSendsItsPictureRecordFirst) {
    Rig rig;
    rig.submitter.SetCapacityFor(72);
    rig.submitter.StartFrame(kPicture);
    rig.AddMacroblock(HwBatch::Intra, 1);
    rig.submitter.FinishFrame();
    EXPECT_EQ(rig.accel.Transcript(),
              "Begin(5) Execute(1) Release(1,1) Execute(2,3) Release(2,1) Release(3,1) Execute(2,3) "
              "Release(2,2) Release(3,2) End(5)");
}

TEST(HwSubmitter, SmallPicturesSubmitEveryMacroblockAfterAPictureRecord) {
    Rig rig;
    // 35 macroblocks give a capacity of 0, so one macroblock already makes a full batch and each
    // of the two gets its own Execute(1).
    rig.submitter.SetCapacityFor(35);
    rig.submitter.StartFrame(kPicture);
    rig.AddMacroblock(HwBatch::Motion, 1);
    rig.AddMacroblock(HwBatch::Motion, 2);
    rig.submitter.FinishFrame();
    EXPECT_EQ(
        rig.accel.Transcript(),
        "Begin(5) Execute(1) Release(1,1) Execute(2,3) Release(2,1) Release(3,1) Execute(2,3) Release(2,2) "
        "Release(3,2) Execute(1) Release(1,2) Execute(2,3) Release(2,0) Release(3,0) Execute(2,3) "
        "Release(2,1) "
        "Release(3,1) End(5)");
}

TEST(HwSubmitter, AFailedResidualBufferReleasesTheRecordBufferAndDropsTheBatch) {
    Rig rig;
    rig.submitter.SetCapacityFor(72);
    rig.submitter.StartFrame(kPicture);
    rig.AddMacroblock(HwBatch::Intra, 1);
    // Record buffers stay free, so the submission fails when it already holds one and has to give
    // it back.
    rig.accel.SetBusy([](uint32_t type, uint32_t) { return type == kResidualBuffer; });
    EXPECT_EQ(rig.submitter.SubmitBatch(HwBatch::Intra), kAccelFail);
    EXPECT_EQ(rig.accel.BuffersHeld(), 0);
    EXPECT_EQ(rig.submitter.BatchCount(HwBatch::Intra), 0);
    EXPECT_TRUE(rig.submitter.Damaged());
    rig.accel.SetBusy(nullptr);
    // A dropped batch does not stop the picture: the frame must still be ended.
    rig.submitter.FinishFrame();
    EXPECT_EQ(rig.accel.FramesEnded(), 1);
    EXPECT_TRUE(rig.accel.Breaches().empty()) << rig.accel.Breaches().front();
}

TEST(HwSubmitter, BatchesNeverOutgrowTheirStreamsEvenWhenSubmissionsFail) {
    Rig rig(2, 40, 40);
    rig.submitter.SetCapacityFor(120 * 68);  // capacity 452: the streams fill long before
    rig.submitter.StartFrame(kPicture);
    for (int i = 0; i < 12; ++i)
        rig.AddMacroblock(HwBatch::Motion, static_cast<uint8_t>(i));
    EXPECT_FALSE(rig.submitter.Damaged());
    // Five 8-byte macroblocks fill a 40-byte stream, so the sixth and the eleventh send the batch early, each
    // time as picture-level record, luma and chroma.
    EXPECT_EQ(rig.accel.Executions().size(), 6u);
    EXPECT_EQ(rig.submitter.BatchCount(HwBatch::Motion), 2);

    // From here each attempt to send fails. The batch must be dropped all the same, or the 8-byte
    // appends would run past the 40-byte streams.
    rig.accel.SetBusy([](uint32_t type, uint32_t) { return type == kMacroblockRecordBuffer; });
    for (int i = 0; i < 40; ++i) {
        rig.AddMacroblock(HwBatch::Motion, 0x40);
        ASSERT_LE(rig.submitter.Records(HwBatch::Motion, HwPlane::Luma).Fill(), 40u);
        ASSERT_LE(rig.submitter.BatchCount(HwBatch::Motion), 5);
    }
    EXPECT_TRUE(rig.submitter.Damaged());
    // The intra batch is empty, so sending it could not make room for 41 bytes.
    EXPECT_FALSE(rig.submitter.EnsureRoom(HwBatch::Intra, {41, 0, 0, 0})) << "larger than a whole stream";
    rig.accel.SetBusy(nullptr);
    rig.submitter.FinishFrame();
    EXPECT_EQ(rig.accel.BuffersHeld(), 0);
    EXPECT_TRUE(rig.accel.Breaches().empty()) << rig.accel.Breaches().front();
}

TEST(HwSubmitter, RefusesAnAcceleratorWithoutTheThreeBufferTypes) {
    RecordingAccelerator accel(RecordingAccelerator::StandardTypes(2, 64, 64));
    std::vector<CompBufferInfo> types = RecordingAccelerator::StandardTypes(2, 64, 64);
    HwSubmitter submitter;
    // A count of 3 covers types 0 to 2, which hides the residual type.
    EXPECT_FALSE(submitter.Setup(&accel, types.data(), 3)) << "no type 3";
    types[kResidualBuffer].buffersOfType = 0;
    EXPECT_FALSE(submitter.Setup(&accel, types.data(), 4)) << "no buffers of type 3";
    types[kResidualBuffer].buffersOfType = 2;
    types[kPictureRecordBuffer].bytesToAllocate = 12;
    EXPECT_FALSE(submitter.Setup(&accel, types.data(), 4)) << "picture-level record does not fit";
    // Refused setups must not leave a reference behind; the one accepted below takes exactly one.
    EXPECT_EQ(accel.References(), 0);
    types[kPictureRecordBuffer].bytesToAllocate = 16;
    EXPECT_TRUE(submitter.Setup(&accel, types.data(), 4));
    EXPECT_EQ(accel.References(), 1);
    EXPECT_EQ(submitter.Records(HwBatch::Motion, HwPlane::Chroma).Capacity(), 64u);
}

}  // namespace
