// The memory management control operations (clause 8.2.5.4) on the surface records, for frame pictures and
// for field pictures.
#include <algorithm>

#include "h264/hw/HwSurfacePool.h"

namespace {

// Compares a stored frame_num both as it stands and lowered by maxFrameNum, so that frames from
// before a wrap of frame_num are found too. With maxFrameNum 16, current frame_num 2 and a coded
// difference of 4, picNumX is 2 - 5 = -3, and the record with frame_num 13 matches because 13 - 16
// = -3.
bool FrameNumMatches(int frameNum, int picNumX, int maxFrameNum) {
    return frameNum == picNumX || frameNum - maxFrameNum == picNumX;
}

// PicNum (or LongTermPicNum) of a field of parity `parity` when the current field has parity `current`.
int FieldNum(int frameValue, int parity, int current) {
    // Fields of the current parity get odd numbers and those of the opposite parity even ones, so
    // a number cannot stand for both fields of a frame.
    return 2 * frameValue + (parity == current ? 1 : 0);
}

}  // namespace

// Frees long-term index `idx` on every record except `keep`, before another picture takes it. A
// frame holding the index loses all its long-term bits. Otherwise each field is tested alone, and
// a field that loses its mark also ends the marking of the frame as a long-term pair.
void HwSurfacePool::DropLongTermIdx(int idx, const HwSurface* keep) {
    for (auto& record : records_) {
        if (record.get() == keep) continue;
        if ((record->state & kHwLongTermFrame) && record->LongTermFrameIdx[kHwFrame] == idx) {
            record->state &= ~kHwLongTermBits;
            continue;
        }
        for (int parity = kHwTopField; parity <= kHwBottomField; ++parity) {
            if ((record->state & HwFieldBit(kHwLongTermTop, parity)) &&
                record->LongTermFrameIdx[parity] == idx)
                record->state &= ~(HwFieldBit(kHwLongTermTop, parity) | kHwLongTermFrame);
        }
    }
}

// Shared by frame and field pictures. Operation 5 removes all reference marks and lowers the
// output counts of the other pictures, as an IDR picture that keeps prior output does. Operation 4
// keeps the indices below its argument: with 2, indices 0 and 1 stay and the maximum becomes 1;
// with 0, no long-term mark stays and the maximum becomes -1.
void HwSurfacePool::ApplyMmco4Or5(int op, uint32_t arg, HwSurface& current) {
    if (op == 5) {
        ClearReferenceMarks();
        PrepareIdr(false, current);
        return;
    }
    const int maxPlus1 = static_cast<int>(arg);
    for (auto& record : records_) {
        for (int p = kHwTopField; p <= kHwBottomField; ++p) {
            if ((record->state & HwFieldBit(kHwLongTermTop, p)) && record->LongTermFrameIdx[p] >= maxPlus1)
                record->state &= ~(HwFieldBit(kHwLongTermTop, p) | kHwLongTermFrame);
        }
    }
    maxLongTermFrameIdx_ = maxPlus1 - 1;
}

int HwSurfacePool::ApplyMmcoFrame(HwSurface& current, const HwMarking& marking) {
    const int frameNum = current.FrameNum[kHwFrame];
    // Operations run in their coded order, each on the marks left by the one before. The array
    // bound also ends the loop, so a full list needs no terminating 0. A missing target returns
    // early, with the earlier operations already applied.
    for (int k = 0; k < kMaxHwMmco && marking.mmco[k] != 0; ++k) {
        const uint32_t arg = marking.mmcoArg[k];
        const int op = marking.mmco[k];
        HwSurface* found = nullptr;
        if (op == 1 || op == 3) {
            const uint32_t difference = arg;
            const int picNumX = frameNum - static_cast<int>(difference + 1);
            for (auto& record : records_) {
                if ((record->state & kHwShortTermFrame) &&
                    FrameNumMatches(record->FrameNum[kHwFrame], picNumX, maxFrameNum_)) {
                    found = record.get();
                    break;
                }
            }
            if (!found) return kHwPoolMmcoTargetMissing;
            // Operation 3 needs this as well as operation 1: the frame gives up its short-term
            // marks here before the switch marks it long-term, so it does not end up in both
            // groups.
            found->state &= ~kHwShortTermBits;
        }
        switch (op) {
            case 2:
                for (auto& record : records_) {
                    if ((record->state & kHwLongTermFrame) &&
                        record->LongTermFrameIdx[kHwFrame] == static_cast<int>(arg))
                        record->state &= ~kHwLongTermBits;
                }
                break;
            case 3:
            case 6: {
                const int idx = op == 3 ? marking.mmcoLongTermIdx[k] : static_cast<int>(arg);
                HwSurface& target = op == 3 ? *found : current;
                DropLongTermIdx(idx, &target);
                target.state |= kHwLongTermBits;
                // The field slots must follow the frame slot, because operation 4 tests the index
                // field by field even for whole frames.
                for (int& i : target.LongTermFrameIdx)
                    i = idx;
                maxLongTermFrameIdx_ = std::max(maxLongTermFrameIdx_, idx);
                break;
            }
            case 4:
            case 5:
                ApplyMmco4Or5(op, arg, current);
                break;
            default:
                break;
        }
    }
    return kHwPoolOk;
}

