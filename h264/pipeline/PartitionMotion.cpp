#include "h264/pipeline/PartitionMotion.h"

#include <cstddef>

#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/MbContext.h"

int PartitionCount(int32_t kind) {
    return kind == kMb8x8 ? 4 : kind == kMb16x16 ? 1 : 2;
}

std::array<int, 4> CoveredBlocks(int32_t kind, int p) {
    if (kind == kMb8x8) return {p, -1, -1, -1};
    if (kind == kMb16x16) return {0, 1, 2, 3};
    if (kind == kMb16x8) return {2 * p, 2 * p + 1, -1, -1};
    return {p, p + 2, -1, -1};
}

Partition UnsplitPartition(int32_t kind, int p) {
    if (kind == kMb16x16) return {0, 4, 4};
    return kind == kMb16x8 ? Partition{8 * p, 4, 2} : Partition{4 * p, 2, 4};
}

int SubPartitionCount(uint8_t subKind) {
    return subKind == kSub8x8 ? 1 : subKind == kSub4x4 ? 4 : 2;
}

Partition SubPartition(int quadrant, uint8_t subKind, int p) {
    const int first = 4 * quadrant;
    switch (subKind) {
        case kSub8x4:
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
    const auto x = static_cast<int16_t>(static_cast<uint16_t>(MvX(predictor)) + static_cast<uint16_t>(dx));
    const auto y = static_cast<int16_t>(static_cast<uint16_t>(MvY(predictor)) + static_cast<uint16_t>(dy));
    return PackMv(x, y);
}

void StoreRefIdx(MbContext& context, int list, int block8x8, int32_t refIdx) {
    const auto l = static_cast<std::size_t>(list);
    const int32_t x = context.work.x4 / 2 + (block8x8 & 1), y = context.work.y4 / 2 + (block8x8 >> 1);
    context.motion.refIdx[l][y][x] = static_cast<int8_t>(refIdx);
    context.motion.refId[l][y][x] = refIdx < 0 ? -1 : context.refPicIds[l][refIdx];
}

void StorePartitionMotion(MbContext& context, int list, const Partition& part, int32_t mv, int8_t refIdx) {
    const int x0 = BlockX(part.blkIdx), y0 = BlockY(part.blkIdx);
    const auto l = static_cast<std::size_t>(list);
    auto& caches = context.caches;
    for (int y = y0; y < y0 + part.height; ++y)
        for (int x = x0; x < x0 + part.width; ++x) {
            context.motion.mv[l][context.work.y4 + y][context.work.x4 + x] = mv;
            const auto cell = static_cast<std::size_t>(12 + 8 * y + x);
            caches.mv[l][cell] = mv;
            caches.refIdx[l][cell] = refIdx;
        }
}

void CopySubMbMotionFromPicture(MbContext& context, int list, int quadrant) {
    const int x0 = 2 * (quadrant & 1), y0 = quadrant & 2;
    const auto l = static_cast<std::size_t>(list);
    const int8_t refIdx = context.motion.refIdx[l][(context.work.y4 + y0) / 2][(context.work.x4 + x0) / 2];
    for (int y = y0; y < y0 + 2; ++y)
        for (int x = x0; x < x0 + 2; ++x) {
            const auto cell = static_cast<std::size_t>(12 + 8 * y + x);
            context.caches.mv[l][cell] = context.motion.mv[l][context.work.y4 + y][context.work.x4 + x];
            context.caches.refIdx[l][cell] = refIdx;
        }
}
