/*
 * Describes how an inter macroblock divides into partitions and records the motion of each. A
 * partition is its first luma4x4BlkIdx plus a width and height in 4x4 blocks. StoreRefIdx writes
 * reference indices to the picture's arrays, while StorePartitionMotion writes vectors there and
 * both vectors and indices to the caches, so a partition needs both calls.
 * CopySubMbMotionFromPicture goes the other way, from picture to caches. Positions come from
 * work.x4 and work.y4, which must already be set for the current macroblock.
 */
#include "h264/pipeline/PartitionMotion.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/MbContext.h"

int PartitionCount(int32_t kind) {
    return kind == kMb8x8 ? 4 : kind == kMb16x16 ? 1 : 2;
}

Partition UnsplitPartition(int32_t kind, int p) {
    if (kind == kMb16x16) return {0, 4, 4};
    // Block indices run quadrant by quadrant, so the second 16x8 partition starts at block 8 (row
    // 2, column 0) and the second 8x16 at block 4 (row 0, column 2).
    return kind == kMb16x8 ? Partition{8 * p, 4, 2} : Partition{4 * p, 2, 4};
}

int SubPartitionCount(uint8_t subKind) {
    return subKind == kSub8x8 ? 1 : subKind == kSub4x4 ? 4 : 2;
}

Partition SubPartition(int quadrant, uint8_t subKind, int p) {
    const int first = 4 * quadrant;
    switch (subKind) {
        case kSub8x4:
            // Inside a quadrant the index grows by 1 to the right and by 2 downwards: quadrant 3,
            // p = 1 starts at block 14.
            return {first + 2 * p, 2, 1};
        case kSub4x8:
            return {first + p, 1, 2};
        case kSub4x4:
            return {first + p, 1, 1};
        default:
            return {first, 2, 2};
    }
}

int32_t AddMvd(int32_t predictor, int32_t dx, int32_t dy) {
    // Each component wraps modulo 65536 on its own, with no carry from x into y: 32767 + 1 gives
    // -32768.
    const auto x = static_cast<int16_t>(static_cast<uint16_t>(MvX(predictor)) + static_cast<uint16_t>(dx));
    const auto y = static_cast<int16_t>(static_cast<uint16_t>(MvY(predictor)) + static_cast<uint16_t>(dy));
    return PackMv(x, y);
}

void StoreRefIdx(MbContext& context, int list, int block8x8, int32_t refIdx) {
    const auto l = static_cast<std::size_t>(list);
    // References are kept per 8x8 block, hence the halving: x4 = 8, y4 = 4 and block8x8 = 3 give x
    // = 5, y = 3.
    const int32_t x = context.work.x4 / 2 + (block8x8 & 1), y = context.work.y4 / 2 + (block8x8 >> 1);
    context.motion.refIdx[l][y][x] = static_cast<int8_t>(refIdx);
    // A negative index means the list is unused and must not reach the refPicIds lookup.
    context.motion.refId[l][y][x] = refIdx < 0 ? -1 : context.refPicIds[l][refIdx];
}

namespace {

// Rows of a partition `Width` blocks wide: the picture's vectors and the caches' vectors and indices, each
// row in one store of the repeated value.
template <int Width>
void FillPartitionRows(int32_t* const* rows, int32_t x4, int32_t* cacheMv, int8_t* cacheRef, int height,
                       int32_t mv, int8_t refIdx) {
    const std::array<int32_t, Width> mvs = [mv] {
        std::array<int32_t, Width> v;
        v.fill(mv);
        return v;
    }();
    const std::array<int8_t, Width> refs = [refIdx] {
        std::array<int8_t, Width> v;
        v.fill(refIdx);
        return v;
    }();
    for (int y = 0; y < height; ++y) {
        std::memcpy(rows[y] + x4, mvs.data(), sizeof mvs);
        std::memcpy(cacheMv + 8 * y, mvs.data(), sizeof mvs);
        std::memcpy(cacheRef + 8 * y, refs.data(), sizeof refs);
    }
}

}  // namespace

void StorePartitionMotion(MbContext& context, int list, const Partition& part, int32_t mv, int8_t refIdx) {
    const int x0 = BlockX(part.blkIdx), y0 = BlockY(part.blkIdx);
    const auto l = static_cast<std::size_t>(list);
    int32_t* const* rows = context.motion.mv[l] + context.work.y4 + y0;
    const int32_t x4 = context.work.x4 + x0;
    // Cell 12 holds block 0 and a cache row is 8 cells, so x0 = 2, y0 = 2 lands on cell 30.
    int32_t* cacheMv = context.caches.mv[l].data() + 12 + 8 * y0 + x0;
    int8_t* cacheRef = context.caches.refIdx[l].data() + 12 + 8 * y0 + x0;
    assert(part.width == 1 || part.width == 2 || part.width == 4);
    if (part.width == 4)
        FillPartitionRows<4>(rows, x4, cacheMv, cacheRef, part.height, mv, refIdx);
    else if (part.width == 2)
        FillPartitionRows<2>(rows, x4, cacheMv, cacheRef, part.height, mv, refIdx);
    else
        FillPartitionRows<1>(rows, x4, cacheMv, cacheRef, part.height, mv, refIdx);
}

void CopySubMbMotionFromPicture(MbContext& context, int list, int quadrant) {
    const int x0 = 2 * (quadrant & 1), y0 = quadrant & 2;
    const auto l = static_cast<std::size_t>(list);
    // One index serves all four blocks, so the picture's entry must be stored before this call.
    const int8_t refIdx = context.motion.refIdx[l][(context.work.y4 + y0) / 2][(context.work.x4 + x0) / 2];
    for (int y = y0; y < y0 + 2; ++y)
        for (int x = x0; x < x0 + 2; ++x) {
            const auto cell = static_cast<std::size_t>(12 + 8 * y + x);
            context.caches.mv[l][cell] = context.motion.mv[l][context.work.y4 + y][context.work.x4 + x];
            context.caches.refIdx[l][cell] = refIdx;
        }
}
