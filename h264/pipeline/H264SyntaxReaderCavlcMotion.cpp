// ReadMvds of the CAVLC reader: each partition's predictor plus its mvd, into the picture's vector arrays
// and the caches, so that later partitions of the macroblock predict from earlier ones.
#include <array>
#include <cstddef>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/H264SyntaxReaderCavlc.h"
#include "h264/pipeline/MbContext.h"

namespace {

// One partition of a macroblock as a rectangle of 4x4 blocks and the block whose corner it starts at.
struct Partition {
    int blkIdx, width, height;  // width and height in 4x4 blocks
};

int32_t AddMvd(int32_t predictor, int32_t dx, int32_t dy) {
    // 16-bit wrapping components, as the stored vectors are.
    const auto x = static_cast<int16_t>(static_cast<uint16_t>(MvX(predictor)) + static_cast<uint16_t>(dx));
    const auto y = static_cast<int16_t>(static_cast<uint16_t>(MvY(predictor)) + static_cast<uint16_t>(dy));
    return PackMv(x, y);
}

void Store(MbContext& context, int list, const Partition& part, int32_t mv, int8_t refIdx) {
    const int x0 = BlockX(part.blkIdx), y0 = BlockY(part.blkIdx);
    auto& caches = context.caches;
    for (int y = y0; y < y0 + part.height; ++y)
        for (int x = x0; x < x0 + part.width; ++x) {
            context.motion.mv[static_cast<std::size_t>(list)][context.work.y4 + y][context.work.x4 + x] = mv;
            const auto cell = static_cast<std::size_t>(12 + 8 * y + x);
            caches.mv[static_cast<std::size_t>(list)][cell] = mv;
            caches.refIdx[static_cast<std::size_t>(list)][cell] = refIdx;
        }
}

// A direct sub-macroblock, or one that does not use the list: its cells take what the picture holds.
void CopyFromPicture(MbContext& context, int list, int quadrant) {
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

}  // namespace

void H264SyntaxReader_cavlc::ReadMvds(MbContext& context, MbInfo& mb, BitReader& reader) {
    const int32_t x8 = context.work.x4 / 2, y8 = context.work.y4 / 2;
    for (int list = 0; list < 2; ++list) {
        const auto l = static_cast<std::size_t>(list);
        const auto refOf = [&](int blkIdx) {
            return context.motion.refIdx[l][y8 + BlockY(blkIdx) / 2][x8 + BlockX(blkIdx) / 2];
        };
        const auto readMv = [&](int32_t predictor) {
            const int32_t dx = ReadSE(reader);
            const int32_t dy = ReadSE(reader);
            return AddMvd(predictor, dx, dy);
        };
        if (mb.kind == kMb16x16) {
            const Partition part{0, 4, 4};
            const int8_t refIdx = refOf(0);
            Store(context, list, part,
                  mb.predFlags[0] & (1 << list) ? readMv(PredictMv(context, refIdx, 0, 4, list)) : 0, refIdx);
        } else if (mb.kind == kMb16x8 || mb.kind == kMb8x16) {
            for (int p = 0; p < 2; ++p) {
                const bool rows = mb.kind == kMb16x8;
                const Partition part = rows ? Partition{8 * p, 4, 2} : Partition{4 * p, 2, 4};
                const int8_t refIdx = refOf(part.blkIdx);
                int32_t mv = 0;
                if (mb.predFlags[static_cast<std::size_t>(rows ? 2 * p : p)] & (1 << list))
                    mv = readMv(rows ? PredictMv16x8(context, refIdx, part.blkIdx, list)
                                     : PredictMv8x16(context, refIdx, part.blkIdx, list));
                Store(context, list, part, mv, refIdx);
            }
        } else {
            for (int q = 0; q < 4; ++q) {
                const auto sq = static_cast<std::size_t>(q);
                if (mb.subKind[sq] == kSubDirect || !(mb.predFlags[sq] & (1 << list))) {
                    if (mb.subKind[sq] == kSubDirect)
                        CopyFromPicture(context, list, q);
                    else
                        Store(context, list, Partition{4 * q, 2, 2}, 0, -1);
                    continue;
                }
                const int8_t refIdx = refOf(4 * q);
                const int kind = mb.subKind[sq];
                const int parts = kind == kSub8x8 ? 1 : kind == kSub4x4 ? 4 : 2;
                for (int p = 0; p < parts; ++p) {
                    const Partition part = kind == kSub8x8   ? Partition{4 * q, 2, 2}
                                           : kind == kSub8x4 ? Partition{4 * q + 2 * p, 2, 1}
                                           : kind == kSub4x8 ? Partition{4 * q + p, 1, 2}
                                                             : Partition{4 * q + p, 1, 1};
                    Store(context, list, part,
                          readMv(PredictMv(context, refIdx, part.blkIdx, part.width, list)), refIdx);
                }
            }
        }
    }
}
