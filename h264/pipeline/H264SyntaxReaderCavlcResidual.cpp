// ReadResidual of the CAVLC reader: coded_block_pattern, the inter transform size, mb_qp_delta and every
// residual block (7.3.5.3 of ISO/IEC 14496-10), dequantised into the work area.
#include <algorithm>
#include <array>
#include <cstddef>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/DeblockTables.h"
#include "h264/pipeline/DequantTables.h"
#include "h264/pipeline/H264SyntaxReaderCavlc.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/ResidualCommon.h"

namespace {

// Dequant4x4 lists.
constexpr int kIntraY = 0, kInterY = 3;

}  // namespace

// Inlined into the loops over the blocks: the call would cost as much as an empty block.
[[gnu::always_inline]] inline int H264SyntaxReader_cavlc::DecodeBlock(MbContext& context, BitReader& reader,
                                                                      int block, int maxNumCoeff,
                                                                      CavlcMode mode, int16_t* coefficients,
                                                                      const uint8_t* scan,
                                                                      const int32_t* scale) {
    // The table depends on the counts already held for neighbouring blocks, so blocks must be
    // decoded in stream order.
    const int tokenTable =
        mode == CavlcMode::kChromaDc ? kChromaDcTokenTable : TokenTableOfBlock(counts_, block);
    int count =
        parser_.DecodeResidualBlockOfTable(reader, tokenTable, maxNumCoeff, mode, coefficients, scan, scale);
    if (count == kCavlcDamaged) {
        context.error = 1;
        count = 0;
    }
    // Chroma DC has no cell of its own: its callers pass block 16, whose cell belongs to the first
    // Cb AC block.
    if (mode != CavlcMode::kChromaDc)
        counts_[static_cast<std::size_t>(kCountCellOfBlock[static_cast<std::size_t>(block)])] =
            static_cast<int8_t>(count);
    return count;
}

void H264SyntaxReader_cavlc::ReadResidual(MbContext& context, MbInfo& mb, BitReader& reader) {
    SavedCounts& saved = SavedOf(context, context.work.CurrMbAddr);
    // An Intra 16x16 macroblock has no coded_block_pattern in the stream; its mb.cbp must already
    // be set on entry.
    if (mb.kind != kMbIntra16x16) {
        mb.cbp = ReadCodedBlockPattern(context, reader, mb.kind > kMb8x8);
        if (mb.cbp < 0) mb.cbp = 0;  // error flagged: read as a macroblock without residual
        // Only inter macroblocks with some luma residual read the transform size here;
        // ReadIntraPredModes has read it for intra ones.
        if (context.transform8x8Allowed && (mb.cbp & 15) && mb.kind <= kMb8x8)
            mb.transform8x8 = static_cast<int32_t>(GetBit(reader));
    }
    // Without residual there is no mb_qp_delta either, so mb.qp keeps the running value. Intra
    // 16x16 goes on even with cbp 0, because its luma DC block is always present.
    if (mb.cbp == 0 && mb.kind != kMbIntra16x16) {
        std::fill_n(saved.begin(), kSavedCountEntries, int8_t{0});
        return;
    }
    const int32_t qp = QpAfterDelta(mb.qp, ReadMbQpDelta(context, reader), context.error);
    mb.qp = qp;
    ReadLumaResidual(context, mb, reader, qp);
    ReadChromaResidual(context, mb, reader, qp);
    // By now each of the 24 block cells has been decoded or cleared for this macroblock, so no
    // count of an earlier one leaks into the saved row.
    for (int i = 0; i < kSavedCountEntries; ++i)
        saved[static_cast<std::size_t>(i)] =
            counts_[static_cast<std::size_t>(kSavedCountCells[static_cast<std::size_t>(i)])];
}

