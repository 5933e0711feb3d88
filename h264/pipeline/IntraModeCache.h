// The intra prediction modes of I_NxN macroblocks in the intra-mode cache (8.3.1.1 and 8.3.2.1 of
// ISO/IEC 14496-10): the predicted mode from the left and upper cells and the decoded mode of a block.
#pragma once

#include <algorithm>
#include <cstddef>

#include "h264/pipeline/MbWorkArea.h"
#include "h264/pipeline/NeighbourCaches.h"

// The mode of luma block blkIdx from its coded form: rem -1 when prev_intra_pred_mode_flag is 1, else
// rem_intra_pred_mode. The mode is written to the block's cell, and for an 8x8 block (step 4) to the three
// other cells it covers.
inline int DecodeIntraPredMode(std::array<int8_t, kCacheCells>& modes, int blkIdx, int step, int rem) {
    const int cell = BlockCachePos[static_cast<std::size_t>(blkIdx)];
    const int predicted =
        std::min(modes[static_cast<std::size_t>(cell - 1)], modes[static_cast<std::size_t>(cell - 8)]);
    int mode = predicted < 0 ? 2 : predicted;
    if (rem >= 0) mode = rem >= mode ? rem + 1 : rem;
    for (int k = 0; k < step; ++k)
        modes[static_cast<std::size_t>(BlockCachePos[static_cast<std::size_t>(blkIdx + k)])] =
            static_cast<int8_t>(mode);
    return mode;
}
