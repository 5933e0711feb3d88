// Where the macroblocks of a slice are reconstructed: the first sample of each plane of the picture in
// progress and the row strides, taken once per slice so that a macroblock's destinations are a few adds.
#pragma once

#include <cstdint>

struct PictureDestinations {
    uint8_t* luma = nullptr;  // row 0, column 0 of each plane
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
    int32_t lumaStride = 0,
            chromaStride = 0;  // between consecutive rows of the picture (of a field: its rows)
};
