// ReadResidual of the CABAC reader: coded_block_pattern, the inter transform size, mb_qp_delta and every
// residual block with its coded_block_flag (7.3.5.3 and 9.3.3.1.1.9 of ISO/IEC 14496-10), dequantised into
// the work area, on the window engine that the macroblock's earlier elements started (or that starts here).
// The reader holds the exact position again when it ends.
#include <array>
#include <cstddef>

#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/CavlcCountCache.h"
#include "h264/pipeline/DeblockTables.h"
#include "h264/pipeline/DequantTables.h"
#include "h264/pipeline/H264SyntaxReaderCabac.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/ResidualCommon.h"

namespace {

// ctxBlockCat of clause 9.3.3.1.1.9.
enum BlockCategory : int {
    // These values go to the parser as ctxBlockCat and select contexts there, so they must keep
    // the standard's numbering.
    kLumaDc16x16 = 0,
    kLumaAc16x16 = 1,
    kLuma4x4 = 2,
    kChromaDc = 3,
    kChromaAc = 4,
    kLuma8x8 = 5,
};

// Dequant4x4 lists.
constexpr int kIntraY = 0, kInterY = 3;

// A chroma DC block's four values go to element 0 of the component's four blocks.
constexpr std::array<uint8_t, 4> kChromaDcScan = {0, 16, 32, 48};

}  // namespace

// The left flag weighs 1 and the above flag 2, so an uncoded left and a coded above neighbour give
// 2. Both must be exactly 0 or 1, which is why callers compare masked words with 0.
int H264SyntaxReader_cabac::DecodeCodedBlockFlag(int ctxBlockCat, int a, int b) {
    return parser_.DecodeCodedBlockFlag(ctxBlockCat, a + 2 * b);
}

void H264SyntaxReader_cabac::ReadResidual(MbContext& context, MbInfo& mb, BitReader& reader) {
    parser_.EnsureWindow(reader);
    // Intra 16x16 gets its coded block pattern from mb_type, so no such element is read for it.
    if (mb.kind != kMbIntra16x16) {
        mb.cbp = ReadCodedBlockPattern(context, reader, mb.kind > kMb8x8);
        // This place in the stream holds the transform flag of inter macroblocks, and only if some
        // luma is coded. A missing neighbour counts as using the 4x4 transform.
        if (context.transform8x8Allowed && (mb.cbp & 15) && mb.kind <= kMb8x8) {
            const MbInfo* a = mb.neighbourA;
            const MbInfo* b = mb.neighbourB;
            mb.transform8x8 = parser_.DecodeTransformSize8x8Flag(a && a->transform8x8, b && b->transform8x8);
        }
    }
    // Without residual there is no mb_qp_delta, so the QP stays and the stored delta becomes 0 for
    // the next macroblock's context. Intra 16x16 carries a delta even with cbp 0.
    if (mb.cbp == 0 && mb.kind != kMbIntra16x16) {
        parser_.SetLastQpDelta(0);
    } else {
        mb.qp = QpAfterDelta(mb.qp, ReadMbQpDelta(context, reader), context.error);
        ReadLumaResidual(context, mb, mb.qp);
        ReadChromaResidual(context, mb, mb.qp);
    }
    parser_.StoreWindow(reader);
    NoteCodeOverrun(context);
}

