#include "h264/pipeline/BoundaryStrength.h"

#include <algorithm>
#include <cstdlib>

#include "h264/pipeline/NeighbourCaches.h"

namespace {

// A 4x4 block of the picture, in 4x4-block coordinates.
struct Block {
    int32_t x, y;
};

const MbInfo& MbOf(const DeblockPicture& picture, Block block) {
    return picture.mbInfo[(block.y / 4) * picture.picWidthInMbs + block.x / 4];
}

bool HasCoefficients(const DeblockPicture& picture, Block block) {
    return (MbOf(picture, block).nonzeroBits >> (4 * (block.y % 4) + block.x % 4)) & 1;
}

BlockMotion MotionOf(const DeblockPicture& picture, Block block) {
    return BlockMotionAt(picture.motion, block.x, block.y);
}

int32_t VerticalLimit(const DeblockPicture& picture) {
    return picture.fieldPic ? 2 : 4;  // vertical components are in quarter field samples in a field
}

bool WithinLimits(int32_t a, int32_t b, int32_t verticalLimit) {
    return std::abs(MvX(a) - MvX(b)) < 4 && std::abs(MvY(a) - MvY(b)) < verticalLimit;
}

uint8_t SegmentStrengthP(const DeblockPicture& picture, Block p, Block q) {
    if (HasCoefficients(picture, p) || HasCoefficients(picture, q)) return 2;
    return MotionStrengthP(MotionOf(picture, p), MotionOf(picture, q), VerticalLimit(picture));
}

uint8_t SegmentStrengthB(const DeblockPicture& picture, Block p, Block q) {
    if (HasCoefficients(picture, p) || HasCoefficients(picture, q)) return 2;
    return MotionStrengthB(MotionOf(picture, p), MotionOf(picture, q), VerticalLimit(picture));
}

template <typename SegmentRule>
EdgeStrength EdgeStrengthOf(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                            bool horizontal, SegmentRule rule) {
    EdgeStrength strength{};
    if (edge == 0) {
        const int32_t mbAddr = mbY * picture.picWidthInMbs + mbX;
        const MbInfo& neighbour = picture.mbInfo[horizontal ? mbAddr - picture.picWidthInMbs : mbAddr - 1];
        if (IsIntraKind(neighbour.kind)) {
            strength.fill(horizontal && picture.fieldPic ? 3 : 4);
            return strength;
        }
    }
    for (int k = 0; k < 4; ++k) {
        const Block q = horizontal ? Block{4 * mbX + k, 4 * mbY + edge} : Block{4 * mbX + edge, 4 * mbY + k};
        const Block p = horizontal ? Block{q.x, q.y - 1} : Block{q.x - 1, q.y};
        strength[k] = rule(picture, p, q);
    }
    return strength;
}

}  // namespace

void IntraStrengths(MbStrength& strength, int32_t fieldPic) {
    for (auto& row : strength)
        row.fill(3);
    strength[0].fill(4);
    strength[kHorizontalRows].fill(fieldPic ? 3 : 4);
}

void CoefficientStrengths(const MbInfo& mb, MbStrength& strength) {
    const auto coded = [&mb](int col, int row) { return (mb.nonzeroBits >> (4 * row + col)) & 1; };
    for (int edge = 1; edge < 4; ++edge)
        for (int k = 0; k < 4; ++k) {
            strength[edge][k] = coded(edge - 1, k) || coded(edge, k) ? 2 : 0;
            strength[kHorizontalRows + edge][k] = coded(k, edge - 1) || coded(k, edge) ? 2 : 0;
        }
}

bool MotionUniformPer8x8(const MbInfo& mb, int32_t direct8x8Inference) {
    if (mb.kind == kMb16x8 || mb.kind == kMb8x16) return true;
    if (mb.kind == kMbSkipOrDirect) return direct8x8Inference != 0;
    if (mb.kind != kMb8x8) return false;
    return std::all_of(mb.subKind.begin(), mb.subKind.end(), [&](uint8_t k) {
        return k == kSub8x8 || (k == kSubDirect && direct8x8Inference != 0);
    });
}

uint8_t MotionStrengthP(const BlockMotion& p, const BlockMotion& q, int32_t verticalLimit) {
    // Two reference indices may name the same picture (a list can hold one picture twice): the filter
    // compares the pictures.
    if (p.ref[0] != q.ref[0]) return 1;
    return WithinLimits(p.mv[0], q.mv[0], verticalLimit) ? 0 : 1;
}

uint8_t MotionStrengthB(const BlockMotion& p, const BlockMotion& q, int32_t verticalLimit) {
    const int32_t r0p = p.ref[0], r1p = p.ref[1], r0q = q.ref[0], r1q = q.ref[1];
    if (!(r0q == r0p && r1q == r1p) && !(r0p == r1q && r0q == r1p)) return 1;
    const auto within = [verticalLimit](int32_t a, int32_t b) { return WithinLimits(a, b, verticalLimit); };
    const bool straight = within(q.mv[0], p.mv[0]) && within(q.mv[1], p.mv[1]);
    const bool crossed = within(q.mv[0], p.mv[1]) && within(q.mv[1], p.mv[0]);
    if (r0p == r1p) return straight || crossed ? 0 : 1;
    if (r0q == r0p) return straight ? 0 : 1;
    return crossed ? 0 : 1;
}

EdgeStrength EdgeStrengthP(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                           bool horizontal) {
    return EdgeStrengthOf(picture, mbX, mbY, edge, horizontal, SegmentStrengthP);
}

EdgeStrength EdgeStrengthB(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                           bool horizontal) {
    return EdgeStrengthOf(picture, mbX, mbY, edge, horizontal, SegmentStrengthB);
}
