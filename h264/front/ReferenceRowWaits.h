// The waits of a picture decoded beside the reference picture it refers to (a pipelined pair on the picture
// workers): before a macroblock is parsed, for the co-located row that direct prediction reads; before it is
// reconstructed, for the lowest row its motion vectors reach in that reference (as a frame, or as one of its
// fields from a field macroblock of an MBAFF frame) with the interpolation margin. The slice driver calls
// them only when the context has waits (never on the plain path). Both answer from the rows seen final so far
// when those cover the need, which is most macroblocks: the inline tests below.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>

#include "h264/front/DecodingContext.h"
#include "h264/front/PictureProgress.h"

class RowFinisher;

class ReferenceRowWaits {
  public:
    // Waits for rows of `reference` (a frame) as `progress` publishes them, each `rowHeight` luma rows high
    // (RowFinisher::RowHeight); held up, it filters the rows `rows` has reconstructed (FilterUntilFinal).
    void Start(const DecodedPicture& reference, const PictureProgress& progress, RowFinisher& rows,
               int32_t rowHeight);
    // A slice of the picture starts (its lists are built): which entries of its lists are the reference, and
    // whether direct prediction reads the reference's motion.
    void StartSlice(const DecodingContext& context);

    void BeforeParse(int32_t mbAddr) {
        if (mbAddr >= colocatedFinalBelow_) WaitForColocatedRow(mbAddr);
    }
    void BeforeReconstruction(const DecodingContext& context) {
        if (known_ < lastRow_) WaitForMotion(context);
    }
    // The reference was abandoned while this picture waited: it is decoded again after both end.
    bool Abandoned() const { return abandoned_; }
    int32_t LastRow() const { return lastRow_; }
    // How long the picture was held up by rows of the reference not yet final since the last call (or Start).
    std::chrono::nanoseconds TakeWaited() { return std::exchange(waited_, std::chrono::nanoseconds{0}); }
    // 8.4.2.2: the lowest luma row of the reference frame that a block with bottom row `bottom` and vertical
    // vector mvY (quarter samples) reads, the six-tap filter's three rows below included; for a block of a
    // field macroblock both are in rows of the field, which lie on every other row of the frame. The last row
    // when the block reads the bottom margin, which is extended when the whole picture is done.
    static int32_t LowestFrameRow(int32_t bottom, int32_t mvY, int32_t frameHeight, bool field) {
        // The integer row of the vector rounds down; three rows below for the fraction, one more for chroma's
        // rounding (a chroma row covers two luma rows).
        const int32_t lowest = bottom + (mvY >> 2) + 4;
        if (lowest >= (field ? frameHeight / 2 : frameHeight)) return frameHeight - 1;
        const int32_t row = lowest < 0 ? 0 : lowest;
        return field ? 2 * row + 1 : row;
    }
    // The same as a macroblock row, for a frame block.
    static int32_t LowestMacroblockRow(int32_t bottom, int32_t mvY, int32_t referenceHeight) {
        return LowestFrameRow(bottom, mvY, referenceHeight, false) / 16;
    }
    // How far below the macroblock's first row the chosen blocks reach: the largest bottom row of a 4x4
    // block in the macroblock (3, 7, 11 or 15) plus the integer part of its vertical vector, over the 4x4
    // blocks of the 8x8 blocks that bit b (raster order) of blocks[l] chooses in list l. mvRows[l] are the
    // macroblock's four rows of vectors of list l from column x4 (read only for a list with blocks chosen).
    // LowestFrameRow(first row + reach, 0, ...) is then the lowest row of them all.
    static int32_t MacroblockReach(const std::array<const int32_t* const*, 2>& mvRows, int32_t x4,
                                   const std::array<uint32_t, 2>& blocks);

  private:
    static constexpr int32_t kNoMacroblock = std::numeric_limits<int32_t>::max();

    void WaitForRow(int32_t row);
    void WaitForColocatedRow(int32_t mbAddr);
    void WaitForMotion(const DecodingContext& context);
    void NoteColocatedRowsFinal();

    const DecodedPicture* reference_ = nullptr;
    const PictureProgress* progress_ = nullptr;
    RowFinisher* rows_ = nullptr;
    int32_t rowHeight_ = 16;
    int32_t lastRow_ = 0;
    int32_t known_ = PictureProgress::kNone;  // the rows seen final so far: no atomic read below them
    bool abandoned_ = false;
    std::chrono::nanoseconds waited_{0};
    // Of the slice: frame lists 0 and 1, then the MBAFF field lists 2-5 (RefLists); per reference index (as
    // an unsigned byte, so that unused -1 and indices beyond the list find 0), 1 where the entry is the
    // reference.
    std::array<std::array<uint8_t, 256>, 6> onReference_{};
    std::array<bool, 6> listHasReference_{};
    bool mbaff_ = false;
    // Direct prediction: the macroblocks per co-located row (a pair row in MBAFF frames, 32 luma rows high),
    // and the first macroblock whose co-located row is not known to be final (kNoMacroblock: none waits).
    int32_t colocatedRowMbs_ = 0, colocatedRowHeight_ = 16;
    int32_t colocatedFinalBelow_ = kNoMacroblock;
};
