#include "h264/front/ReferenceRowWaits.h"

#include <algorithm>
#include <cstddef>

#include "h264/front/SliceDecoderState.h"
#include "h264/front/syntax/SliceHeader.h"

void ReferenceRowWaits::Start(const DecodedPicture& reference, const PictureProgress& progress) {
    reference_ = &reference;
    progress_ = &progress;
    lastRow_ = reference.Height / 16 - 1;
    known_ = PictureProgress::kNone;
    abandoned_ = false;
}

int32_t ReferenceRowWaits::LowestMacroblockRow(int32_t bottom, int32_t mvY, int32_t referenceHeight) {
    // The integer row of the vector rounds down; three rows below for the fraction, one more for chroma's
    // rounding (a chroma row covers two luma rows).
    const int32_t lowest = bottom + (mvY >> 2) + 4;
    if (lowest >= referenceHeight) return referenceHeight / 16 - 1;
    return std::max(lowest, 0) / 16;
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
    // Direct prediction reads the motion of the co-located macroblock of RefPicList1[0], in the same row.
    if (context.lists.length[1] > 0 && context.lists.list[1][0] == reference_)
        WaitForRow(mbAddr / context.slice.geometry.PicWidthInMbs);
}

void ReferenceRowWaits::BeforeReconstruction(const DecodingContext& context) {
    if (known_ >= lastRow_) return;
    const SliceDecoderState& st = *context.macroblocks;
    const MbWorkArea& work = st.mb.work;
    int32_t needed = PictureProgress::kNone;
    for (std::size_t l = 0; l < 2; ++l) {
        for (int32_t by = 0; by < 2; ++by) {
            for (int32_t bx = 0; bx < 2; ++bx) {
                const int8_t refIdx = st.mb.motion.refIdx[l][work.y4 / 2 + by][work.x4 / 2 + bx];
                if (refIdx < 0 || refIdx >= st.mb.refListSize[l] ||
                    context.lists.list[l][static_cast<std::size_t>(refIdx)] != reference_)
                    continue;
                // The four 4x4 blocks of the 8x8 block; the lower two reach furthest down.
                for (int32_t y = 0; y < 2; ++y) {
                    const int32_t row4 = work.y4 + 2 * by + y;
                    const int32_t bottom = 4 * row4 + 3;
                    for (int32_t x = 0; x < 2; ++x) {
                        const int32_t mv = st.mb.motion.mv[l][row4][work.x4 + 2 * bx + x];
                        const int32_t mvY = static_cast<int16_t>(static_cast<uint32_t>(mv) >> 16);
                        needed = std::max(needed, LowestMacroblockRow(bottom, mvY, reference_->Height));
                    }
                }
            }
        }
    }
    if (needed != PictureProgress::kNone) WaitForRow(needed);
}
