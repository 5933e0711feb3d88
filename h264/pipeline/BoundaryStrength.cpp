#include "h264/pipeline/BoundaryStrength.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "h264/pipeline/NeighbourCaches.h"

namespace {

// A 4x4 block of the picture, in 4x4-block coordinates.
struct Block {
    int32_t x, y;
};

// The coefficient bits of one side of an edge, segment k in bit k: row `line` of the macroblock's 4x4
// blocks for a horizontal edge, column `line` for a vertical one.
uint32_t SideBits(uint32_t nonzeroBits, int line, bool horizontal) {
    if (horizontal) return (nonzeroBits >> (4 * line)) & 15u;
    // Bits 0, 4, 8 and 12 of the column land on bits 9-12 of the product, and no two partial products meet.
    return (((nonzeroBits >> line) & 0x1111u) * 0x249u >> 9) & 15u;
}

// Segment k in bit k -> byte k as 0 or 2 (bits 0-3 times 2^(7k) meet no other partial product).
uint32_t CodedBytes(uint32_t segments) {
    static_assert(std::endian::native == std::endian::little, "byte k of the spread value is segment k");
    return ((segments * 0x00204081u) & 0x01010101u) * 2u;
}

bool WithinLimits(int32_t a, int32_t b, int32_t verticalLimit) {
    return std::abs(MvX(a) - MvX(b)) < 4 && std::abs(MvY(a) - MvY(b)) < verticalLimit;
}

uint8_t StrengthB(const BlockMotion& p, const BlockMotion& q, int32_t verticalLimit) {
    const int32_t r0p = p.ref[0], r1p = p.ref[1], r0q = q.ref[0], r1q = q.ref[1];
    if (!(r0q == r0p && r1q == r1p) && !(r0p == r1q && r0q == r1p)) return 1;
    const auto within = [verticalLimit](int32_t a, int32_t b) { return WithinLimits(a, b, verticalLimit); };
    const bool straight = within(q.mv[0], p.mv[0]) && within(q.mv[1], p.mv[1]);
    const bool crossed = within(q.mv[0], p.mv[1]) && within(q.mv[1], p.mv[0]);
    if (r0p == r1p) return straight || crossed ? 0 : 1;
    if (r0q == r0p) return straight ? 0 : 1;
    return crossed ? 0 : 1;
}

// The motion rules of two blocks without coefficients, as types so that each segment loop inlines its rule.
// P pictures read list 0 only.
struct MotionRuleP {
    uint8_t operator()(const PictureMotion& motion, Block p, Block q, int32_t verticalLimit) const {
        const auto ref = [&motion](Block b) {
            return motion.refIdx[0][b.y / 2][b.x / 2] < 0 ? -1 : motion.refId[0][b.y / 2][b.x / 2];
        };
        if (ref(p) != ref(q)) return 1;
        return WithinLimits(motion.mv[0][p.y][p.x], motion.mv[0][q.y][q.x], verticalLimit) ? 0 : 1;
    }
};

struct MotionRuleB {
    uint8_t operator()(const PictureMotion& motion, Block p, Block q, int32_t verticalLimit) const {
        return StrengthB(BlockMotionAt(motion, p.x, p.y), BlockMotionAt(motion, q.x, q.y), verticalLimit);
    }
};

// The segments of one edge between two inter macroblocks: 2 where either block has coefficients (then the
// motion is not read), else the motion rule.
template <typename MotionRule>
EdgeStrength ScalarSegmentsOf(const DeblockPicture& picture, const EdgeSides& sides, int edge,
                              bool horizontal, int32_t verticalLimit, uint32_t coded, MotionRule rule) {
    EdgeStrength strength{};
    const int32_t pLine = (edge + 3) & 3;
    for (int k = 0; k < 4; ++k) {
        if ((coded >> k) & 1u) {
            strength[static_cast<std::size_t>(k)] = 2;
            continue;
        }
        const Block qb =
            horizontal ? Block{sides.qx4 + k, sides.qy4 + edge} : Block{sides.qx4 + edge, sides.qy4 + k};
        const Block pb =
            horizontal ? Block{sides.px4 + k, sides.py4 + pLine} : Block{sides.px4 + pLine, sides.py4 + k};
        strength[static_cast<std::size_t>(k)] = rule(picture.motion, pb, qb, verticalLimit);
    }
    return strength;
}

// The picture 8x8 block (x8, y8) predicts from in the list, -1 when it does not use the list, without a
// branch (which lists a block uses follows the stream and mispredicts): the identity or'ed with the index's
// sign.
[[gnu::always_inline]] inline int32_t RefOf(const PictureMotion& motion, std::size_t list, int32_t x8,
                                            int32_t y8) {
    return motion.refId[list][y8][x8] | (static_cast<int32_t>(motion.refIdx[list][y8][x8]) >> 31);
}

// Block b's motion, read without a branch; P pictures read list 0 alone (list 1 then -1 and 0).
template <int kLists>
[[gnu::always_inline]] inline BlockMotion MotionOfBlock(const PictureMotion& motion, Block b) {
    BlockMotion m{{RefOf(motion, 0, b.x / 2, b.y / 2), -1}, {motion.mv[0][b.y][b.x], 0}};
    if constexpr (kLists == 2) {
        m.ref[1] = RefOf(motion, 1, b.x / 2, b.y / 2);
        m.mv[1] = motion.mv[1][b.y][b.x];
    }
    return m;
}

// 1 where vectors a and b differ by 4 or more horizontally or by the vertical limit or more vertically.
uint32_t Far(int32_t a, int32_t b, int32_t verticalLimit) {
    return static_cast<uint32_t>(std::abs(MvX(a) - MvX(b)) >= 4) |
           static_cast<uint32_t>(std::abs(MvY(a) - MvY(b)) >= verticalLimit);
}

// Whether blocks p and q differ by the P rule (bS 1 without coefficients), without a branch.
[[gnu::always_inline]] inline uint32_t PairDiffersP(const BlockMotion& p, const BlockMotion& q,
                                                    int32_t verticalLimit) {
    return static_cast<uint32_t>(p.ref[0] != q.ref[0]) | Far(p.mv[0], q.mv[0], verticalLimit);
}

#if defined(__SSE2__)

// One list's motion of the four blocks on each side of an edge in 32-bit lanes, segment k in lane k: the
// picture each block predicts from (-1 when it does not use the list) and its vector.
struct ListSides {
    __m128i pRef, qRef, pMv, qMv;
};

// The pictures of the 8x8 blocks (x8, y8) and (x8 + 1, y8) in lanes 0 and 1 (lanes 2-3 hold 0 or -1).
__m128i RefsOfRow(const PictureMotion& motion, std::size_t list, int32_t x8, int32_t y8) {
    const __m128i ids = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(motion.refId[list][y8] + x8));
    uint16_t indexBytes;
    std::memcpy(&indexBytes, motion.refIdx[list][y8] + x8, sizeof indexBytes);
    // Each index byte repeated across its 32-bit lane, whose sign then fills the lane.
    const __m128i bytes = _mm_cvtsi32_si128(indexBytes);
    const __m128i words = _mm_unpacklo_epi8(bytes, bytes);
    const __m128i lanes = _mm_unpacklo_epi16(words, words);
    return _mm_or_si128(ids, _mm_srai_epi32(lanes, 31));
}

