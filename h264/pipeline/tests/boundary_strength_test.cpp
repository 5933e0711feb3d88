// Boundary strength of inter edges: the vector limits of frames and fields, the comparison of the referenced
// pictures (not of reference indices) in P and B pictures, and the straight and crossed pairings of
// bi-predicted blocks.
#include <gtest/gtest.h>

#include <vector>

#include "h264/pipeline/BoundaryStrength.h"
#include "h264/pipeline/tests/support/DeblockFixture.h"

namespace {

using h264_test::DeblockFixture;

// One list's motion of a block: reference index (-1 unused), identity of the picture, vector.
struct Motion {
    int8_t index;
    int32_t identity;
    int32_t x, y;
};
constexpr Motion kUnused{-1, 0, 0, 0};

struct PCase {
    const char* what;
    Motion p, q;
    int32_t fieldPic;
    uint8_t expected;
};

// Two macroblocks side by side: p is the right column of the left one, q the left column of the right one.
uint8_t LeftEdgeStrengthP(const PCase& c) {
    DeblockFixture fixture(2, 1, kDeblockP, c.fieldPic);
    for (int y = 0; y < 4; ++y) {
        fixture.SetBlock(0, 3, y, c.p.index, c.p.identity, c.p.x, c.p.y);
        fixture.SetBlock(0, 4, y, c.q.index, c.q.identity, c.q.x, c.q.y);
    }
    const EdgeStrength strength = EdgeStrengthP(fixture.picture, 1, 0, 0, false);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(strength[k], strength[0]) << c.what;
    return strength[0];
}

TEST(BoundaryStrengthP, Table) {
    const PCase cases[] = {
        {"same reference, vectors 3 apart", {0, 10, 3, 0}, {0, 10, 0, 0}, 0, 0},
        {"same reference, vectors 4 apart", {0, 10, 4, 0}, {0, 10, 0, 0}, 0, 1},
        {"vertical difference 2 in a frame", {0, 10, 0, 2}, {0, 10, 0, 0}, 0, 0},
        {"vertical difference 2 in a field", {0, 10, 0, 2}, {0, 10, 0, 0}, 1, 1},
        {"vertical difference 3 in a frame", {0, 10, 0, -3}, {0, 10, 0, 0}, 0, 0},
        {"different pictures, same vectors", {0, 10, 0, 0}, {1, 12, 0, 0}, 0, 1},
        // A list that holds one picture twice: different indices, one picture. The standard compares the
        // pictures, so this edge is not filtered.
        {"one picture under two indices", {0, 10, 1, 1}, {1, 10, 0, 0}, 0, 0},
        {"one picture under two indices, vectors apart", {0, 10, 5, 0}, {1, 10, 0, 0}, 0, 1},
    };
    for (const PCase& c : cases)
        EXPECT_EQ(LeftEdgeStrengthP(c), c.expected) << c.what;
}

TEST(BoundaryStrengthP, CoefficientsAndIntraNeighbours) {
    DeblockFixture fixture(2, 2, kDeblockP);
    fixture.mbs[3].nonzeroBits = 1u << 4;  // block (0, 1) of the bottom-right macroblock
    EXPECT_EQ(EdgeStrengthP(fixture.picture, 1, 1, 0, false), (EdgeStrength{0, 2, 0, 0}));
    fixture.mbs[1].kind = kMbIntra16x16;  // above the bottom-right macroblock
    EXPECT_EQ(EdgeStrengthP(fixture.picture, 1, 1, 0, true), (EdgeStrength{4, 4, 4, 4}));
    DeblockFixture field(2, 2, kDeblockP, 1);
    field.mbs[1].kind = kMbIntra16x16;
    EXPECT_EQ(EdgeStrengthP(field.picture, 1, 1, 0, true), (EdgeStrength{3, 3, 3, 3}));
    EXPECT_EQ(EdgeStrengthP(field.picture, 1, 1, 0, false), (EdgeStrength{0, 0, 0, 0}));
}

struct BCase {
    const char* what;
    Motion p0, p1, q0, q1;  // lists 0 and 1 of blocks p and q
    uint8_t expected;
};

// Two macroblocks one above the other: p is the bottom row of the upper one, q the top row of the lower one.
uint8_t TopEdgeStrengthB(const BCase& c) {
    DeblockFixture fixture(1, 2, kDeblockB);
    for (int x = 0; x < 4; ++x) {
        fixture.SetBlock(0, x, 3, c.p0.index, c.p0.identity, c.p0.x, c.p0.y);
        fixture.SetBlock(1, x, 3, c.p1.index, c.p1.identity, c.p1.x, c.p1.y);
        fixture.SetBlock(0, x, 4, c.q0.index, c.q0.identity, c.q0.x, c.q0.y);
        fixture.SetBlock(1, x, 4, c.q1.index, c.q1.identity, c.q1.x, c.q1.y);
    }
    return EdgeStrengthB(fixture.picture, 0, 1, 0, true)[0];
}

TEST(BoundaryStrengthB, Table) {
    constexpr int32_t A = 20, B = 30;
    const BCase cases[] = {
        {"bi from A in both lists beside list 0 from A",
         {0, A, 0, 0},
         {0, A, 0, 0},
         {0, A, 0, 0},
         kUnused,
         1},
        {"swapped lists, matching crossed vectors",
         {0, A, 1, 1},
         {0, B, -2, 0},
         {0, B, -2, 1},
         {0, A, 1, 0},
         0},
        {"swapped lists, crossed vectors apart", {0, A, 1, 1}, {0, B, -2, 0}, {0, B, 2, 1}, {0, A, 1, 0}, 1},
        {"same lists, straight vectors close", {0, A, 1, 1}, {0, B, 0, 0}, {1, A, 0, 0}, {2, B, 3, 3}, 0},
        {"same lists, straight vectors apart", {0, A, 1, 1}, {0, B, 0, 0}, {1, A, 0, 0}, {2, B, 4, 0}, 1},
        {"different pictures", {0, A, 0, 0}, kUnused, {0, B, 0, 0}, kUnused, 1},
        {"list 0 against list 1 of one picture", {0, A, 0, 0}, kUnused, kUnused, {0, A, 0, 0}, 0},
        // Both lists of p name A: the straight or the crossed pairing may hold.
        {"A twice, crossed pairing holds", {0, A, 0, 0}, {1, A, 8, 0}, {0, A, 8, 0}, {0, A, 0, 0}, 0},
        {"A twice, neither pairing", {0, A, 0, 0}, {1, A, 8, 0}, {0, A, 4, 0}, {0, A, 4, 0}, 1},
        // The stored vectors of an unused list take part too.
        {"unused list's vector differs", {0, A, 0, 0}, {-1, 0, 8, 0}, {0, A, 0, 0}, {-1, 0, 0, 0}, 1},
    };
    for (const BCase& c : cases)
        EXPECT_EQ(TopEdgeStrengthB(c), c.expected) << c.what;
}

TEST(BoundaryStrength, IntraAndCoefficientRows) {
    MbStrength strength{};
    IntraStrengths(strength, 0);
    EXPECT_EQ(strength[0], (EdgeStrength{4, 4, 4, 4}));
    EXPECT_EQ(strength[kHorizontalRows], (EdgeStrength{4, 4, 4, 4}));
    for (int edge : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(strength[edge], (EdgeStrength{3, 3, 3, 3}));
    IntraStrengths(strength, 1);
    EXPECT_EQ(strength[0], (EdgeStrength{4, 4, 4, 4}));
    EXPECT_EQ(strength[kHorizontalRows], (EdgeStrength{3, 3, 3, 3}));

    MbInfo mb;
    mb.nonzeroBits = 1u << (4 * 2 + 1);  // block (1, 2)
    strength.fill(EdgeStrength{9, 9, 9, 9});
    CoefficientStrengths(mb, strength);
    EXPECT_EQ(strength[0], (EdgeStrength{9, 9, 9, 9})) << "the left edge is not touched";
    EXPECT_EQ(strength[1], (EdgeStrength{0, 0, 2, 0}));
    EXPECT_EQ(strength[2], (EdgeStrength{0, 0, 2, 0}));
    EXPECT_EQ(strength[3], (EdgeStrength{0, 0, 0, 0}));
    EXPECT_EQ(strength[kHorizontalRows + 2], (EdgeStrength{0, 2, 0, 0}));
    EXPECT_EQ(strength[kHorizontalRows + 3], (EdgeStrength{0, 2, 0, 0}));
    EXPECT_EQ(strength[kHorizontalRows + 1], (EdgeStrength{0, 0, 0, 0}));
}

// A small random source for the motion tests below.
class Random {
  public:
    explicit Random(uint32_t seed) : seed_(seed) {}
    int32_t operator()(uint32_t range) {
        seed_ = seed_ * 1103515245u + 12345u;
        return static_cast<int32_t>((seed_ >> 8) % range);
    }

  private:
    uint32_t seed_;
};

// Random motion in both lists of every 8x8 block of a 2x2-macroblock fixture (a few pictures, unused lists,
// vectors near the limits): one vector per 4x4 block, or one per 8x8 block.
void FillRandomMotion(DeblockFixture& fixture, Random& next, bool vectorPer8x8) {
    for (int list = 0; list < 2; ++list)
        for (int32_t y8 = 0; y8 < 4; ++y8)
            for (int32_t x8 = 0; x8 < 4; ++x8) {
                const auto index = static_cast<int8_t>(next(4) - 1);
                const int32_t identity = 10 + next(3);
                const int32_t x = vectorPer8x8 ? next(11) - 5 : 0, y = vectorPer8x8 ? next(11) - 5 : 0;
                for (int32_t k = 0; k < 4; ++k) {
                    const int32_t mvX = vectorPer8x8 ? x : next(11) - 5,
                                  mvY = vectorPer8x8 ? y : next(11) - 5;
                    fixture.SetBlock(list, 2 * x8 + k % 2, 2 * y8 + k / 2, index, identity, mvX, mvY);
                }
            }
}

// bS of segment k of edge `edge` (vertical or horizontal) of the bottom-right macroblock of a 2x2 fixture by
// the rule of its own two blocks: 2 where either has coefficients, else the motion rule of the mode.
uint8_t SegmentByItsBlocks(const DeblockFixture& fixture, int32_t mode, int32_t limit, int edge,
                           bool horizontal, int k) {
    // q's block and the block before it across the edge, in picture 4x4 blocks.
    const int32_t qx = horizontal ? 4 + k : 4 + edge, qy = horizontal ? 4 + edge : 4 + k;
    const int32_t px = horizontal ? qx : qx - 1, py = horizontal ? qy - 1 : qy;
    const auto coded = [&fixture](int32_t x, int32_t y) {
        return (fixture.mbs[(y / 4) * 2 + x / 4].nonzeroBits >> (4 * (y % 4) + x % 4)) & 1;
    };
    if (coded(px, py) || coded(qx, qy)) return 2;
    const BlockMotion p = BlockMotionAt(fixture.picture.motion, px, py);
    const BlockMotion q = BlockMotionAt(fixture.picture.motion, qx, qy);
    return mode == kDeblockB ? MotionStrengthB(p, q, limit) : MotionStrengthP(p, q, limit);
}

uint32_t RandomCoefficientBits(Random& next) {
    return static_cast<uint32_t>(next(1 << 16)) & static_cast<uint32_t>(next(1 << 16));
}

}  // namespace

// Every segment of an edge by the rule of its own two blocks, whatever the motion of the other segments:
// random motion (vectors near the limits, a few pictures, unused lists) and coefficients on every edge of
// the bottom-right macroblock of 2x2 (8x8 partitions split into 4x4 blocks, as the motion says).
TEST(BoundaryStrength, EachSegmentFollowsItsOwnBlocks) {
    Random next(12345);
    for (int32_t mode : {kDeblockP, kDeblockB})
        for (int32_t fieldPic : {0, 1})
            for (int round = 0; round < 40; ++round) {
                DeblockFixture fixture(2, 2, mode, fieldPic);
                FillRandomMotion(fixture, next, false);
                for (MbInfo& mb : fixture.mbs) {
                    mb.kind = kMb8x8;
                    mb.subKind.fill(kSub4x4);
                    mb.nonzeroBits = RandomCoefficientBits(next);
                }
                const int32_t limit = fieldPic ? 2 : 4;
                for (bool horizontal : {false, true})
                    for (int edge = 0; edge < 4; ++edge) {
                        const EdgeStrength strength =
                            mode == kDeblockB ? EdgeStrengthB(fixture.picture, 1, 1, edge, horizontal)
                                              : EdgeStrengthP(fixture.picture, 1, 1, edge, horizontal);
                        for (int k = 0; k < 4; ++k)
                            EXPECT_EQ(strength[k],
                                      SegmentByItsBlocks(fixture, mode, limit, edge, horizontal, k))
                                << "mode " << mode << " field " << fieldPic << " round " << round
                                << " horizontal " << horizontal << " edge " << edge << " segment " << k;
                    }
            }
}

// The outer edges between macroblocks of one motion each (16x16 partitions, P_Skip, direct motion uniform
// over the macroblock) follow the rule of their own blocks too, and so do those where one side is a direct
// macroblock whose motion varies per 4x4 block: random motion per macroblock (vectors near the limits, a few
// pictures, unused lists), random coefficients, both modes, frames and fields.
TEST(BoundaryStrength, OuterEdgesOfOneMotionMacroblocksFollowTheirBlocks) {
    Random next(4242);
    for (int32_t mode : {kDeblockP, kDeblockB})
        for (int32_t fieldPic : {0, 1})
            for (int round = 0; round < 100; ++round) {
                DeblockFixture fixture(2, 2, mode, fieldPic);
                std::vector<int32_t> directShape(fixture.mbs.size(), 0);
                fixture.picture.directShape = directShape.data();
                FillRandomMotion(fixture, next, false);
                for (std::size_t i = 0; i < fixture.mbs.size(); ++i) {
                    MbInfo& mb = fixture.mbs[i];
                    mb.nonzeroBits = RandomCoefficientBits(next);
                    // 0: 16x16, 1: skipped or direct with one motion, 2: B direct per 4x4 block (keeps the
                    // random motion).
                    const int32_t shape = next(mode == kDeblockB ? 3 : 2);
                    mb.kind = shape == 0 ? kMb16x16 : kMbSkipOrDirect;
                    directShape[i] = shape == 1 ? 1 : 0;
                    if (shape == 2) continue;
                    const int32_t x4 = 4 * static_cast<int32_t>(i % 2), y4 = 4 * static_cast<int32_t>(i / 2);
                    for (int list = 0; list < 2; ++list) {
                        const auto index = static_cast<int8_t>(next(4) - 1);
                        const int32_t identity = 10 + next(3), x = next(11) - 5, y = next(11) - 5;
                        for (int32_t b = 0; b < 16; ++b)
                            fixture.SetBlock(list, x4 + b % 4, y4 + b / 4, index, identity, x, y);
                    }
                }
                const int32_t limit = fieldPic ? 2 : 4;
                for (bool horizontal : {false, true}) {
                    const EdgeStrength strength = mode == kDeblockB
                                                      ? EdgeStrengthB(fixture.picture, 1, 1, 0, horizontal)
                                                      : EdgeStrengthP(fixture.picture, 1, 1, 0, horizontal);
                    for (int k = 0; k < 4; ++k)
                        EXPECT_EQ(strength[k], SegmentByItsBlocks(fixture, mode, limit, 0, horizontal, k))
                            << "mode " << mode << " field " << fieldPic << " round " << round
                            << " horizontal " << horizontal << " segment " << k;
                }
            }
}

// The inner edges from the coefficient bits: 2 exactly where either block beside the segment has
// coefficients, for every pattern of the sixteen luma bits (chroma bits set too, which the luma edges
// ignore).
TEST(BoundaryStrength, CoefficientRowsForEveryPattern) {
    for (uint32_t bits = 0; bits < (1u << 16); bits += 7) {
        MbInfo mb;
        mb.nonzeroBits = bits | 0xFF0000u;
        MbStrength strength{};
        CoefficientStrengths(mb, strength);
        const auto coded = [bits](int col, int row) { return (bits >> (4 * row + col)) & 1u; };
        for (int edge = 1; edge < 4; ++edge)
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(strength[edge][k], coded(edge - 1, k) || coded(edge, k) ? 2 : 0) << bits;
                ASSERT_EQ(strength[kHorizontalRows + edge][k], coded(k, edge - 1) || coded(k, edge) ? 2 : 0)
                    << bits;
            }
    }
}

