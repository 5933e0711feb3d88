// The boundary strength bS of the 4-sample edge segments of a macroblock (ISO/IEC 14496-10, 8.7.2.1) in
// frame and field pictures, by the rules of intra, P and B pictures.
#pragma once

#include <array>
#include <cstdint>

#include "h264/pipeline/DeblockPicture.h"

// bS of the four segments of one edge.
using EdgeStrength = std::array<uint8_t, 4>;
// Rows 0-3 the vertical edges at luma x = 0, 4, 8, 12, rows 4-7 the horizontal edges at y = 0, 4, 8, 12.
using MbStrength = std::array<EdgeStrength, 8>;

inline constexpr int kHorizontalRows = 4;

// An intra macroblock: macroblock edges 4 (horizontal ones 3 in a field), inner edges 3.
void IntraStrengths(MbStrength& strength, int32_t fieldPic);
// Inner edges (rows 1-3 and 5-7) from the coefficient bits alone: 2 where either block has coefficients.
void CoefficientStrengths(const MbInfo& mb, MbStrength& strength);

// One edge (0..3) of the inter macroblock at (mbX, mbY), vertical or horizontal, in a P picture (list 0
// only) or a B picture (both lists). References are compared as pictures, by their identities.
EdgeStrength EdgeStrengthP(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                           bool horizontal);
EdgeStrength EdgeStrengthB(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                           bool horizontal);