// The same as segments: 0-1 from the first block, 2-3 from the second.
__m128i RefRowPair(const PictureMotion& motion, std::size_t list, int32_t x8, int32_t y8) {
    return _mm_shuffle_epi32(RefsOfRow(motion, list, x8, y8), _MM_SHUFFLE(1, 1, 0, 0));
}

// The pictures of the 8x8 blocks (x8, y8) and (x8, y8 + 1), likewise.
__m128i RefColumnPair(const PictureMotion& motion, std::size_t list, int32_t x8, int32_t y8) {
    const int32_t first = RefOf(motion, list, x8, y8), second = RefOf(motion, list, x8, y8 + 1);
    return _mm_shuffle_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(second)),
                             _MM_SHUFFLE(1, 1, 0, 0));
}

// Both sides of an edge in one list: q's line `edge` and p's line (edge + 3) & 3 of the macroblocks at 4x4
// positions (qx4, qy4) and (px4, py4), rows for a horizontal edge, columns for a vertical one (the two
// macroblocks of a vertical edge lie on the same rows). The positions are multiples of 4, so segments 0-1
// and 2-3 share 8x8 blocks; lines 1 and 3 share them with the line before.
// Inlined into the rule so that the sides stay in registers.
[[gnu::always_inline]] inline ListSides ListSidesOf(const PictureMotion& motion, std::size_t list,
                                                    const EdgeSides& sides, int edge, bool horizontal) {
    const int32_t pLine = (edge + 3) & 3;
    ListSides l;
    if (horizontal) {
        const int32_t qy = sides.qy4 + edge, py = sides.py4 + pLine;
        l.qMv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(motion.mv[list][qy] + sides.qx4));
        l.pMv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(motion.mv[list][py] + sides.px4));
        l.qRef = RefRowPair(motion, list, sides.qx4 / 2, qy / 2);
        l.pRef = edge % 2 ? l.qRef : RefRowPair(motion, list, sides.px4 / 2, py / 2);
        return l;
    }
    // p's column lies just left of q's on the same rows: each row's two vectors in one load.
    const int32_t x = sides.qx4 + edge;
    assert(sides.py4 == sides.qy4 && sides.px4 + pLine == x - 1);
    const int32_t* const* rows = motion.mv[list] + sides.qy4;
    const auto pair = [rows, x](int r) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[r] + x - 1));
    };
    const __m128i upper = _mm_unpacklo_epi32(pair(0), pair(1)), lower = _mm_unpacklo_epi32(pair(2), pair(3));
    l.pMv = _mm_unpacklo_epi64(upper, lower);
    l.qMv = _mm_unpackhi_epi64(upper, lower);
    l.qRef = RefColumnPair(motion, list, x / 2, sides.qy4 / 2);
    l.pRef = edge % 2 ? l.qRef : RefColumnPair(motion, list, (x - 1) / 2, sides.qy4 / 2);
    return l;
}