// Finds the short-term field numbered picNumX and reports its parity. With current frame_num 5 and
// a coded difference of 0, picNumX is 11 - 1 = 10, the opposite field of frame 5, which is the
// first field of the same frame; a difference of 1 gives 9, the same parity in frame 4.
HwSurface* HwSurfacePool::FindShortTermField(int structure, int frameNum, int picNumX, int* parity) {
    for (int p : {structure, 3 - structure}) {
        for (auto& record : records_) {
            if (!(record->state & HwFieldBit(kHwShortTermTop, p))) continue;
            const int fn = record->FrameNum[p];
            if (fn > frameNum ? FieldNum(fn - maxFrameNum_, p, structure) == picNumX
                              : FieldNum(fn, p, structure) == picNumX) {
                *parity = p;
                return record.get();
            }
        }
    }
    return nullptr;
}

int HwSurfacePool::ApplyMmcoField(HwSurface& current, int structure, const HwMarking& marking) {
    const int frameNum = current.FrameNum[structure];
    for (int k = 0; k < kMaxHwMmco && marking.mmco[k] != 0; ++k) {
        const uint32_t arg = marking.mmcoArg[k];
        const int op = marking.mmco[k];
        HwSurface* found = nullptr;
        // Operation 6 keeps this value and so marks the field just decoded; operation 3 replaces
        // it with the parity of the field it found.
        int parity = structure;
        if (op == 1 || op == 3) {
            const uint32_t difference = arg;
            const int picNumX = 2 * frameNum + 1 - static_cast<int>(difference + 1);
            found = FindShortTermField(structure, frameNum, picNumX, &parity);
            if (!found) return kHwPoolMmcoTargetMissing;
            // Only the named field stops being short-term. Its partner keeps its own mark, but the
            // frame is no longer a short-term pair.
            found->state &= ~(HwFieldBit(kHwShortTermTop, parity) | kHwShortTermFrame);
        }
        switch (op) {
            case 2:
                for (auto& record : records_) {
                    for (int p = kHwTopField; p <= kHwBottomField; ++p) {
                        if ((record->state & HwFieldBit(kHwLongTermTop, p)) &&
                            FieldNum(record->LongTermFrameIdx[p], p, structure) == static_cast<int>(arg))
                            record->state &= ~(HwFieldBit(kHwLongTermTop, p) | kHwLongTermFrame);
                    }
                }
                break;
            case 3:
            case 6: {
                const int idx = op == 3 ? marking.mmcoLongTermIdx[k] : static_cast<int>(arg);
                HwSurface& target = op == 3 ? *found : current;
                DropLongTermIdx(idx, &target);
                // The other field of the target's own frame keeps the index only when it holds this one.
                const int other = 3 - parity;
                if ((target.state & HwFieldBit(kHwLongTermTop, other)) &&
                    target.LongTermFrameIdx[other] != idx)
                    target.state &= ~HwFieldBit(kHwLongTermTop, other);
                // The frame bit is cleared first and returns only if both fields are long-term and
                // share a frame_num. The step above has already removed a partner with a different
                // index, so a pair has one index for both fields.
                target.state &= ~kHwLongTermFrame;
                target.state |= HwFieldBit(kHwLongTermTop, parity);
                target.LongTermFrameIdx[parity] = idx;
                if (target.FrameNum[kHwTopField] == target.FrameNum[kHwBottomField] &&
                    (target.state & HwFieldBit(kHwLongTermTop, other))) {
                    target.state |= kHwLongTermFrame;
                    target.LongTermFrameIdx[kHwFrame] = idx;
                }
                maxLongTermFrameIdx_ = std::max(maxLongTermFrameIdx_, idx);
                break;
            }
            case 4:
            case 5:
                ApplyMmco4Or5(op, arg, current);
                break;
            default:
                break;
        }
    }
    return kHwPoolOk;
}
