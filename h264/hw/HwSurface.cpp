/*
 * Sizes and zeroes a surface record's motion areas; whatever they held for an earlier picture is
 * lost.
 */
#include "h264/hw/HwSurface.h"

#include <cstddef>

void HwSurface::Allocate(int widthInMbs, int heightInMbs) {
    width = static_cast<int16_t>(widthInMbs);
    height = static_cast<int16_t>(heightInMbs);
    const std::size_t mbs = static_cast<std::size_t>(widthInMbs) * static_cast<std::size_t>(heightInMbs);
    for (int list = 0; list < 2; ++list) {
        // A 120 x 68 macroblock frame has 8160 macroblocks, so 130560 vectors per list.
        motion[list].assign(mbs * 16, 0);
        refIdx[list].assign(mbs * 4, 0);
        refId[list].assign(mbs * 4, 0);
    }
    mbFlags.assign(mbs, 0);
}
