// Run-length decoding of 4- and 8-bit bitmaps into a picture of palette indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BmpIndexPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indexes;     // width x height, in file row order (row 0 first in the data)
    std::vector<uint8_t> rowTouched;  // 1 for rows the data wrote into
    const uint8_t* Row(int row) const { return indexes.data() + size_t(row) * width; }
};

// Decodes RLE8 (bits 8) or RLE4 (bits 4) data. Runs and literals stop at the end of their row; a
// position-delta escape moves right and down; the end-of-picture escape or the end of the data stops.
// Pixels the data never reaches stay index 0.
BmpIndexPicture DecodeBmpRle(const std::vector<uint8_t>& data, int width, int height, int bits);
