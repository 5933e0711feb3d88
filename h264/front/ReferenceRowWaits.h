// The waits of a picture decoded beside the reference picture it refers to (a pipelined pair on the picture
// workers): before a macroblock is parsed, for the co-located row that direct prediction reads; before it is
// reconstructed, for the lowest row its motion vectors reach in that reference (as a frame, or as one of its
// fields from a field macroblock of an MBAFF frame) with the interpolation margin. The slice driver calls
// them only when the context has waits (never on the plain path).
#pragma once
#include <cstdint>

#include "h264/front/DecodingContext.h"
#include "h264/front/PictureProgress.h"

class ReferenceRowWaits {
  public:
    // Waits for rows of `reference` (a frame) as `progress` publishes them, each `rowHeight` luma rows high
    // (RowFinisher::RowHeight).
    void Start(const DecodedPicture& reference, const PictureProgress& progress, int32_t rowHeight);

    void BeforeParse(const DecodingContext& context, int32_t mbAddr);
    void BeforeReconstruction(const DecodingContext& context);
    // The reference was abandoned while this picture waited: it is decoded again after both end.
    bool Abandoned() const { return abandoned_; }
    int32_t LastRow() const { return lastRow_; }
    // 8.4.2.2: the lowest luma row of the reference frame that a block with bottom row `bottom` and vertical
    // vector mvY (quarter samples) reads, the six-tap filter's three rows below included; for a block of a
    // field macroblock both are in rows of the field, which lie on every other row of the frame. The last row
    // when the block reads the bottom margin, which is extended when the whole picture is done.
    static int32_t LowestFrameRow(int32_t bottom, int32_t mvY, int32_t frameHeight, bool field);
    // The same as a macroblock row, for a frame block.
    static int32_t LowestMacroblockRow(int32_t bottom, int32_t mvY, int32_t referenceHeight) {
        return LowestFrameRow(bottom, mvY, referenceHeight, false) / 16;
    }

  private:
    void WaitForRow(int32_t row);

    const DecodedPicture* reference_ = nullptr;
    const PictureProgress* progress_ = nullptr;
    int32_t rowHeight_ = 16;
    int32_t lastRow_ = 0;
    int32_t known_ = PictureProgress::kNone;  // the rows seen final so far: no atomic read below them
    bool abandoned_ = false;
};
