// The current picture's motion arrays as the syntax readers and the neighbour setup see them: per list, row
// pointers into the picture's arrays of vectors (one per 4x4 block) and of reference indices and reference
// identities (one per 8x8 block). The picture buffer sets the rows, so a field picture's rows can interleave
// with its sibling's inside the frame's arrays.
#pragma once

#include <array>
#include <cstdint>

struct PictureMotion {
    std::array<int32_t* const*, 2> mv = {};     // [list][4x4 row][4x4 column]
    std::array<int8_t* const*, 2> refIdx = {};  // [list][8x8 row][8x8 column], -1 when the list is unused
    std::array<int32_t* const*, 2> refId = {};  // [list][8x8 row][8x8 column], RefPicId of the selected entry
};