void H264SyntaxReader_cavlc::ReadLumaResidual(MbContext& context, MbInfo& mb, BitReader& reader, int32_t qp) {
    const ResidualScans& scans = ResidualScansOf(mb.fieldFlag != 0);
    const DequantTables& tables = *context.dequant;
    const bool intra = mb.kind > kMb8x8;
    const int32_t* scale4x4 = tables.Dequant4x4[intra ? kIntraY : kInterY][qp];
    int16_t* coefficients = context.work.coefficients.data();
    const auto clearCounts = [&](int firstBlock, int count) {
        for (int b = firstBlock; b < firstBlock + count; ++b)
            counts_[static_cast<std::size_t>(kCountCellOfBlock[static_cast<std::size_t>(b)])] = 0;
    };

    if (mb.kind == kMbIntra16x16) {
        alignas(16) std::array<int16_t, 16> dc = {};
        // The DC block uses the neighbours of block 0 to choose its table. It gets no scale,
        // because dequantisation has to follow the Hadamard transform.
        if (DecodeBlock(context, reader, 0, 16, CavlcMode::kLumaDc, dc.data(), scans.scan4x4, nullptr) > 0) {
            lumaDcTransform_(dc.data());
            DequantLumaDc(dc.data(), scale4x4[0]);
        }
        for (int blkIdx = 0; blkIdx < 16; ++blkIdx) {
            int16_t* block = coefficients + 16 * blkIdx;
            if (mb.cbp & 15) {
                // AC blocks hold 15 coefficients, and starting the scan one entry later leaves the
                // DC position free. For example, block 2 lies at column 0, row 1, and takes dc[4]
                // below, whether or not AC was coded.
                if (DecodeBlock(context, reader, blkIdx, 15, CavlcMode::kDequantise, block, scans.scan4x4 + 1,
                                scale4x4) > 0)
                    mb.nonzeroBits |= 1u << RasterBit(blkIdx);
            }
            // The transform leaves the DC of the block at (column, row) in entry 4 row + column.
            block[0] = dc[static_cast<std::size_t>(RasterBit(blkIdx))];
        }
        // This also wipes the DC count that DecodeBlock left in the cell of block 0.
        if (!(mb.cbp & 15)) clearCounts(0, 16);
        return;
    }
    for (int i8x8 = 0; i8x8 < 4; ++i8x8) {
        if (!(mb.cbp & (1 << i8x8))) {
            // Zeros replace the previous macroblock's counts, which later blocks would otherwise
            // use as context. With cbp 5, quadrants 1 and 3 are cleared.
            clearCounts(4 * i8x8, 4);
            continue;
        }
        if (mb.transform8x8) {
            const int32_t* scale8x8 = tables.Dequant8x8[intra ? 0 : 1][qp];
            int total = 0;
            // CAVLC splits the 64 coefficients into four interleaved runs of 16. Each has its own
            // scan and count, but all write into the same 8x8 block.
            for (int j = 0; j < 4; ++j)
                total += DecodeBlock(context, reader, 4 * i8x8 + j, 16, CavlcMode::kDequantise,
                                     coefficients + 64 * i8x8,
                                     scans.interleaved8x8[static_cast<std::size_t>(j)].data(), scale8x8);
            // One coefficient anywhere affects the whole 8x8 transform, so all four 4x4 blocks are
            // marked: quadrant 1 sets bits 2, 3, 6 and 7.
            if (total > 0)
                for (int j = 0; j < 4; ++j)
                    mb.nonzeroBits |= 1u << RasterBit(4 * i8x8 + j);
            continue;
        }
        for (int blkIdx = 4 * i8x8; blkIdx < 4 * i8x8 + 4; ++blkIdx)
            if (DecodeBlock(context, reader, blkIdx, 16, CavlcMode::kDequantise, coefficients + 16 * blkIdx,
                            scans.scan4x4, scale4x4) > 0)
                mb.nonzeroBits |= 1u << RasterBit(blkIdx);
    }
}

void H264SyntaxReader_cavlc::ReadChromaResidual(MbContext& context, MbInfo& mb, BitReader& reader,
                                                int32_t qp) {
    // 0 means no chroma residual, 1 only DC, 2 DC and AC: cbp 47 gives 2, with all four luma
    // quadrants coded.
    const int chroma = mb.cbp >> 4;
    const auto clearAcCounts = [&] {
        for (int b = 16; b < 24; ++b)
            counts_[static_cast<std::size_t>(kCountCellOfBlock[static_cast<std::size_t>(b)])] = 0;
    };
    if (chroma == 0) {
        clearAcCounts();
        return;
    }
    const ResidualScans& scans = ResidualScansOf(mb.fieldFlag != 0);
    const bool intra = mb.kind > kMb8x8;
    const std::array<int32_t, 2> chromaQp = {ChromaQpOf(qp, context.pps->chroma_qp_index_offset),
                                             ChromaQpOf(qp, context.pps->second_chroma_qp_index_offset)};
    // Each DC goes to entry 0 of its 4x4 block, and the blocks lie 16 coefficients apart.
    static constexpr std::array<uint8_t, 4> kDcScan = {0, 16, 32, 48};
    std::array<const int32_t*, 2> scale = {};
    for (std::size_t c = 0; c < 2; ++c) {
        // Lists 1 and 2 are intra Cb and Cr, 4 and 5 the inter ones. The 16 luma blocks fill 256
        // entries, so Cb starts at 256 and Cr at 320.
        scale[c] = context.dequant->Dequant4x4[(intra ? 1 : 4) + c][chromaQp[c]];
        int16_t* component = context.work.coefficients.data() + 256 + 64 * c;
        if (DecodeBlock(context, reader, 16, 4, CavlcMode::kChromaDc, component, kDcScan.data(), nullptr) > 0)
            ChromaDcTransform(component, scale[c][0]);
    }
    if (chroma < 2) {
        clearAcCounts();
        return;
    }
    // Both DC blocks come before any AC in the stream, hence the separate loop. Blocks 16 to 19
    // are Cb and 20 to 23 Cr: block 21 writes from 256 + 80 = 336. Their bits sit above the 16
    // luma bits, and DC alone sets none.
    for (int b = 16; b < 24; ++b)
        if (DecodeBlock(context, reader, b, 15, CavlcMode::kDequantise,
                        context.work.coefficients.data() + 256 + 16 * (b - 16), scans.scan4x4 + 1,
                        scale[static_cast<std::size_t>(b >= 20)]) > 0)
            mb.nonzeroBits |= 1u << b;
}
