// ReadRefIdx and ReadMvds of the CABAC reader, on the window engine that the macroblock's residual goes on
// with, each with the neighbour conditions of clauses 9.3.3.1.1.6 and 9.3.3.1.1.7, which read the
// earlier partitions of the macroblock through the caches.
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/H264SyntaxReaderCabac.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/PartitionMotion.h"

namespace {

// The reference-index and direct-flag cells that the later partitions of the macroblock read: cell 20 after
// the upper 16x8 partition, 13 after the left 8x16 one, the right and lower neighbour cells of an 8x8 block.
template <typename Cells, typename Value>
void SetLaterNeighbourCells(Cells& cells, int32_t kind, int p, int firstCell, Value value) {
    if (kind == kMb8x8) {
        cells[static_cast<std::size_t>(firstCell + 1)] = value;
        cells[static_cast<std::size_t>(firstCell + 8)] = value;
    } else if (p == 0 && kind == kMb16x8) {
        cells[20] = value;
    } else if (p == 0 && kind == kMb8x16) {
        cells[13] = value;
    }
}

// The partitions of an inter macroblock whose reference indices are coded: the 8x8 block that carries the
// partition's prediction flags and sub-macroblock type, the blkIdx of its first 4x4 block, and the 8x8 blocks
// it covers (bit b for block b).
struct RefPartition {
    int8_t first, blkIdx;
    uint8_t blocks;
};
struct RefPartitions {
    int count;
    std::array<RefPartition, 4> parts;
};
constexpr RefPartitions k16x16Parts = {1, {{{0, 0, 0xF}}}};
constexpr RefPartitions k16x8Parts = {2, {{{0, 0, 0x3}, {2, 8, 0xC}}}};
constexpr RefPartitions k8x16Parts = {2, {{{0, 0, 0x5}, {1, 4, 0xA}}}};
constexpr RefPartitions k8x8Parts = {4, {{{0, 0, 0x1}, {1, 4, 0x2}, {2, 8, 0x4}, {3, 12, 0x8}}}};

const RefPartitions& RefPartitionsOf(int32_t kind) {
    assert(kind == kMb16x16 || kind == kMb16x8 || kind == kMb8x16 || kind == kMb8x8);
    return kind == kMb16x16  ? k16x16Parts
           : kind == kMb16x8 ? k16x8Parts
           : kind == kMb8x16 ? k8x16Parts
                             : k8x8Parts;
}

void SetMvdCells(std::array<Mvd, kCacheCells>& cells, const Partition& part, Mvd mvd) {
    const int x0 = BlockX(part.blkIdx), y0 = BlockY(part.blkIdx);
    for (int y = y0; y < y0 + part.height; ++y)
        for (int x = x0; x < x0 + part.width; ++x)
            cells[static_cast<std::size_t>(12 + 8 * y + x)] = mvd;
}

}  // namespace

int H264SyntaxReader_cabac::ReadRefIdx(MbContext& context, MbInfo& mb, BitReader& reader) {
    const SliceHeader& header = context.slice->header;
    const bool split = mb.kind == kMb8x8;
    const int32_t x8 = context.work.x4 / 2, y8 = context.work.y4 / 2;
    parser_.EnsureWindow(reader);
    for (int list = 0; list < 2; ++list) {
        const auto l = static_cast<std::size_t>(list);
        const int32_t active = header.num_ref_idx_active[list];
        auto& refCells = context.caches.refIdx[l];
        const RefPartitions& parts = RefPartitionsOf(mb.kind);
        for (int p = 0; p < parts.count; ++p) {
            const RefPartition& part = parts.parts[static_cast<std::size_t>(p)];
            const int first = part.first;
            const int cell = BlockCachePos[static_cast<std::size_t>(part.blkIdx)];
            if (split && mb.subKind[static_cast<std::size_t>(first)] == kSubDirect) {
                const int8_t derived = context.motion.refIdx[l][y8 + (first >> 1)][x8 + (first & 1)];
                SetLaterNeighbourCells(refCells, mb.kind, p, cell, derived);
                continue;
            }
            int32_t refIdx = -1;
            if (mb.predFlags[static_cast<std::size_t>(first)] & (1 << list)) {
                if (active < 2 || (list == 0 && context.p8x8ref0 && header.slice_type == kSliceP && split))
                    refIdx = 0;
                else
                    refIdx = parser_.DecodeRefIdx(part.blkIdx, refCells.data(), caches_.direct.data(),
                                                  header.slice_type);
                if (refIdx < 0 || refIdx >= context.refListSize[l] || parser_.CodeOverrun()) {
                    NoteCodeOverrun(context);
                    return -1;
                }
            }
            for (int block = 0; block < 4; ++block)
                if (part.blocks >> block & 1) StoreRefIdx(context, list, block, refIdx);
            SetLaterNeighbourCells(refCells, mb.kind, p, cell, static_cast<int8_t>(refIdx));
            // A decoded partition is not direct for the ones after it.
            SetLaterNeighbourCells(caches_.direct, mb.kind, p, cell, uint8_t{0});
        }
    }
    return 0;
}

