// The deblocking filter of MBAFF frames (ISO/IEC 14496-10, 8.7, with MbaffFrameFlag 1): each macroblock
// pair is two frame macroblocks or two field macroblocks; edges between the two kinds are filtered line by
// line against the neighbour that owns each line, and the top edge of a frame macroblock under a field pair
// is filtered once per field.
#pragma once

#include <cstdint>
#include <vector>

#include "h264/pipeline/LoopFilter.h"

class loop_filter_Mbaff : public loop_filter {
  public:
    explicit loop_filter_Mbaff(const DeblockKernels& kernels) : kernels_(kernels) {}
    // picture.picHeightInMbs counts macroblock rows (twice the pair rows); the motion rows hold each
    // macroblock's blocks at its own rows of the pair.
    void FilterPicture(DeblockPicture& picture) override;
    void FilterMacroblocks(DeblockPicture& picture, uint32_t first, uint32_t end) override;

  private:
    // Whether a macroblock has one motion, and which (OneMotionOf), kept for the edges of the macroblocks
    // after it: slot mbAddr & (size - 1) of a window that spans two pair rows.
    struct MotionSlot {
        BlockMotion motion;
        int32_t mbAddr = -1;
        bool one = false;
    };
    void StartPicture(const DeblockPicture& picture);
    // The macroblock's one motion, or null when its motion varies.
    const BlockMotion* MotionOf(const DeblockPicture& picture, int32_t mbAddr, int32_t x4, int32_t y4);
    void FilterMb(const DeblockPicture& picture, int32_t mbAddr);

    DeblockKernels kernels_;
    std::vector<MotionSlot> motions_;
    uint32_t slotMask_ = 0;
};