// All ones in the lanes whose two vectors differ by less than 4 horizontally and less than the vertical
// limit vertically (x in the low, y in the high 16 bits of a lane).
[[gnu::always_inline]] inline __m128i Within(__m128i a, __m128i b, __m128i limits) {
    const __m128i difference = _mm_sub_epi16(a, b);
    const __m128i magnitude = _mm_max_epi16(difference, _mm_sub_epi16(_mm_setzero_si128(), difference));
    return _mm_cmpeq_epi32(_mm_cmpgt_epi16(magnitude, limits), _mm_setzero_si128());
}

// All ones in the lanes whose motion differs (bS 1 without coefficients): P pictures compare list 0.
[[gnu::always_inline]] inline __m128i MotionDiffersP(const ListSides& l0, __m128i limits) {
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(l0.pRef, l0.qRef), Within(l0.qMv, l0.pMv, limits));
    return _mm_xor_si128(same, _mm_set1_epi32(-1));
}

// B pictures compare the sets of pictures and the vectors paired straight or crossed.
[[gnu::always_inline]] inline __m128i MotionDiffersB(const ListSides& l0, const ListSides& l1,
                                                     __m128i limits) {
    const __m128i r0q = l0.qRef, r1q = l1.qRef, r0p = l0.pRef, r1p = l1.pRef;
    const __m128i firstSame = _mm_cmpeq_epi32(r0q, r0p);
    const __m128i sameSet = _mm_or_si128(_mm_and_si128(firstSame, _mm_cmpeq_epi32(r1q, r1p)),
                                         _mm_and_si128(_mm_cmpeq_epi32(r0p, r1q), _mm_cmpeq_epi32(r0q, r1p)));
    const __m128i straight = _mm_and_si128(Within(l0.qMv, l0.pMv, limits), Within(l1.qMv, l1.pMv, limits));
    const __m128i crossed = _mm_and_si128(Within(l0.qMv, l1.pMv, limits), Within(l1.qMv, l0.pMv, limits));
    // Both lists of p on one picture: either pairing; else the pairing that matches the pictures.
    const __m128i pTwice = _mm_cmpeq_epi32(r0p, r1p);
    const __m128i pairing =
        _mm_or_si128(_mm_and_si128(firstSame, straight), _mm_andnot_si128(firstSame, crossed));
    const __m128i close = _mm_or_si128(_mm_and_si128(pTwice, _mm_or_si128(straight, crossed)),
                                       _mm_andnot_si128(pTwice, pairing));
    return _mm_xor_si128(_mm_and_si128(sameSet, close), _mm_set1_epi32(-1));
}

// A lane differs where a magnitude exceeds 3 (x) or verticalLimit - 1 (y).
__m128i LimitLanes(int32_t verticalLimit) {
    return _mm_set1_epi32(static_cast<int32_t>(PackMv(3, verticalLimit - 1)));
}