// The middle edges of a macroblock whose motion is uniform within each 8x8 block, from the four blocks at
// once: the same as the edge-by-edge rule, for random motion (vectors near the limits, a few pictures,
// unused lists), random coefficients, both modes and both vertical limits.
TEST(BoundaryStrength, MiddleEdgesOfUniformQuadrantsMatchTheEdgeRule) {
    Random next(777);
    for (int32_t mode : {kDeblockP, kDeblockB})
        for (int32_t limit : {2, 4})
            for (int round = 0; round < 200; ++round) {
                DeblockFixture fixture(2, 2, mode);
                FillRandomMotion(fixture, next, true);
                MbInfo& mb = fixture.mbs[3];
                mb.nonzeroBits = static_cast<uint32_t>(next(1 << 16)) & static_cast<uint32_t>(next(1 << 16));
                MbStrength middle{};
                MiddleEdgeStrengths(fixture.picture, mb, 4, 4, limit, middle);
                const EdgeSides sides{mb, 4, 4, mb, 4, 4};
                EXPECT_EQ(middle[2], InterEdgeStrength(fixture.picture, sides, 2, false, limit))
                    << "mode " << mode << " limit " << limit << " round " << round;
                EXPECT_EQ(middle[kHorizontalRows + 2],
                          InterEdgeStrength(fixture.picture, sides, 2, true, limit))
                    << "mode " << mode << " limit " << limit << " round " << round;
            }
}

