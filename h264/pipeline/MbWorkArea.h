// The macroblock being parsed: its position, its coefficients (already dequantised, column by column inside
// each block) and what intra prediction needs of its neighbours. One per slice context, reused macroblock
// after macroblock.
#pragma once

#include <array>
#include <cstdint>

// The cache layout shared by every neighbour cache: 8 columns by 5 rows (Part of the neighbour setup).
inline constexpr int kCacheCells = 40;

struct MbWorkArea {
    int32_t mb_x = 0, mb_y = 0;  // in macroblocks; in MBAFF frames mb_y counts macroblock rows
    int32_t x4 = 0, y4 = 0;      // the same position in 4x4 blocks
    // 16 luma blocks of 16 (or four 8x8 blocks of 64) in luma4x4BlkIdx order, then 4 Cb and 4 Cr blocks of
    // 16; I_PCM samples use the same storage. All zero when a macroblock starts: the inverse transforms clear
    // what they consume.
    alignas(16) std::array<int16_t, 384> coefficients = {};
    int32_t CurrMbAddr = 0;
    // Intra availability, bit 15 - blkIdx per luma 4x4 block: the samples on that side may be used.
    uint16_t topLeftMask = 0, topMask = 0, topRightMask = 0, leftMask = 0;
    // Intra4x4PredMode/Intra8x8PredMode per cell; 2 for an available neighbour that is not I_NxN, -1 for a
    // neighbour that may not be used.
    std::array<int8_t, kCacheCells> intraModes = {};
};