// The four segments: 2 where coded, else 1 where the motion differs (lanes of all ones), else 0.
[[gnu::always_inline]] inline EdgeStrength SegmentBytes(__m128i differs, uint32_t coded) {
    const __m128i motion = _mm_and_si128(differs, _mm_set1_epi32(1));
    const __m128i segmentBits = _mm_set_epi32(8, 4, 2, 1);
    const __m128i codedLanes =
        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int32_t>(coded)), segmentBits), segmentBits);
    const __m128i lanes = _mm_max_epi16(motion, _mm_and_si128(codedLanes, _mm_set1_epi32(2)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lanes, lanes), lanes);
    const int32_t packed = _mm_cvtsi128_si32(bytes);
    EdgeStrength strength;
    std::memcpy(strength.data(), &packed, sizeof packed);
    return strength;
}

// The four segments at once from the blocks along the edge.
template <int kLists>
[[gnu::always_inline]] inline EdgeStrength VectorSegmentsOf(const DeblockPicture& picture,
                                                            const EdgeSides& sides, int edge, bool horizontal,
                                                            int32_t verticalLimit, uint32_t coded) {
    const ListSides l0 = ListSidesOf(picture.motion, 0, sides, edge, horizontal);
    const __m128i limits = LimitLanes(verticalLimit);
    const __m128i differs =
        kLists == 1 ? MotionDiffersP(l0, limits)
                    : MotionDiffersB(l0, ListSidesOf(picture.motion, 1, sides, edge, horizontal), limits);
    return SegmentBytes(differs, coded);
}

// Whether blocks p and q differ by the B rule (bS 1 without coefficients): the four pairings of their vectors
// in one comparison, lanes 0-1 straight (lists 0, 1), lanes 2-3 crossed (q's list 0 with p's list 1, q's list
// 1 with p's list 0), and the pictures as scalars, without a branch.
[[gnu::always_inline]] inline uint32_t PairDiffersB(const BlockMotion& p, const BlockMotion& q,
                                                    int32_t verticalLimit) {
    const int32_t r0p = p.ref[0], r1p = p.ref[1], r0q = q.ref[0], r1q = q.ref[1];
    const int32_t m0p = p.mv[0], m1p = p.mv[1], m0q = q.mv[0], m1q = q.mv[1];
    const __m128i close = Within(_mm_set_epi32(m1q, m0q, m1q, m0q), _mm_set_epi32(m0p, m1p, m1p, m0p),
                                 LimitLanes(verticalLimit));
    const auto lanes = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(close)));
    const uint32_t straight = (lanes & 3u) == 3u, crossed = (lanes & 12u) == 12u;
    const uint32_t firstSame = r0q == r0p, pTwice = r0p == r1p;
    const uint32_t sameSet = (firstSame & (r1q == r1p)) | ((r0p == r1q) & (r0q == r1p));
    // Both lists of p on one picture: either pairing; else the pairing that matches the pictures.
    const uint32_t pairing = (firstSame & straight) | (~firstSame & crossed);
    const uint32_t near = (pTwice & (straight | crossed)) | (~pTwice & pairing);
    return (sameSet & near & 1u) ^ 1u;
}

// One list's motion of the four 8x8 blocks of a macroblock (raster order) compared across its middle edges,
// lane 0: vertical segments 0-1 (blocks 0 | 1), lane 1: vertical 2-3 (2 | 3), lane 2: horizontal 0-1 (0 over
// 2), lane 3: horizontal 2-3 (1 over 3).
ListSides MiddleSidesOf(const PictureMotion& motion, std::size_t list, int32_t x4, int32_t y4) {
    const int32_t* upper = motion.mv[list][y4] + x4;
    const int32_t* lower = motion.mv[list][y4 + 2] + x4;
    const __m128i mvs = _mm_set_epi32(lower[2], lower[0], upper[2], upper[0]);
    const __m128i refs = _mm_unpacklo_epi64(RefsOfRow(motion, list, x4 / 2, y4 / 2),
                                            RefsOfRow(motion, list, x4 / 2, y4 / 2 + 1));
    constexpr int kP = _MM_SHUFFLE(1, 0, 2, 0), kQ = _MM_SHUFFLE(3, 2, 3, 1);
    return {_mm_shuffle_epi32(refs, kP), _mm_shuffle_epi32(refs, kQ), _mm_shuffle_epi32(mvs, kP),
            _mm_shuffle_epi32(mvs, kQ)};
}

