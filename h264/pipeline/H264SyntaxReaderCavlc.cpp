#include "h264/pipeline/H264SyntaxReaderCavlc.h"

#include <algorithm>
#include <cstddef>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/CodedBlockPattern.h"
#include "h264/pipeline/IntraModeCache.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/MbTypes.h"
#include "h264/pipeline/NeighbourSetup.h"
#include "h264/pipeline/PartitionMotion.h"
#include "h264/pipeline/PcmSamples.h"

namespace {

// Large enough for every legal value, small enough to stay positive as an int32.
constexpr uint32_t kMaxCodeRead = 1u << 20;

int32_t ReadBoundedUE(BitReader& reader) {
    return static_cast<int32_t>(std::min(ReadUE(reader), kMaxCodeRead));
}

// CountSkip on the reader's skip run; inlined into ReadMbType, which every macroblock calls.
[[gnu::always_inline]] inline int CountSkipOf(int32_t& skipRun, const MbContext& context, MbInfo& mb,
                                              BitReader& reader) {
    if (context.slice->header.slice_type == kSliceI) return 0;
    if (skipRun == -1) skipRun = std::min(ReadBoundedUE(reader), context.slice->geometry.PicSizeInMbs);
    const int32_t run = skipRun;
    skipRun = run - 1;
    if (run == 0) return 0;
    mb.kind = kMbSkipOrDirect;
    return 1;
}

// Where the neighbours' saved counts go in the cache.
struct CountCopy {
    int8_t cell, entry;
};
constexpr std::array<CountCopy, 8> kFromAbove = {
    {{4, 4}, {5, 5}, {6, 6}, {7, 3}, {1, 9}, {2, 8}, {25, 12}, {26, 11}}};
// Left of luma rows 0-3, of Cb rows 0-1 and of Cr rows 0-1; the saved entries of the right chroma columns.
constexpr std::array<int8_t, 4> kLeftCountCells = {11, 19, 27, 35};
constexpr std::array<int8_t, 2> kLeftCbCells = {8, 16}, kLeftCrCells = {32, 40};
constexpr int kCbRightColumn = 7, kCrRightColumn = 10;

}  // namespace

H264SyntaxReader_cavlc::H264SyntaxReader_cavlc(HadamardKernel lumaDcTransform)
    : lumaDcTransform_(lumaDcTransform) {}

void H264SyntaxReader_cavlc::StartSlice(MbContext&, BitReader&) {
    skipRun_ = -1;
}

void H264SyntaxReader_cavlc::SizeSavedFor(const MbContext& context) {
    if (saved_.size() < context.mbInfo.size()) saved_.resize(context.mbInfo.size());
}

int H264SyntaxReader_cavlc::ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) {
    mb.fieldFlag = context.slice->header.field_pic_flag;
    if (CountSkipOf(skipRun_, context, mb, reader)) return 1;
    ReadMbTypeCode(context, mb, reader);
    return 0;
}

int H264SyntaxReader_cavlc::CountSkip(MbContext& context, MbInfo& mb, BitReader& reader) {
    return CountSkipOf(skipRun_, context, mb, reader);
}

void H264SyntaxReader_cavlc::ReadMbTypeCode(MbContext& context, MbInfo& mb, BitReader& reader) {
    const SliceHeader& header = context.slice->header;
    mb.kind = ReadBoundedUE(reader);
    if (header.slice_type == kSliceP) ++mb.kind;
    if (header.slice_type == kSliceB && mb.kind == 0) mb.cbp = 1;
}

void H264SyntaxReader_cavlc::ReadSubMbTypes(MbContext& context, MbInfo& mb, BitReader& reader) {
    const int32_t sliceType = context.slice->header.slice_type;
    for (std::size_t i = 0; i < 4; ++i) {
        const uint32_t value = ReadUE(reader);
        if (InterpretSubMbType(sliceType, value, mb.subKind[i], mb.predFlags[i]) != 0) {
            context.error = 1;
            mb.subKind[i] = kSubDirect;
            mb.predFlags[i] = kPredBi;
        }
    }
}

void H264SyntaxReader_cavlc::SetupNeighbours(MbContext& context, int32_t kind) {
    SetupNeighbourCaches(context, kind);
    LoadNeighbourCounts(context, kSavedCountEntries);
}

void H264SyntaxReader_cavlc::LoadNeighbourCounts(MbContext& context, int savedEntriesOfSkipped) {
    if (skipRun_ != -1) {  // a skipped macroblock reads no residual: its neighbours will see no coefficients
        std::fill_n(SavedOf(context, context.work.CurrMbAddr).begin(), savedEntriesOfSkipped, int8_t{0});
        return;
    }
    // Neighbours lie before the current macroblock: asking for its counts makes the table reach them.
    SavedOf(context, context.work.CurrMbAddr);
    // A missing neighbour reads a row of kCountNotAvailable: one pointer choice per neighbour, not a branch
    // per count.
    static constexpr SavedCounts kNotAvailable = [] {
        SavedCounts row{};
        row.fill(kCountNotAvailable);
        return row;
    }();
    const SavedCounts* const saved = saved_.data();
    const auto countsOf = [&](const NeighbourBlock& block) -> const SavedCounts& {
        return block.mbAddr < 0 ? kNotAvailable : saved[block.mbAddr];
    };
    const SavedCounts& above = countsOf(context.aboveBlock);
    for (const CountCopy& copy : kFromAbove)
        counts_[static_cast<std::size_t>(copy.cell)] = above[static_cast<std::size_t>(copy.entry)];
    for (std::size_t r = 0; r < 4; ++r)
        counts_[static_cast<std::size_t>(kLeftCountCells[r])] =
            countsOf(context.leftBlocks[r])[static_cast<std::size_t>(context.leftBlocks[r].row)];
    // Chroma rows 0 and 1 lie beside luma rows 0 and 2; the left macroblock's upper or lower chroma counts
    // serve them by the luma row they meet there.
    for (std::size_t k = 0; k < 2; ++k) {
        const NeighbourBlock& block = context.leftBlocks[2 * k];
        const std::size_t lower = block.row >= 2 ? 1 : 0;
        const SavedCounts& left = countsOf(block);
        counts_[static_cast<std::size_t>(kLeftCbCells[k])] = left[kCbRightColumn + lower];
        counts_[static_cast<std::size_t>(kLeftCrCells[k])] = left[kCrRightColumn + lower];
    }
}

