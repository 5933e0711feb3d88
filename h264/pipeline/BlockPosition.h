// Where a luma 4x4 block of the decoding order (luma4x4BlkIdx) lies inside its macroblock.
#pragma once

// Column and row in 4x4 blocks.
constexpr int BlockX(int blkIdx) {
    return (blkIdx & 1) | ((blkIdx >> 1) & 2);
}
constexpr int BlockY(int blkIdx) {
    return ((blkIdx >> 1) & 1) | ((blkIdx >> 2) & 2);
}
// The block's bit in raster order (4 row + column), as MbInfo::nonzeroBits holds it.
constexpr int RasterBit(int blkIdx) {
    return 4 * BlockY(blkIdx) + BlockX(blkIdx);
}