void VectorMiddleEdges(const DeblockPicture& picture, int32_t x4, int32_t y4, int32_t verticalLimit,
                       uint32_t vertical, uint32_t horizontal, MbStrength& strength) {
    const __m128i limits = LimitLanes(verticalLimit);
    const ListSides l0 = MiddleSidesOf(picture.motion, 0, x4, y4);
    const __m128i differs = picture.mode == kDeblockB
                                ? MotionDiffersB(l0, MiddleSidesOf(picture.motion, 1, x4, y4), limits)
                                : MotionDiffersP(l0, limits);
    // Lane k's 0 or 1 to bytes 2k and 2k + 1: the vertical edge in bytes 0-3, the horizontal one in 4-7.
    const __m128i motion = _mm_and_si128(differs, _mm_set1_epi32(1));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(motion, motion), motion);
    const __m128i segments = _mm_unpacklo_epi8(bytes, bytes);
    // Coded segments as 2 in their bytes, the vertical edge's in bytes 0-3.
    const __m128i coded = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(CodedBytes(vertical))),
                                             _mm_cvtsi32_si128(static_cast<int32_t>(CodedBytes(horizontal))));
    const __m128i both = _mm_max_epu8(segments, coded);
    const auto verticalBytes = _mm_cvtsi128_si32(both),
               horizontalBytes = _mm_cvtsi128_si32(_mm_srli_si128(both, 4));
    std::memcpy(strength[2].data(), &verticalBytes, 4);
    std::memcpy(strength[kHorizontalRows + 2].data(), &horizontalBytes, 4);
}

#endif

// The four segments of an edge whose two sides each have one motion, p's and q's: 2 in the coded segments,
// else the rule of one pair of blocks.
template <int kLists>
[[gnu::always_inline]] inline EdgeStrength OnePairSegmentsOf(const BlockMotion& p, const BlockMotion& q,
                                                             int32_t verticalLimit, uint32_t coded) {
#if defined(__SSE2__)
    const uint32_t differs =
        kLists == 2 ? PairDiffersB(p, q, verticalLimit) : PairDiffersP(p, q, verticalLimit);
#else
    const uint32_t differs =
        kLists == 2 ? MotionStrengthB(p, q, verticalLimit) : PairDiffersP(p, q, verticalLimit);
#endif
    const uint32_t bytes = CodedBytes(coded) + differs * (CodedBytes(~coded & 15u) / 2);
    EdgeStrength strength;
    std::memcpy(strength.data(), &bytes, sizeof bytes);
    return strength;
}

// The coefficient bits of edge 0 of q against p: q's first line, p's last.
uint32_t OuterCodedBits(const MbInfo& p, const MbInfo& q, bool horizontal) {
    return SideBits(q.nonzeroBits, 0, horizontal) | SideBits(p.nonzeroBits, 3, horizontal);
}

// Whether the four 8x8 blocks of the macroblock at 4x4 position (x4, y4), each of one motion, carry the same
// pictures and vectors in both lists (rows 0 and 2 of its 4x4 blocks compared with its first block), and then
// that motion.
bool QuadrantsShareMotion(const PictureMotion& motion, int32_t x4, int32_t y4, BlockMotion& shared) {
    const int32_t x8 = x4 / 2, y8 = y4 / 2;
    uint32_t differs = 0;
    for (std::size_t list = 0; list < 2; ++list) {
        uint16_t upperIndex, lowerIndex;
        std::memcpy(&upperIndex, motion.refIdx[list][y8] + x8, sizeof upperIndex);
        std::memcpy(&lowerIndex, motion.refIdx[list][y8 + 1] + x8, sizeof lowerIndex);
        const uint32_t indices = upperIndex | static_cast<uint32_t>(lowerIndex) << 16;
        differs |= indices ^ ((indices & 0xFFu) * 0x01010101u);
        const int32_t* upper = motion.mv[list][y4] + x4;
        const int32_t* lower = motion.mv[list][y4 + 2] + x4;
        const int32_t* upperId = motion.refId[list][y8] + x8;
        const int32_t* lowerId = motion.refId[list][y8 + 1] + x8;
#if defined(__SSE2__)
        const __m128i upperMvs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
        const __m128i first = _mm_shuffle_epi32(upperMvs, 0);
        const __m128i ids = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upperId)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lowerId)));
        const __m128i same = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi32(upperMvs, first),
                          _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower)), first)),
            _mm_cmpeq_epi32(ids, _mm_shuffle_epi32(ids, 0)));
        differs |= static_cast<uint32_t>(_mm_movemask_epi8(same)) ^ 0xFFFFu;
