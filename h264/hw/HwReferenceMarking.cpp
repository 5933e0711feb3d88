// Reference picture marking on the surface records (clause 8.2.5): IDR, sliding window and the memory
// management control operations for frames and for fields.
#include <algorithm>

#include "h264/hw/HwSurfacePool.h"

namespace {

// After a field was marked: the frame is a short-term or long-term pair when both fields are.
void UpdatePairBits(HwSurface& record) {
    // Only sets pair bits; clearing them is left to the code that removes a field's mark. The
    // long-term index is copied to the frame slot because the frame lists are sorted by it.
    if ((record.state & (kHwShortTermTop | kHwShortTermBottom)) == (kHwShortTermTop | kHwShortTermBottom))
        record.state |= kHwShortTermFrame;
    if ((record.state & (kHwLongTermTop | kHwLongTermBottom)) == (kHwLongTermTop | kHwLongTermBottom) &&
        record.LongTermFrameIdx[kHwTopField] == record.LongTermFrameIdx[kHwBottomField]) {
        record.state |= kHwLongTermFrame;
        record.LongTermFrameIdx[kHwFrame] = record.LongTermFrameIdx[kHwTopField];
    }
}

}  // namespace

// A maximum of -1 means that no long-term index is in use, the same state operation 4 leaves with
// an argument of 0.
void HwSurfacePool::ClearReferenceMarks() {
    for (auto& record : records_)
        record->state &= ~kHwReferenceBits;
    maxLongTermFrameIdx_ = -1;
}

void HwSurfacePool::PrepareIdr(bool noOutputOfPriorPics, const HwSurface& current) {
    if (noOutputOfPriorPics) {
        // The waiting pictures are dropped; a surface the caller holds (taken, or reported and still shown)
        // stays out of use until the caller gives it back.
        for (auto& record : records_) {
            if (record.get() != &current) record->state &= kHwHandedOut | kHwReported;
        }
        return;
    }
    // Lowers the counts of earlier pictures so that they sort before the new sequence, whose
    // counts start again near 0. If the latest decoded count is 40, all are reduced by 552 and 40
    // becomes -512. Their order among themselves does not change.
    int latest = -1;
    for (const auto& record : records_) {
        if (record->state & kHwDecodedTop) latest = std::max(latest, record->PicOrderCnt[kHwTopField]);
        if (record->state & kHwDecodedBottom) latest = std::max(latest, record->PicOrderCnt[kHwBottomField]);
    }
    for (auto& record : records_) {
        if (record.get() == &current) continue;
        for (int& count : record->PicOrderCnt)
            count -= latest + 512;
    }
}

