// The CAVLC coefficient-count cache: TotalCoeff of the current macroblock's 4x4 blocks and of the
// neighbouring blocks in the 8-wide cache layout (luma at BlockCachePos, Cb at 9, 10, 17, 18, Cr at 33, 34,
// 41, 42), 64 for a neighbour that is not available; and the counts each macroblock keeps for its right and
// lower neighbours.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "h264/pipeline/CavlcTables.h"

inline constexpr int kCountCells = 48;
inline constexpr int8_t kCountNotAvailable = 64;

// Cells of the 16 luma blocks (luma4x4BlkIdx), then Cb 0-3 and Cr 0-3 (block index 16..23).
inline constexpr std::array<int8_t, 24> kCountCellOfBlock = {12, 13, 20, 21, 14, 15, 22, 23, 28, 29, 36, 37,
                                                             30, 31, 38, 39, 9,  10, 17, 18, 33, 34, 41, 42};

// Per macroblock: 0-3 the right luma column, 4-6 the first three of the bottom luma row, 7-8 the Cb right
// column, 9 Cb bottom-left, 10-11 the Cr right column, 12 Cr bottom-left; 13-15 only for I_PCM.
using SavedCounts = std::array<int8_t, 16>;
inline constexpr int kSavedCountEntries = 13;
inline constexpr std::array<int8_t, kSavedCountEntries> kSavedCountCells = {15, 23, 31, 39, 36, 37, 38,
                                                                            10, 18, 17, 34, 42, 41};

using CountCache = std::array<int8_t, kCountCells>;

// nC from the sum of the left and upper cells: 64 + count (or 128) when a side is missing, whose other count
// remains modulo 32.
constexpr int NcOfCountSum(int sum) {
    return sum >= kCountNotAvailable ? sum % 32 : (sum + 1) >> 1;
}

// nC of block 0..23 (9.2.1): the mean of the left and upper counts, or the one available, or 0.
inline int PredictTotalCoeff(const CountCache& cache, int block) {
    const int cell = kCountCellOfBlock[static_cast<std::size_t>(block)];
    return NcOfCountSum(cache[static_cast<std::size_t>(cell - 1)] +
                        cache[static_cast<std::size_t>(cell - 8)]);
}

// The coeff_token table by the sum of the two cells (0..128): one lookup where the mean and the ranges would
// take a chain of steps on every block.
inline constexpr std::array<uint8_t, 2 * kCountNotAvailable + 1> kTokenTableOfCountSum = [] {
    std::array<uint8_t, 2 * kCountNotAvailable + 1> table{};
    for (std::size_t sum = 0; sum < table.size(); ++sum)
        table[sum] = static_cast<uint8_t>(TokenTableOfNc(NcOfCountSum(static_cast<int>(sum))));
    return table;
}();

// The coeff_token table of luma or chroma AC block 0..23 (TokenTableOfNc of its nC).
inline int TokenTableOfBlock(const CountCache& cache, int block) {
    const int cell = kCountCellOfBlock[static_cast<std::size_t>(block)];
    const int sum = cache[static_cast<std::size_t>(cell - 1)] + cache[static_cast<std::size_t>(cell - 8)];
    assert(sum >= 0 && sum <= 2 * kCountNotAvailable);
    return kTokenTableOfCountSum[static_cast<std::size_t>(sum)];
}