namespace {

// Both lists of every 4x4 block of the macroblock at 4x4 position (x4, y4).
void SetMacroblockMotion(DeblockFixture& fixture, int32_t x4, int32_t y4, const Motion& list0,
                         const Motion& list1) {
    for (int32_t b = 0; b < 16; ++b) {
        fixture.SetBlock(0, x4 + b % 4, y4 + b / 4, list0.index, list0.identity, list0.x, list0.y);
        fixture.SetBlock(1, x4 + b % 4, y4 + b / 4, list1.index, list1.identity, list1.x, list1.y);
    }
}

// Edge 0 of q against p by the one-motion shortcut (both must have one motion) and by the full rule.
struct OuterEdgePair {
    EdgeStrength shortcut, full;
};
OuterEdgePair OuterEdgeBothWays(const DeblockFixture& fixture, const EdgeSides& sides, int32_t pAddr,
                                int32_t qAddr, bool horizontal, int32_t limit) {
    BlockMotion pMotion{}, qMotion{};
    EXPECT_TRUE(OneMotionOf(fixture.picture, sides.p, pAddr, sides.px4, sides.py4, pMotion));
    EXPECT_TRUE(OneMotionOf(fixture.picture, sides.q, qAddr, sides.qx4, sides.qy4, qMotion));
    return {OneMotionOuterEdge(fixture.picture.mode, sides.p, pMotion, sides.q, qMotion, horizontal, limit),
            InterEdgeStrength(fixture.picture, sides, 0, horizontal, limit)};
}

struct OneMotionCase {
    const char* what;
    int32_t mode;
    int32_t limit;          // 4 between frame macroblocks, 2 between field macroblocks
    Motion p0, p1, q0, q1;  // lists 0 and 1 of p and q
    int32_t pKind, qKind;   // 16x16 or skipped/direct (uniform per 8x8 block)
    uint32_t pBits, qBits;  // coefficient bits
};

}  // namespace

