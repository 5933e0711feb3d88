// The neighbour caches of the macroblock being parsed: motion vectors and reference indices of the current
// macroblock's 4x4 blocks and of the neighbouring blocks, in a fixed 8x5 layout (cell = 8 row + column):
// rows 1-4, columns 4-7 the current macroblock; row 0 the bottom row of the macroblock above; column 3 the
// right column of the left macroblock; cell 3 the above-left block, cell 8 the above-right block; cells 2,
// 10, 18, 26 the up-left neighbours of the left-column blocks.
#pragma once

#include <array>
#include <cstdint>

#include "h264/pipeline/MbWorkArea.h"

// Reference index of a cell whose block is outside the picture, in another slice or not yet decoded.
inline constexpr int8_t kRefNotAvailable = -2;
// Reference index of a block that does not use the list (intra blocks included).
inline constexpr int8_t kRefUnused = -1;

// luma4x4BlkIdx 0..15 -> cache cell.
inline constexpr std::array<int8_t, 16> BlockCachePos = {12, 13, 20, 21, 14, 15, 22, 23,
                                                         28, 29, 36, 37, 30, 31, 38, 39};

// A motion vector: x in the low 16 bits, y in the high 16 bits, both signed, in quarter samples.
inline int32_t PackMv(int32_t x, int32_t y) {
    return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
}
inline int16_t MvX(int32_t mv) {
    return static_cast<int16_t>(mv & 0xFFFF);
}
inline int16_t MvY(int32_t mv) {
    return static_cast<int16_t>(static_cast<uint32_t>(mv) >> 16);
}

struct MotionCaches {
    std::array<std::array<int32_t, kCacheCells>, 2> mv = {};
    std::array<std::array<int8_t, kCacheCells>, 2> refIdx = {};
};