void H264SyntaxReader_cavlc::ReadIntraPredModes(MbContext& context, MbInfo& mb, BitReader& reader) {
    if (mb.kind == kMbIntra4x4) {
        if (context.pps->transform_8x8_mode_flag && GetBit(reader)) {
            mb.transform8x8 = 1;
            mb.kind = kMbIntra8x8;
        }
        auto& modes = context.work.intraModes;
        const int step = mb.kind == kMbIntra8x8 ? 4 : 1;
        for (int blkIdx = 0; blkIdx < 16; blkIdx += step) {
            const int rem = GetBit(reader) ? -1 : static_cast<int>(GetBits(3, reader));
            DecodeIntraPredMode(modes, blkIdx, step, rem);
        }
        SaveIntraModes(context);
    }
    if (context.slice->geometry.chroma_format_idc != 0) {
        const uint32_t mode = ReadUE(reader);
        if (mode > 3) context.error = 1;
        mb.intraChromaPredMode = static_cast<int32_t>(mode % 4);
    }
}

int H264SyntaxReader_cavlc::ReadRefIdx(MbContext& context, MbInfo& mb, BitReader& reader) {
    const SliceHeader& header = context.slice->header;
    const bool split = mb.kind == kMb8x8;
    // ref_idx of one partition whose first 8x8 block is `first`; -1 for a list it does not use, or
    // kRefIdxOutside past the list.
    constexpr int32_t kRefIdxOutside = -2;
    const auto read = [&](int list, int first) {
        if (!(mb.predFlags[static_cast<std::size_t>(first)] & (1 << list))) return -1;
        const int32_t active = header.num_ref_idx_active[list];
        int32_t refIdx = 0;
        if (active < 2 || (list == 0 && context.p8x8ref0 && header.slice_type == kSliceP && split))
            refIdx = 0;
        else if (active == 2)
            refIdx = 1 - static_cast<int32_t>(GetBit(reader));
        else
            refIdx = ReadBoundedUE(reader);
        return refIdx >= context.refListSize[static_cast<std::size_t>(list)] ? kRefIdxOutside : refIdx;
    };
    if (!split) {
        // The unsplit kinds store each partition's index as a rectangle of 8x8 blocks: 16x16 one of 2x2,
        // 16x8 two of 2x1, 8x16 two of 1x2.
        const int32_t x8 = context.work.x4 / 2, y8 = context.work.y4 / 2;
        const int partitions = mb.kind == kMb16x16 ? 1 : 2;
        const bool rows = mb.kind == kMb16x8;
        for (int list = 0; list < 2; ++list) {
            const auto l = static_cast<std::size_t>(list);
            for (int p = 0; p < partitions; ++p) {
                const int32_t refIdx = read(list, rows ? 2 * p : p);
                if (refIdx == kRefIdxOutside) return -1;
                const int32_t refId = refIdx < 0 ? -1 : context.refPicIds[l][refIdx];
                const int32_t x = x8 + (rows ? 0 : p), width = partitions == 1 || rows ? 2 : 1;
                for (int32_t y = y8 + (rows ? p : 0); y < y8 + (rows ? p + 1 : 2); ++y) {
                    int8_t* refIdxRow = context.motion.refIdx[l][y] + x;
                    int32_t* refIdRow = context.motion.refId[l][y] + x;
                    refIdxRow[0] = static_cast<int8_t>(refIdx);
                    refIdRow[0] = refId;
                    if (width == 2) {
                        refIdxRow[1] = static_cast<int8_t>(refIdx);
                        refIdRow[1] = refId;
                    }
                }
            }
        }
        return 0;
    }
    for (int list = 0; list < 2; ++list)
        for (int q = 0; q < 4; ++q) {
            if (mb.subKind[static_cast<std::size_t>(q)] == kSubDirect) continue;
            const int32_t refIdx = read(list, q);
            if (refIdx == kRefIdxOutside) return -1;
            StoreRefIdx(context, list, q, refIdx);
        }
    return 0;
}

int H264SyntaxReader_cavlc::IsEndOfSlice(BitReader& reader, int) {
    return MoreRbspData(reader) ? 0 : 1;
}

void H264SyntaxReader_cavlc::ReadPcmSamples(MbContext& context, MbInfo& mb, BitReader& reader) {
    ReadPcmSampleBytes(reader, context.work.coefficients.data());
    mb.qp = 0;
    SavedOf(context, context.work.CurrMbAddr).fill(16);
}

int H264SyntaxReader_cavlc::HasPendingSkipRun() {
    return skipRun_ > 0 ? 1 : 0;
}

int32_t H264SyntaxReader_cavlc::ReadCodedBlockPattern(MbContext& context, BitReader& reader, bool intraNxN) {
    const int32_t cbp =
        CodedBlockPatternOf(ReadUEShort(reader), context.slice->geometry.chroma_format_idc, intraNxN);
    if (cbp < 0) context.error = 1;
    return cbp;
}

int32_t H264SyntaxReader_cavlc::ReadMbQpDelta(MbContext&, BitReader& reader) {
    return ReadSE(reader);
}
