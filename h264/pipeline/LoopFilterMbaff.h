// The deblocking filter of MBAFF frames (ISO/IEC 14496-10, 8.7, with MbaffFrameFlag 1): each macroblock
// pair is two frame macroblocks or two field macroblocks; edges between the two kinds are filtered line by
// line against the neighbour that owns each line, and the top edge of a frame macroblock under a field pair
// is filtered once per field.
#pragma once

#include <cstdint>

#include "h264/pipeline/LoopFilter.h"

class loop_filter_Mbaff : public loop_filter {
  public:
    explicit loop_filter_Mbaff(const DeblockKernels& kernels) : kernels_(kernels) {}
    // picture.picHeightInMbs counts macroblock rows (twice the pair rows); the motion rows hold each
    // macroblock's blocks at its own rows of the pair.
    void FilterPicture(DeblockPicture& picture) override;
    void FilterMacroblock(DeblockPicture& picture, uint32_t mbAddr) override;

  private:
    void FilterMb(const DeblockPicture& picture, int32_t mbAddr) const;

    DeblockKernels kernels_;
};
