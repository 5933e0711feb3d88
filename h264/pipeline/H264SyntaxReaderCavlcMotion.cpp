// ReadMvds of the CAVLC reader: each partition's predictor plus its mvd, into the picture's vector arrays
// and the caches, so that later partitions of the macroblock predict from earlier ones.
#include <cstddef>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/H264SyntaxReaderCavlc.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/PartitionMotion.h"

// ReadRefIdx must have run, since the reference indices come from the picture's arrays. All
// vectors of list 0 precede those of list 1 in the stream, hence the outer loop over lists.
void H264SyntaxReader_cavlc::ReadMvds(MbContext& context, MbInfo& mb, BitReader& reader) {
    const int32_t x8 = context.work.x4 / 2, y8 = context.work.y4 / 2;
    for (int list = 0; list < 2; ++list) {
        const auto l = static_cast<std::size_t>(list);
        const auto refOf = [&](int blkIdx) {
            return context.motion.refIdx[l][y8 + BlockY(blkIdx) / 2][x8 + BlockX(blkIdx) / 2];
        };
        const auto readMv = [&](int32_t predictor) {
            // Two separate statements fix the order, horizontal first; as arguments of one call
            // the two reads could happen in either order.
            const int32_t dx = ReadSE(reader);
            const int32_t dy = ReadSE(reader);
            return AddMvd(predictor, dx, dy);
        };
        if (mb.kind == kMb16x16) {
            const Partition part = UnsplitPartition(mb.kind, 0);
            const int8_t refIdx = refOf(0);
            // An unused list is stored too, with vector 0 and the -1 that ReadRefIdx left, so no
            // stale motion remains for neighbours to predict from.
            StorePartitionMotion(
                context, list, part,
                mb.predFlags[0] & (1 << list) ? readMv(PredictMv(context, refIdx, 0, 4, list)) : 0, refIdx);
        } else if (mb.kind == kMb16x8 || mb.kind == kMb8x16) {
            for (int p = 0; p < 2; ++p) {
                const bool rows = mb.kind == kMb16x8;
                const Partition part = UnsplitPartition(mb.kind, p);
                const int8_t refIdx = refOf(part.blkIdx);
                int32_t mv = 0;
                // predFlags is indexed by 8x8 block: partition 1 is block 2 for 16x8 and block 1
                // for 8x16.
                if (mb.predFlags[static_cast<std::size_t>(rows ? 2 * p : p)] & (1 << list))
                    mv = readMv(rows ? PredictMv16x8(context, refIdx, part.blkIdx, list)
                                     : PredictMv8x16(context, refIdx, part.blkIdx, list));
                StorePartitionMotion(context, list, part, mv, refIdx);
            }
        } else {
            for (int q = 0; q < 4; ++q) {
                const auto sq = static_cast<std::size_t>(q);
                // Neither case reads any bits. A direct block already has its motion in the
                // picture, while an unused list gets vector 0 and reference -1 over its 2x2
                // blocks.
                if (mb.subKind[sq] == kSubDirect || !(mb.predFlags[sq] & (1 << list))) {
                    if (mb.subKind[sq] == kSubDirect)
                        CopySubMbMotionFromPicture(context, list, q);
                    else
                        StorePartitionMotion(context, list, Partition{4 * q, 2, 2}, 0, -1);
                    continue;
                }
                const int8_t refIdx = refOf(4 * q);
                const uint8_t kind = mb.subKind[sq];
                // The sub-partitions share the reference of their 8x8 block, but each has its own
                // vector, stored before the next is predicted. Four of them read eight signed
                // values.
                for (int p = 0; p < SubPartitionCount(kind); ++p) {
                    const Partition part = SubPartition(q, kind, p);
                    StorePartitionMotion(context, list, part,
                                         readMv(PredictMv(context, refIdx, part.blkIdx, part.width, list)),
                                         refIdx);
                }
            }
        }
    }
}
