// Run-length decoding of 4- and 8-bit bitmaps into a picture of palette indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BmpIndexPicture {
    int width = 0;
    int height = 0;
    // In file row order (row 0 first in the data). Only rows the data wrote into hold indexes, so a short
    // file that claims a large picture takes memory in proportion to its data, not to the claim.
    std::vector<std::vector<uint8_t>> rows;
    bool Touched(int row) const { return !rows[size_t(row)].empty(); }
    const uint8_t* Row(int row) const { return rows[size_t(row)].data(); }
};

// Decodes RLE8 (bits 8) or RLE4 (bits 4) data. Runs and literals stop at the end of their row; a
// position-delta escape moves right and down; the end-of-picture escape or the end of the data stops.
// Pixels the data never reaches stay index 0.
BmpIndexPicture DecodeBmpRle(const std::vector<uint8_t>& data, int width, int height, int bits);