// Marks a picture or field after decoding. A non-reference picture only gets its decoded bits and
// leaves the other records alone. The rest take one of three ways: IDR, coded operations or the
// sliding window. The last two can return an error, but the current picture is marked even then.
int HwSurfacePool::MarkPicture(HwSurface& current, int structure, const HwMarking& marking) {
    const bool field = structure != kHwFrame;
    const uint32_t decoded = field ? HwFieldBit(kHwDecodedTop, structure) : kHwLockBits;
    if (!marking.referenceFlag) {
        current.state |= decoded;
        return kHwPoolOk;
    }
    // Keeps the frame and field slots of FrameNum in step, since later lookups read either kind.
    if (field) {
        current.FrameNum[kHwFrame] =
            std::max(current.FrameNum[kHwTopField], current.FrameNum[kHwBottomField]);
    } else {
        current.FrameNum[kHwTopField] = current.FrameNum[kHwBottomField] = current.FrameNum[kHwFrame];
    }
    if (marking.IdrPicFlag) {
        // The old marks must go before the current picture gets its own: `current` is itself a
        // pool record, so clearing afterwards would wipe the new mark.
        ClearReferenceMarks();
        PrepareIdr(marking.no_output_of_prior_pics_flag != 0, current);
        if (marking.long_term_reference_flag) {
            maxLongTermFrameIdx_ = 0;
            if (field) {
                current.state |= decoded | HwFieldBit(kHwLongTermTop, structure);
                current.LongTermFrameIdx[structure] = 0;
            } else {
                current.state |= kHwLockBits | kHwLongTermBits;
                for (int& idx : current.LongTermFrameIdx)
                    idx = 0;
            }
        } else {
            current.state |= decoded | (field ? HwFieldBit(kHwShortTermTop, structure) : kHwShortTermBits);
        }
        return kHwPoolOk;
    }
    if (marking.adaptive_ref_pic_marking_mode_flag) {
        if (!field) {
            const int result = ApplyMmcoFrame(current, marking);
            // The picture becomes short-term unless operation 6 has just made it long-term.
            current.state |=
                (current.state & kHwLongTermFrame) ? kHwLockBits : kHwLockBits | kHwShortTermBits;
            return result;
        }
        const int result = ApplyMmcoField(current, structure, marking);
        if (!(current.state & HwFieldBit(kHwLongTermTop, structure)))
            current.state |= HwFieldBit(kHwShortTermTop, structure);
        // Fields form a reference pair only when they carry the same frame_num.
        if (current.FrameNum[kHwTopField] == current.FrameNum[kHwBottomField]) {
            current.FrameNum[kHwFrame] = current.FrameNum[kHwTopField];
            UpdatePairBits(current);
        }
        current.state |= decoded;
        return result;
    }
    // Runs before a frame is marked, so that the new frame is neither counted nor chosen for
    // removal.
    const int result = SlidingWindow(current, structure);
    if (!field) {
        current.state |= kHwLockBits | kHwShortTermBits;
    } else {
        current.state |= HwFieldBit(kHwDecodedTop | kHwShortTermTop, structure);
        UpdatePairBits(current);
    }
    return result;
}

int HwSurfacePool::SlidingWindow(HwSurface& current, int structure) {
    if (structure != kHwFrame) {
        const int other = 3 - structure;
        const uint32_t otherBits = HwFieldBit(kHwDecodedTop, other) | HwFieldBit(kHwShortTermTop, other);
        // The second field of a short-term reference frame joins its first field. The frame
        // already has its place in the window, so nothing is dropped.
        if ((current.state & otherBits) == otherBits &&
            current.FrameNum[kHwTopField] == current.FrameNum[kHwBottomField]) {
            current.state |= HwFieldBit(kHwShortTermTop, structure);
            current.PicOrderCnt[kHwFrame] =
                std::min(current.PicOrderCnt[kHwTopField], current.PicOrderCnt[kHwBottomField]);
            return kHwPoolOk;
        }
    }
    const int frameNum = current.FrameNum[structure];
    int shortTerm = 0, longTerm = 0;
    HwSurface* oldest = nullptr;
    // Starts above every wrapped value, so the first short-term record found becomes the
    // candidate.
    int oldestWrap = maxFrameNum_;
    for (auto& record : records_) {
        if (record->state & (kHwShortTermTop | kHwShortTermBottom)) {
            record->FrameNum[kHwFrame] =
                std::max(record->FrameNum[kHwTopField], record->FrameNum[kHwBottomField]);
            // With frame_num 1 and maxFrameNum 16, records 14, 15 and 0 count as -2, -1 and 0, so
            // 14 is the oldest.
            int wrap = record->FrameNum[kHwFrame];
            if (wrap > frameNum) wrap -= maxFrameNum_;
            ++shortTerm;
            if (wrap < oldestWrap) {
                oldestWrap = wrap;
                oldest = record.get();
            }
        }
        if (record->state & (kHwLongTermTop | kHwLongTermBottom)) ++longTerm;
    }
    // Below the limit there is still room for the current picture. At the limit one short-term
    // frame must go; if only long-term ones are left, the call fails, since the window does not
    // remove those.
    if (shortTerm + longTerm < numRefFrames_) return kHwPoolOk;
    if (!oldest) return kHwPoolNoShortTermToDrop;
    oldest->state &= ~kHwShortTermBits;
    return kHwPoolOk;
}
