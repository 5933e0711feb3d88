#include "h264/front/ReferenceRowWaits.h"

#include <algorithm>
#include <cstddef>

#include "h264/front/SliceDecoderState.h"
#include "h264/front/syntax/SliceHeader.h"

void ReferenceRowWaits::Start(const DecodedPicture& reference, const PictureProgress& progress,
                              int32_t rowHeight) {
    reference_ = &reference;
    progress_ = &progress;
    rowHeight_ = rowHeight;
    lastRow_ = reference.Height / rowHeight - 1;
    known_ = PictureProgress::kNone;
    abandoned_ = false;
}

int32_t ReferenceRowWaits::LowestFrameRow(int32_t bottom, int32_t mvY, int32_t frameHeight, bool field) {
    // The integer row of the vector rounds down; three rows below for the fraction, one more for chroma's
    // rounding (a chroma row covers two luma rows).
    const int32_t lowest = bottom + (mvY >> 2) + 4;
    if (lowest >= (field ? frameHeight / 2 : frameHeight)) return frameHeight - 1;
    return field ? 2 * std::max(lowest, 0) + 1 : std::max(lowest, 0);
}

void ReferenceRowWaits::WaitForRow(int32_t row) {
    if (row <= known_) return;
    if (!progress_->WaitFor(row)) {
        abandoned_ = true;
        known_ = lastRow_;  // nothing more to wait for: the picture is decoded again
        return;
    }
    known_ = std::max(row, progress_->Finished());
}

void ReferenceRowWaits::BeforeParse(const DecodingContext& context, int32_t mbAddr) {
    if (known_ >= lastRow_ || context.slice.header.slice_type != kSliceB) return;
    // Direct prediction reads the motion of the co-located macroblock (pair) of RefPicList1[0], in the same
    // row (pair row).
    if (context.lists.length[1] > 0 && context.lists.list[1][0] == reference_) {
        const int32_t width = context.slice.geometry.PicWidthInMbs;
        const int32_t bottom = context.slice.header.MbaffFrameFlag ? 32 * (mbAddr / (2 * width)) + 31
                                                                   : 16 * (mbAddr / width) + 15;
        WaitForRow(bottom / rowHeight_);
    }
}

void ReferenceRowWaits::BeforeReconstruction(const DecodingContext& context) {
    if (known_ >= lastRow_) return;
    const SliceDecoderState& st = *context.macroblocks;
    const MbWorkArea& work = st.mb.work;
    // A field macroblock of an MBAFF frame refers to fields through the field lists of its parity; its
    // blocks lie in rows of the field, from its pair's first.
    const bool field = context.slice.header.MbaffFrameFlag &&
                       st.mb.mbInfo[static_cast<std::size_t>(work.CurrMbAddr)].fieldFlag;
    const std::size_t listBase = field ? 2 + 2 * static_cast<std::size_t>(work.CurrMbAddr % 2) : 0;
    const int32_t firstRow = field ? 16 * (work.mb_y / 2) : 4 * work.y4;
    int32_t needed = PictureProgress::kNone;
    for (std::size_t l = 0; l < 2; ++l) {
        for (int32_t by = 0; by < 2; ++by) {
            for (int32_t bx = 0; bx < 2; ++bx) {
                const int8_t refIdx = st.mb.motion.refIdx[l][work.y4 / 2 + by][work.x4 / 2 + bx];
                if (refIdx < 0 || refIdx >= st.mb.refListSize[l]) continue;
                const DecodedPicture* entry =
                    context.lists.list[listBase + l][static_cast<std::size_t>(refIdx)];
                if (!entry || entry->Frame != reference_) continue;
                // The four 4x4 blocks of the 8x8 block; the lower two reach furthest down.
                for (int32_t y = 0; y < 2; ++y) {
                    const int32_t row4 = work.y4 + 2 * by + y;
                    const int32_t bottom = firstRow + 4 * (2 * by + y) + 3;
                    for (int32_t x = 0; x < 2; ++x) {
                        const int32_t mv = st.mb.motion.mv[l][row4][work.x4 + 2 * bx + x];
                        const int32_t mvY = static_cast<int16_t>(static_cast<uint32_t>(mv) >> 16);
                        needed = std::max(needed, LowestFrameRow(bottom, mvY, reference_->Height, field));
                    }
                }
            }
        }
    }
    if (needed != PictureProgress::kNone) WaitForRow(needed / rowHeight_);
}
