/*
 * Sorts macroblocks into an intra and a motion batch and decides when each goes to the submitter.
 * For each macroblock the caller asks BatchFor for room, writes its data, then calls Added;
 * FinishPicture sends what remains. A refused batch keeps its contents and count, so a later call
 * can submit it again.
 */
#include "h264/hw/mb/MacroblockBatches.h"

namespace h264_hw {
namespace {

bool HasRoomForOneMacroblock(const MacroblockBatch& b) {
    return b.lumaRecords.Remaining() >= kMaxRecordBytesPerMb &&
           b.chromaRecords.Remaining() >= kMaxRecordBytesPerMb &&
           b.lumaResidual.Remaining() >= kMaxResidualBytesPerMb &&
           b.chromaResidual.Remaining() >= kMaxResidualBytesPerMb;
}

}  // namespace

void MacroblockBatch::Clear() {
    lumaRecords.Clear();
    lumaResidual.Clear();
    chromaRecords.Clear();
    chromaResidual.Clear();
    count = 0;
}

void MacroblockBatches::SetCapacity(int32_t picWidthInMbs, int32_t frameHeightInMbs) {
    // 120 x 68 macroblocks give 8160 / 18 = 453, and clearing the low bit makes 452. Below 36
    // macroblocks the result is 0, and Added then submits after every macroblock.
    capacity_ = (picWidthInMbs * frameHeightInMbs / 18) & ~1;
}

int MacroblockBatches::Submit(MacroblockBatch& batch, bool intra, BatchSubmitter& submitter) {
    const int result = submitter.SubmitBatch(batch, intra);
    if (result == 0) batch.Clear();
    return result;
}

int MacroblockBatches::SubmitFull(bool intraFilled, BatchSubmitter& submitter) {
    previousIntra_ = false;
    if (const int result = submitter.SubmitPictureRecord(); result != 0) return result;
    // A full motion batch goes alone and the intra batch keeps filling; a full intra batch must
    // wait until the motion batch was accepted.
    if (motion_.count > 0)
        if (const int result = Submit(motion_, false, submitter); result != 0) return result;
    return intraFilled ? Submit(intra_, true, submitter) : 0;
}

MacroblockBatch* MacroblockBatches::BatchFor(const HwMacroblock& mb, BatchSubmitter& submitter) {
    const bool intra = IsIntra(mb);
    MacroblockBatch& batch = intra ? intra_ : motion_;
    // An empty batch without room is too small for one macroblock, so submitting would not help.
    // The result is not needed, because the room check below shows whether the batch was emptied.
    if (!HasRoomForOneMacroblock(batch) && batch.count > 0) SubmitFull(intra, submitter);
    return HasRoomForOneMacroblock(batch) ? &batch : nullptr;
}

void MacroblockBatches::Added(const HwMacroblock& mb, BatchSubmitter& submitter) {
    const bool intra = IsIntra(mb);
    MacroblockBatch& batch = intra ? intra_ : motion_;
    ++batch.count;
    previousIntra_ = intra;
    if (batch.count >= capacity_) SubmitFull(intra, submitter);
}

int MacroblockBatches::FinishPicture(BatchSubmitter& submitter) {
    int result = 0;
    if (motion_.count > 0) result = Submit(motion_, false, submitter);
    if (intra_.count > 0) {
        const int intraResult = Submit(intra_, true, submitter);
        if (result == 0) result = intraResult;
    }
    previousIntra_ = false;
    return result;
}

}  // namespace h264_hw