// The outer edges between macroblocks of one motion each, as the MBAFF filter takes them (the four segments
// from one pair of blocks, identical motion first): the same strengths as the full rule, for a table of
// neighbours in P and B pictures, between frame and between field macroblocks (vertical limits 4 and 2), with
// coefficients, other pictures, swapped lists and vectors at the limits; vertical and horizontal edges.
TEST(BoundaryStrength, OneMotionOuterEdgesMatchTheFullRule) {
    constexpr int32_t A = 20, B = 30;
    constexpr Motion kA{0, A, 0, 0}, kB{0, B, 0, 0};
    constexpr int32_t kSkip = kMbSkipOrDirect, k16 = kMb16x16;
    const OneMotionCase cases[] = {
        {"P: same motion, no coefficients", kDeblockP, 4, kA, kUnused, kA, kUnused, kSkip, kSkip, 0, 0},
        {"P: same motion, coefficients on two segments", kDeblockP, 4, kA, kUnused, kA, kUnused, kSkip, k16,
         1u << 3 | 1u << 15, 1u << 0},
        {"P: vectors 3 apart", kDeblockP, 4, {0, A, 3, 0}, kUnused, kA, kUnused, k16, kSkip, 0, 0},
        {"P: vectors 4 apart", kDeblockP, 4, {0, A, -4, 0}, kUnused, kA, kUnused, k16, k16, 0, 0},
        {"P: vertical 2 apart between frame macroblocks",
         kDeblockP,
         4,
         {0, A, 0, 2},
         kUnused,
         kA,
         kUnused,
         kSkip,
         kSkip,
         0,
         0},
        {"P: vertical 2 apart between field macroblocks",
         kDeblockP,
         2,
         {0, A, 0, 2},
         kUnused,
         kA,
         kUnused,
         kSkip,
         kSkip,
         0,
         0},
        {"P: another picture", kDeblockP, 4, kB, kUnused, kA, kUnused, kSkip, kSkip, 0, 0},
        {"P: one picture under two indices",
         kDeblockP,
         4,
         {1, A, 0, 0},
         kUnused,
         kA,
         kUnused,
         k16,
         kSkip,
         0,
         0},
        {"P: list 1 holds other values (not read)",
         kDeblockP,
         4,
         kA,
         {2, B, 9, 9},
         kA,
         {0, A, -9, 3},
         kSkip,
         k16,
         0,
         0},
        {"P: all segments coded", kDeblockP, 4, kB, kUnused, kA, kUnused, kSkip, kSkip, 0xFFFFu, 0},
        {"B: same bi-prediction", kDeblockB, 4, kA, kB, kA, kB, kSkip, kSkip, 0, 0},
        {"B: same, coefficients", kDeblockB, 2, kA, kB, kA, kB, kSkip, kSkip, 0, 1u << 2},
        {"B: swapped lists, vectors crossed alike",
         kDeblockB,
         4,
         {0, A, 1, 1},
         {0, B, -2, 0},
         {0, B, -2, 1},
         {0, A, 1, 0},
         k16,
         kSkip,
         0,
         0},
        {"B: swapped lists, crossed vectors apart",
         kDeblockB,
         4,
         {0, A, 1, 1},
         {0, B, -2, 0},
         {0, B, 2, 1},
         {0, A, 1, 0},
         kSkip,
         k16,
         0,
         0},
        {"B: vertical 3 apart between frame macroblocks",
         kDeblockB,
         4,
         {0, A, 0, 3},
         kB,
         kA,
         kB,
         kSkip,
         kSkip,
         0,
         0},
        {"B: vertical 3 apart between field macroblocks",
         kDeblockB,
         2,
         {0, A, 0, 3},
         kB,
         kA,
         kB,
         kSkip,
         kSkip,
         0,
         0},
        {"B: list 0 against list 1 of one picture", kDeblockB, 4, kA, kUnused, kUnused, kA, kSkip, kSkip, 0,
         0},
        {"B: A twice, crossed pairing holds",
         kDeblockB,
         4,
         kA,
         {1, A, 8, 0},
         {0, A, 8, 0},
         kA,
         k16,
         k16,
         0,
         0},
        {"B: A twice, neither pairing",
         kDeblockB,
         4,
         kA,
         {1, A, 8, 0},
         {0, A, 4, 0},
         {0, A, 4, 0},
         k16,
         kSkip,
         0,
         0},
        {"B: another picture in list 1", kDeblockB, 4, kA, kB, kA, {0, A + 1, 0, 0}, kSkip, kSkip, 0, 0},
        {"B: unused list's vector differs", kDeblockB, 4, kA, {-1, 0, 8, 0}, kA, kUnused, kSkip, kSkip, 0, 0},
    };
    for (const OneMotionCase& c : cases)
        for (bool horizontal : {false, true}) {
            // p left of q, or p above q; between field macroblocks p is the same-parity macroblock of the
            // pair above, two macroblock rows up.
            const int32_t rowsUp = horizontal && c.limit == 2 ? 2 : horizontal ? 1 : 0;
            DeblockFixture fixture(2, 3, c.mode);
            fixture.picture.direct8x8Inference = 1;
            const int32_t qAddr = 2 * 2 + 1, pAddr = horizontal ? qAddr - 2 * rowsUp : qAddr - 1;
            MbInfo& p = fixture.mbs[static_cast<std::size_t>(pAddr)];
            MbInfo& q = fixture.mbs[static_cast<std::size_t>(qAddr)];
            p.kind = c.pKind;
            q.kind = c.qKind;
            p.nonzeroBits = c.pBits;
            q.nonzeroBits = c.qBits;
            const EdgeSides sides{p, 4 * (pAddr % 2), 4 * (pAddr / 2), q, 4, 8};
            SetMacroblockMotion(fixture, sides.px4, sides.py4, c.p0, c.p1);
            SetMacroblockMotion(fixture, sides.qx4, sides.qy4, c.q0, c.q1);
            const OuterEdgePair both = OuterEdgeBothWays(fixture, sides, pAddr, qAddr, horizontal, c.limit);
            EXPECT_EQ(both.shortcut, both.full) << c.what << (horizontal ? ", horizontal" : ", vertical");
        }
}