void H264SyntaxReader_cabac::ReadMvds(MbContext& context, MbInfo& mb, BitReader& reader) {
    parser_.EnsureWindow(reader);
    const int32_t x8 = context.work.x4 / 2, y8 = context.work.y4 / 2;
    for (int list = 0; list < 2; ++list) {
        const auto l = static_cast<std::size_t>(list);
        auto& mvdCells = caches_.mvd[l];
        const auto refOf = [&](int blkIdx) {
            return context.motion.refIdx[l][y8 + BlockY(blkIdx) / 2][x8 + BlockX(blkIdx) / 2];
        };
        // The partition's vector from its predictor and decoded mvd; the mvd goes to the partition's cells.
        const auto decode = [&](const Partition& part, int32_t predictor) {
            Mvd mvd = {};
            parser_.DecodeMvdPair(part.blkIdx, mvdCells.data(), mvd);
            SetMvdCells(mvdCells, part, mvd);
            return AddMvd(predictor, mvd[0], mvd[1]);
        };
        // A partition without a decoded vector on this list shows its neighbours mvd 0.
        const auto unused = [&](const Partition& part) { SetMvdCells(mvdCells, part, Mvd{}); };
        if (mb.kind != kMb8x8) {
            for (int p = 0; p < PartitionCount(mb.kind); ++p) {
                const Partition part = UnsplitPartition(mb.kind, p);
                const int8_t refIdx = refOf(part.blkIdx);
                const int block8x8 = mb.kind == kMb16x8 ? 2 * p : p;
                int32_t mv = 0;
                if (mb.predFlags[static_cast<std::size_t>(block8x8)] & (1 << list)) {
                    const int32_t predictor = mb.kind == kMb16x16 ? PredictMv(context, refIdx, 0, 4, list)
                                              : mb.kind == kMb16x8
                                                  ? PredictMv16x8(context, refIdx, part.blkIdx, list)
                                                  : PredictMv8x16(context, refIdx, part.blkIdx, list);
                    mv = decode(part, predictor);
                } else {
                    unused(part);
                }
                StorePartitionMotion(context, list, part, mv, refIdx);
            }
        } else {
            for (int q = 0; q < 4; ++q) {
                const auto sq = static_cast<std::size_t>(q);
                const Partition whole{4 * q, 2, 2};
                if (mb.subKind[sq] == kSubDirect || !(mb.predFlags[sq] & (1 << list))) {
                    if (mb.subKind[sq] == kSubDirect)
                        CopySubMbMotionFromPicture(context, list, q);
                    else
                        StorePartitionMotion(context, list, whole, 0, -1);
                    unused(whole);
                    continue;
                }
                const int8_t refIdx = refOf(4 * q);
                const uint8_t kind = mb.subKind[sq];
                for (int p = 0; p < SubPartitionCount(kind); ++p) {
                    const Partition part = SubPartition(q, kind, p);
                    StorePartitionMotion(
                        context, list, part,
                        decode(part, PredictMv(context, refIdx, part.blkIdx, part.width, list)), refIdx);
                }
            }
        }
        MvdRecord& record = RecordOf(list, context.work.CurrMbAddr);
        for (std::size_t i = 0; i < record.size(); ++i)
            record[i] = mvdCells[static_cast<std::size_t>(kMvdRecordCells[i])];
    }
    NoteCodeOverrun(context);
}
