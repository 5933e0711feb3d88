// What both macroblock readers do around their residual blocks: the scans of a frame or field macroblock,
// the chroma DC transform and scaling, and the QP after mb_qp_delta.
#pragma once

#include <array>
#include <cstdint>

struct ResidualScans {
    const uint8_t* scan4x4;                                 // 4x4 zig-zag or field scan, as storage indices
    const uint8_t* scan8x8;                                 // 8x8 zig-zag or field scan
    std::array<std::array<uint8_t, 16>, 4> interleaved8x8;  // sub-block j: entries 4k + j of the 8x8 scan
};

// The scans of a frame macroblock (field false) or a field macroblock.
const ResidualScans& ResidualScansOf(bool field);

// 8.5.11.1: the 2x2 chroma DC transform and scaling of one component, in element 0 of its four blocks
// (elements 0, 16, 32 and 48 of `component`).
void ChromaDcTransform(int16_t* component, int32_t scale);

// QPY after mb_qp_delta: wrapped once into 0..51; a value still outside gives 28 and sets `error`.
int32_t QpAfterDelta(int32_t qp, int32_t delta, int32_t& error);