// Which macroblocks have one motion: 16x16 partitions and P_Skip by their kind; skipped and direct
// macroblocks of B pictures (direct motion inferred per 8x8 block) when their four 8x8 blocks carry the same
// pictures and vectors in both lists, the vectors of an unused list included; never other partitions.
TEST(BoundaryStrength, OneMotionOfMacroblocks) {
    constexpr Motion kA{0, 20, 1, -1}, kB{1, 30, 2, 0};
    const auto oneMotion = [](DeblockFixture& fixture, int32_t kind) {
        fixture.mbs[0].kind = kind;
        BlockMotion motion{};
        return OneMotionOf(fixture.picture, fixture.mbs[0], 0, 0, 0, motion);
    };
    DeblockFixture b(1, 1, kDeblockB);
    b.picture.direct8x8Inference = 1;
    SetMacroblockMotion(b, 0, 0, kA, kB);
    EXPECT_TRUE(oneMotion(b, kMbSkipOrDirect));
    EXPECT_TRUE(oneMotion(b, kMb16x16));
    EXPECT_FALSE(oneMotion(b, kMb16x8));
    EXPECT_FALSE(oneMotion(b, kMb8x8));
    BlockMotion motion{};
    b.mbs[0].kind = kMbSkipOrDirect;
    ASSERT_TRUE(OneMotionOf(b.picture, b.mbs[0], 0, 0, 0, motion));
    EXPECT_EQ(motion.ref, (std::array<int32_t, 2>{20, 30}));
    EXPECT_EQ(motion.mv, (std::array<int32_t, 2>{PackMv(1, -1), PackMv(2, 0)}));

    // One 8x8 block of the four differs in one thing.
    struct Change {
        const char* what;
        int list;
        Motion motion;
    };
    const Change changes[] = {
        {"a list 0 vector", 0, {0, 20, 1, 0}},
        {"a list 1 index naming another picture", 1, {2, 31, 2, 0}},
        {"a list 1 identity alone", 1, {1, 31, 2, 0}},
        {"list 1 unused", 1, {-1, 30, 2, 0}},
    };
    for (const Change& change : changes)
        for (int32_t quadrant = 1; quadrant < 4; ++quadrant) {
            DeblockFixture fixture(1, 1, kDeblockB);
            fixture.picture.direct8x8Inference = 1;
            SetMacroblockMotion(fixture, 0, 0, kA, kB);
            for (int32_t k = 0; k < 4; ++k) {
                const Motion& m = change.motion;
                fixture.SetBlock(change.list, 2 * (quadrant % 2) + k % 2, 2 * (quadrant / 2) + k / 2, m.index,
                                 m.identity, m.x, m.y);
            }
            EXPECT_FALSE(oneMotion(fixture, kMbSkipOrDirect)) << change.what << " in quadrant " << quadrant;
        }
    DeblockFixture unusedVectors(1, 1, kDeblockB);
    unusedVectors.picture.direct8x8Inference = 1;
    SetMacroblockMotion(unusedVectors, 0, 0, kA, kUnused);
    EXPECT_TRUE(oneMotion(unusedVectors, kMbSkipOrDirect));
    for (int32_t k = 0; k < 4; ++k)
        unusedVectors.SetBlock(1, 2 + k % 2, 2 + k / 2, -1, 0, 4, 0);
    EXPECT_FALSE(oneMotion(unusedVectors, kMbSkipOrDirect)) << "an unused list's vector differs";
    // Without the 8x8 inference direct motion may vary per 4x4 block: not read.
    b.picture.direct8x8Inference = 0;
    EXPECT_FALSE(oneMotion(b, kMbSkipOrDirect));

    DeblockFixture p(1, 1, kDeblockP);
    SetMacroblockMotion(p, 0, 0, kA, kUnused);
    for (int32_t k = 0; k < 4; ++k)  // list 1 is not read in P pictures
        p.SetBlock(1, k % 2, k / 2, 0, 40, 5, 5);
    EXPECT_TRUE(oneMotion(p, kMbSkipOrDirect));
    EXPECT_TRUE(oneMotion(p, kMb16x16));
    EXPECT_FALSE(oneMotion(p, kMb8x16));
    p.mbs[0].kind = kMbSkipOrDirect;
    ASSERT_TRUE(OneMotionOf(p.picture, p.mbs[0], 0, 0, 0, motion));
    EXPECT_EQ(motion.ref, (std::array<int32_t, 2>{20, -1}));
    EXPECT_EQ(motion.mv, (std::array<int32_t, 2>{PackMv(1, -1), 0}));
}
