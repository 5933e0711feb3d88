// What the CABAC macroblock reader keeps beyond the shared neighbour caches, in the same 8-column cell layout
// (NeighbourCaches.h; Cb blocks at cells 9, 10, 17, 18 and Cr blocks at 33, 34, 41, 42): the coded_block_flag
// of every 4x4 block and neighbour, the neighbours' coded words, the mvds and direct flags of the current and
// neighbouring blocks, and the mvds each macroblock of the picture keeps for its right and lower neighbours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "h264/pipeline/MbWorkArea.h"

inline constexpr int kCodedBlockFlagCells = 48;

// One mvd: horizontal then vertical component.
using Mvd = std::array<int16_t, 2>;
// The mvds of a macroblock that later macroblocks read: entries 0-3 its right column of 4x4 blocks from top
// to bottom (luma4x4BlkIdx 5, 7, 13, 15), entries 4-6 the first three of its bottom row (10, 11, 14).
using MvdRecord = std::array<Mvd, 7>;
inline constexpr std::array<int8_t, 7> kMvdRecordCells = {15, 23, 31, 39, 36, 37, 38};

// Bits of a neighbour's coded word: 0-3 its luma cbp bits inverted, 4-5 its chroma cbp value, and its coded
// DC blocks.
inline constexpr int32_t kCodedWordCrDc = 1 << 6;
inline constexpr int32_t kCodedWordCbDc = 1 << 7;
inline constexpr int32_t kCodedWordLumaDc = 1 << 8;
// What an intra macroblock assumes of a neighbour that is not available: every DC block coded.
inline constexpr int32_t kCodedWordMissingForIntra = kCodedWordCrDc | kCodedWordCbDc | kCodedWordLumaDc;
// The cbp an I_PCM macroblock leaves: every luma block, chroma 2 and the three DC bits.
inline constexpr int32_t kPcmCbp = 0x1EF;

struct CabacCaches {
    std::array<uint8_t, kCodedBlockFlagCells> codedBlockFlags = {};  // 1: the block's coded_block_flag is 1
    int32_t leftWord = 0, aboveWord = 0;
    std::array<std::array<Mvd, kCacheCells>, 2> mvd = {};  // per list
    std::array<uint8_t, kCacheCells> direct = {};          // 1: the block belongs to a direct 8x8 block
    // Per list, a window of the latest macroblocks' records: mbAddr's at mbAddr & mvdRecordMask. The left
    // and above neighbours lie at most two pair rows back; a picture-wide array would put every record
    // written and read out of the nearer caches.
    std::array<std::vector<MvdRecord>, 2> mvdRecords;
    uint32_t mvdRecordMask = 0;
};
