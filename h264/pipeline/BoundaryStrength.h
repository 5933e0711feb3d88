// The boundary strength bS of the 4-sample edge segments of a macroblock (ISO/IEC 14496-10, 8.7.2.1) in
// frame and field pictures, by the rules of intra, P and B pictures.
#pragma once

#include <array>
#include <cstddef>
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

// Whether every 8x8 block of the inter macroblock has one motion: 16x8 and 8x16 partitions, 8x8 ones not
// split further, and direct motion (also that of skipped B macroblocks) when it is inferred per 8x8 block.
// Then only the middle edges can separate motion.
bool MotionUniformPer8x8(const MbInfo& mb, int32_t direct8x8Inference);

// What the motion rules compare of one 4x4 block: per list the identity of the picture it predicts from
// (-1 when it does not use the list) and its vector.
struct BlockMotion {
    std::array<int32_t, 2> ref;
    std::array<int32_t, 2> mv;
};
// The block at 4x4 position (x4, y4) of the picture's motion arrays (inline: the strength rules of every
// edge segment read two).
inline BlockMotion BlockMotionAt(const PictureMotion& motion, int32_t x4, int32_t y4) {
    BlockMotion block{};
    for (std::size_t list = 0; list < 2; ++list) {
        block.ref[list] = motion.refIdx[list][y4 / 2][x4 / 2] < 0 ? -1 : motion.refId[list][y4 / 2][x4 / 2];
        block.mv[list] = motion.mv[list][y4][x4];
    }
    return block;
}
// The vertical vector limit of a frame or field picture: vertical components are in quarter field samples in
// a field.
inline int32_t PictureVerticalLimit(const DeblockPicture& picture) {
    return picture.fieldPic ? 2 : 4;
}
// bS 1 or 0 of two inter blocks without coefficients: P pictures compare list 0 only, B pictures the sets of
// pictures and the vectors paired straight or crossed. verticalLimit: 4 in quarter frame samples, 2 between
// field macroblocks.
uint8_t MotionStrengthP(const BlockMotion& p, const BlockMotion& q, int32_t verticalLimit);
uint8_t MotionStrengthB(const BlockMotion& p, const BlockMotion& q, int32_t verticalLimit);

// One edge (0..3) of the inter macroblock at (mbX, mbY), vertical or horizontal, in a P picture (list 0
// only) or a B picture (both lists). References are compared as pictures, by their identities.
EdgeStrength EdgeStrengthP(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                           bool horizontal);
EdgeStrength EdgeStrengthB(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                           bool horizontal);

// The two inter macroblocks of an edge of one frame/field kind and their 4x4 positions in the motion arrays;
// p is q itself for an inner edge.
struct EdgeSides {
    const MbInfo& p;
    int32_t px4, py4;
    const MbInfo& q;
    int32_t qx4, qy4;
};
// bS of the four segments of edge 0..3 of q (vertical or horizontal) against line (edge + 3) & 3 of p, by
// the rules of the picture's mode: 2 where either block has coefficients, else the motion rule.
EdgeStrength InterEdgeStrength(const DeblockPicture& picture, const EdgeSides& sides, int edge,
                               bool horizontal, int32_t verticalLimit);

// Whether every 4x4 block of inter macroblock mb (address mbAddr, 4x4 position (x4, y4)) has the same
// motion, and then that motion (list 1 unused in P pictures): a 16x16 partition, a P_Skip, direct motion
// marked uniform over the macroblock, or skipped and direct motion of a B picture inferred per 8x8 block
// whose four 8x8 blocks carry the same pictures and vectors.
bool OneMotionOf(const DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr, int32_t x4, int32_t y4,
                 BlockMotion& motion);
// Edge 0 of q against p, inter macroblocks of one frame/field kind with one motion each (OneMotionOf), by
// the rules of the picture's mode: the same values as InterEdgeStrength on edge 0, from one pair of blocks.
EdgeStrength OneMotionOuterEdge(int32_t mode, const MbInfo& p, const BlockMotion& pMotion, const MbInfo& q,
                                const BlockMotion& qMotion, bool horizontal, int32_t verticalLimit);

// The middle edges (rows 2 and kHorizontalRows + 2) of inter macroblock mb, whose motion is uniform within
// each 8x8 block (MotionUniformPer8x8) and whose blocks lie at 4x4 position (x4, y4), by the rules of the
// picture's mode: the same values as InterEdgeStrength on edge 2, from one pass over the four 8x8 blocks.
void MiddleEdgeStrengths(const DeblockPicture& picture, const MbInfo& mb, int32_t x4, int32_t y4,
                         int32_t verticalLimit, MbStrength& strength);
