// The partitions of an inter macroblock and where their motion goes: the picture's vector and reference
// arrays and the neighbour caches that later partitions of the macroblock predict from. Shared by the
// macroblock readers.
#pragma once

#include <array>
#include <cstdint>

struct MbContext;

// One partition as a rectangle of 4x4 blocks and the block (luma4x4BlkIdx) at its top-left corner.
struct Partition {
    int blkIdx, width, height;  // width and height in 4x4 blocks
};

// Partitions of an unsplit kind (1 for 16x16, 2 for 16x8 and 8x16) or 4 sub-macroblocks for kind 8.
int PartitionCount(int32_t kind);
// Partition p of an unsplit kind, and partition p of the sub-macroblock in 8x8 block `quadrant`.
Partition UnsplitPartition(int32_t kind, int p);
int SubPartitionCount(uint8_t subKind);
Partition SubPartition(int quadrant, uint8_t subKind, int p);

// The predictor plus the mvd, each component in 16-bit wrapping arithmetic as the stored vectors are.
int32_t AddMvd(int32_t predictor, int32_t dx, int32_t dy);
// A reference index (-1: the list is unused) and the RefPicId it selects, for one 8x8 block of the picture.
void StoreRefIdx(MbContext& context, int list, int block8x8, int32_t refIdx);
// The partition's vector into the picture and its vector and reference index into the caches.
void StorePartitionMotion(MbContext& context, int list, const Partition& part, int32_t mv, int8_t refIdx);
// A direct sub-macroblock: its cache cells take what the picture holds.
void CopySubMbMotionFromPicture(MbContext& context, int list, int quadrant);