#else
        for (int k = 0; k < 4; ++k)
            differs |= static_cast<uint32_t>((upper[k] ^ upper[0]) | (lower[k] ^ upper[0]));
        differs |= static_cast<uint32_t>((upperId[1] ^ upperId[0]) | (lowerId[0] ^ upperId[0]) |
                                         (lowerId[1] ^ upperId[0]));
#endif
        shared.ref[list] = upperId[0] | (static_cast<int32_t>(static_cast<int8_t>(indices)) >> 31);
        shared.mv[list] = upper[0];
    }
    return differs == 0;
}

template <typename MotionRule>
EdgeStrength SegmentsOf(const DeblockPicture& picture, const EdgeSides& sides, int edge, bool horizontal,
                        int32_t verticalLimit, MotionRule rule) {
    const uint32_t coded = SideBits(sides.q.nonzeroBits, edge, horizontal) |
                           SideBits(sides.p.nonzeroBits, (edge + 3) & 3, horizontal);
    if (coded == 15u) return {2, 2, 2, 2};
#if defined(__SSE2__)
    (void)rule;
    constexpr int kLists = std::is_same_v<MotionRule, MotionRuleB> ? 2 : 1;
    return VectorSegmentsOf<kLists>(picture, sides, edge, horizontal, verticalLimit, coded);
#else
    return ScalarSegmentsOf(picture, sides, edge, horizontal, verticalLimit, coded, rule);
#endif
}

// Whether every 4x4 block of the inter macroblock at mbAddr has the same motion, from its kind alone: a
// 16x16 partition, a P_Skip (kLists 1), or direct motion marked uniform over the macroblock (kLists 2).
bool OneMotionByKind(const DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr, int kLists) {
    if (mb.kind == kMb16x16) return true;
    if (mb.kind != kMbSkipOrDirect) return false;
    return kLists == 1 || (picture.directShape && picture.directShape[mbAddr] == 1);
}

template <typename MotionRule>
EdgeStrength EdgeStrengthOf(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                            bool horizontal, MotionRule rule) {
    const int32_t mbAddr = mbY * picture.picWidthInMbs + mbX;
    const MbInfo& q = picture.mbInfo[mbAddr];
    const bool outer = edge == 0;
    const MbInfo& p = !outer ? q : picture.mbInfo[horizontal ? mbAddr - picture.picWidthInMbs : mbAddr - 1];
    if (outer && IsIntraKind(p.kind)) {
        EdgeStrength strength{};
        strength.fill(horizontal && picture.fieldPic ? 3 : 4);
        return strength;
    }
    const EdgeSides sides{
        p,      4 * mbX - (outer && !horizontal ? 4 : 0), 4 * mbY - (outer && horizontal ? 4 : 0), q, 4 * mbX,
        4 * mbY};
    constexpr int kLists = std::is_same_v<MotionRule, MotionRuleB> ? 2 : 1;
    if (outer && OneMotionByKind(picture, q, mbAddr, kLists) &&
        OneMotionByKind(picture, p, horizontal ? mbAddr - picture.picWidthInMbs : mbAddr - 1, kLists)) {
        const uint32_t coded = OuterCodedBits(p, q, horizontal);
        if (coded == 15u) return {2, 2, 2, 2};
        const Block pb = horizontal ? Block{sides.px4, sides.py4 + 3} : Block{sides.px4 + 3, sides.py4};
        return OnePairSegmentsOf<kLists>(MotionOfBlock<kLists>(picture.motion, pb),
                                         MotionOfBlock<kLists>(picture.motion, Block{sides.qx4, sides.qy4}),
                                         PictureVerticalLimit(picture), coded);
    }
    return SegmentsOf(picture, sides, edge, horizontal, PictureVerticalLimit(picture), rule);
}

}  // namespace

void IntraStrengths(MbStrength& strength, int32_t fieldPic) {
    for (auto& row : strength)
        row.fill(3);
    strength[0].fill(4);
    strength[kHorizontalRows].fill(fieldPic ? 3 : 4);
}