void H264SyntaxReader_cabac::ReadLumaResidual(MbContext& context, MbInfo& mb, int32_t qp) {
    const bool field = mb.fieldFlag != 0;
    const ResidualScans& scans = ResidualScansOf(field);
    const DequantTables& tables = *context.dequant;
    const bool intra = mb.kind > kMb8x8;
    const int32_t* scale4x4 = tables.Dequant4x4[intra ? kIntraY : kInterY][qp];
    int16_t* coefficients = context.work.coefficients.data();
    const auto cellOf = [](int blkIdx) {
        return static_cast<int>(BlockCachePos[static_cast<std::size_t>(blkIdx)]);
    };

    if (mb.kind == kMbIntra16x16) {
        alignas(16) std::array<int16_t, 16> dc = {};
        if (DecodeCodedBlockFlag(kLumaDc16x16, (caches_.leftWord & kCodedWordLumaDc) != 0,
                                 (caches_.aboveWord & kCodedWordLumaDc) != 0)) {
            // Recorded in cbp so that macroblocks decoded later find it in their leftWord or
            // aboveWord.
            mb.cbp |= kCodedWordLumaDc;
            // No scale is passed because the DC levels must go through the Hadamard transform
            // before they are dequantised.
            parser_.DecodeResidualBlock(kLumaDc16x16, field, dc.data(), scans.scan4x4, nullptr);
            lumaDcTransform_(dc.data());
            DequantLumaDc(dc.data(), scale4x4[0]);
        }
        const uint32_t coded =
            mb.cbp & 15 ? parser_.DecodeCodedBlocks(
                              {kLumaAc16x16, field, BlockCachePos.data(), 16, scans.scan4x4 + 1, scale4x4},
                              caches_.codedBlockFlags.data(), coefficients)
                        : 0;
        // The DC is stored after the AC decoding and for uncoded blocks too. A block with nothing
        // but DC leaves its nonzeroBits bit clear. Block 4, at column 2 of row 0, takes dc[2] into
        // coefficients[64].
        for (int blkIdx = 0; blkIdx < 16; ++blkIdx) {
            if (coded & (1u << blkIdx)) mb.nonzeroBits |= 1u << RasterBit(blkIdx);
            // The transform leaves the DC of the block at (column, row) in entry 4 row + column.
            coefficients[16 * blkIdx] = dc[static_cast<std::size_t>(RasterBit(blkIdx))];
        }
        return;
    }
    for (int i8x8 = 0; i8x8 < 4; ++i8x8) {
        // The cells of an uncoded quarter are cleared so that later blocks of this macroblock see
        // 0 there and not an old value.
        if (!(mb.cbp & (1 << i8x8))) {
            for (int blkIdx = 4 * i8x8; blkIdx < 4 * i8x8 + 4; ++blkIdx)
                caches_.codedBlockFlags[static_cast<std::size_t>(cellOf(blkIdx))] = 0;
            continue;
        }
        if (mb.transform8x8) {
            // No coded_block_flag: a coded 8x8 block has at least one coefficient.
            for (int j = 0; j < 4; ++j)
                mb.nonzeroBits |= 1u << RasterBit(4 * i8x8 + j);
            parser_.DecodeResidualBlock(kLuma8x8, field, coefficients + 64 * i8x8, scans.scan8x8,
                                        tables.Dequant8x8[intra ? 0 : 1][qp]);
            continue;
        }
        const uint32_t coded = parser_.DecodeCodedBlocks(
            {kLuma4x4, field, BlockCachePos.data() + 4 * i8x8, 4, scans.scan4x4, scale4x4},
            caches_.codedBlockFlags.data(), coefficients + 64 * i8x8);
        // Bit j counts within the quarter and is turned into raster order: quarter 2 with j = 2 is
        // block 10, at column 0 of row 3, which is bit 12.
        for (int j = 0; j < 4; ++j)
            if (coded & (1u << j)) mb.nonzeroBits |= 1u << RasterBit(4 * i8x8 + j);
    }
}

void H264SyntaxReader_cabac::ReadChromaResidual(MbContext& context, MbInfo& mb, int32_t qp) {
    // The value is 0 for no chroma, 1 for DC only and 2 for DC and AC; cbp 0x2F gives 2. Below 2
    // the AC flags are cleared, as no AC block will set them.
    const int chroma = (mb.cbp >> 4) & 3;
    auto& flags = caches_.codedBlockFlags;
    if (chroma < 2)
        for (int b = 16; b < 24; ++b)
            flags[static_cast<std::size_t>(kCountCellOfBlock[static_cast<std::size_t>(b)])] = 0;
    if (chroma == 0) return;
    const bool field = mb.fieldFlag != 0;
    const bool intra = mb.kind > kMb8x8;
    const std::array<int32_t, 2> chromaQp = {ChromaQpOf(qp, context.pps->chroma_qp_index_offset),
                                             ChromaQpOf(qp, context.pps->second_chroma_qp_index_offset)};
    constexpr std::array<int32_t, 2> kDcBits = {kCodedWordCbDc, kCodedWordCrDc};
    std::array<const int32_t*, 2> scale = {};
    // The stream holds the DC of both components before the AC of either, hence two loops. Cb
    // coefficients start at 256 and Cr at 320.
    for (std::size_t c = 0; c < 2; ++c) {
        scale[c] = context.dequant->Dequant4x4[(intra ? 1 : 4) + c][chromaQp[c]];
        int16_t* component = context.work.coefficients.data() + 256 + 64 * c;
        if (DecodeCodedBlockFlag(kChromaDc, (caches_.leftWord & kDcBits[c]) != 0,
                                 (caches_.aboveWord & kDcBits[c]) != 0)) {
            mb.cbp |= kDcBits[c];
            parser_.DecodeResidualBlock(kChromaDc, field, component, kChromaDcScan.data(), nullptr);
            ChromaDcTransform(component, scale[c][0]);
        }
    }
    if (chroma < 2) return;
    const ResidualScans& scans = ResidualScansOf(field);
    for (std::size_t c = 0; c < 2; ++c) {
        // The scan starts at its second entry because element 0 already holds the transformed DC.
        const uint32_t coded = parser_.DecodeCodedBlocks(
            {kChromaAc, field, kCountCellOfBlock.data() + 16 + 4 * c, 4, scans.scan4x4 + 1, scale[c]},
            caches_.codedBlockFlags.data(), context.work.coefficients.data() + 256 + 64 * c);
        // Chroma blocks are already in raster order, so the bits are only shifted: Cr block 2
        // becomes bit 22.
        mb.nonzeroBits |= coded << (16 + 4 * c);
    }
}