void CoefficientStrengths(const MbInfo& mb, MbStrength& strength) {
    const uint32_t coded = mb.nonzeroBits & 0xFFFFu;
    // Bit 4 row + col: the block or the one left of it (above it) has coefficients.
    const uint32_t leftOrSelf = coded | ((coded << 1) & 0xEEEEu);
    const uint32_t aboveOrSelf = coded | (coded << 4);
    const auto bytes = [](uint32_t segments) {
        const uint32_t spread = CodedBytes(segments);
        EdgeStrength edge;
        std::memcpy(edge.data(), &spread, sizeof spread);
        return edge;
    };
    for (int edge = 1; edge < 4; ++edge) {
        const uint32_t column = (leftOrSelf >> edge) & 0x1111u;
        strength[edge] = bytes((column | (column >> 3) | (column >> 6) | (column >> 9)) & 15u);
        strength[kHorizontalRows + edge] = bytes((aboveOrSelf >> (4 * edge)) & 15u);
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
    return StrengthB(p, q, verticalLimit);
}

EdgeStrength EdgeStrengthP(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                           bool horizontal) {
    return EdgeStrengthOf(picture, mbX, mbY, edge, horizontal, MotionRuleP{});
}

EdgeStrength EdgeStrengthB(const DeblockPicture& picture, int32_t mbX, int32_t mbY, int edge,
                           bool horizontal) {
    return EdgeStrengthOf(picture, mbX, mbY, edge, horizontal, MotionRuleB{});
}

EdgeStrength InterEdgeStrength(const DeblockPicture& picture, const EdgeSides& sides, int edge,
                               bool horizontal, int32_t verticalLimit) {
    return picture.mode == kDeblockB
               ? SegmentsOf(picture, sides, edge, horizontal, verticalLimit, MotionRuleB{})
               : SegmentsOf(picture, sides, edge, horizontal, verticalLimit, MotionRuleP{});
}

bool OneMotionOf(const DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr, int32_t x4, int32_t y4,
                 BlockMotion& motion) {
    if (picture.mode != kDeblockB) {
        if (!OneMotionByKind(picture, mb, mbAddr, 1)) return false;
        motion = MotionOfBlock<1>(picture.motion, Block{x4, y4});
        return true;
    }
    if (OneMotionByKind(picture, mb, mbAddr, 2)) {
        motion = MotionOfBlock<2>(picture.motion, Block{x4, y4});
        return true;
    }
    return mb.kind == kMbSkipOrDirect && picture.direct8x8Inference &&
           QuadrantsShareMotion(picture.motion, x4, y4, motion);
}

EdgeStrength OneMotionOuterEdge(int32_t mode, const MbInfo& p, const BlockMotion& pMotion, const MbInfo& q,
                                const BlockMotion& qMotion, bool horizontal, int32_t verticalLimit) {
    const uint32_t coded = OuterCodedBits(p, q, horizontal);
    static_assert(sizeof(BlockMotion) == 16, "no padding between the fields compared");
    // Neighbours mostly share their motion exactly: then only coefficients separate them.
    if (std::memcmp(&pMotion, &qMotion, sizeof pMotion) == 0) {
        const uint32_t bytes = CodedBytes(coded);
        EdgeStrength strength;
        std::memcpy(strength.data(), &bytes, sizeof bytes);
        return strength;
    }
    return mode == kDeblockB ? OnePairSegmentsOf<2>(pMotion, qMotion, verticalLimit, coded)
                             : OnePairSegmentsOf<1>(pMotion, qMotion, verticalLimit, coded);
}

void MiddleEdgeStrengths(const DeblockPicture& picture, const MbInfo& mb, int32_t x4, int32_t y4,
                         int32_t verticalLimit, MbStrength& strength) {
    const uint32_t vertical = SideBits(mb.nonzeroBits, 1, false) | SideBits(mb.nonzeroBits, 2, false);
    const uint32_t horizontal = SideBits(mb.nonzeroBits, 1, true) | SideBits(mb.nonzeroBits, 2, true);
#if defined(__SSE2__)
    VectorMiddleEdges(picture, x4, y4, verticalLimit, vertical, horizontal, strength);
#else
    (void)vertical;
    (void)horizontal;
    const EdgeSides sides{mb, x4, y4, mb, x4, y4};
    strength[2] = InterEdgeStrength(picture, sides, 2, false, verticalLimit);
    strength[kHorizontalRows + 2] = InterEdgeStrength(picture, sides, 2, true, verticalLimit);
#endif
}
