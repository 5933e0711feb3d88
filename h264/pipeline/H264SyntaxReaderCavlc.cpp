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

// Where the neighbours' saved counts go in the cache.
struct CountCopy {
    int8_t cell, entry;
};
constexpr std::array<CountCopy, 8> kFromAbove = {
    {{4, 4}, {5, 5}, {6, 6}, {7, 3}, {1, 9}, {2, 8}, {25, 12}, {26, 11}}};
constexpr std::array<CountCopy, 8> kFromLeft = {
    {{11, 0}, {19, 1}, {27, 2}, {35, 3}, {8, 7}, {16, 8}, {32, 10}, {40, 11}}};

}  // namespace

H264SyntaxReader_cavlc::H264SyntaxReader_cavlc(HadamardKernel lumaDcTransform)
    : lumaDcTransform_(lumaDcTransform) {}

void H264SyntaxReader_cavlc::StartSlice(MbContext&, BitReader&) {
    skipRun_ = -1;
}

int H264SyntaxReader_cavlc::ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) {
    const SliceHeader& header = context.slice->header;
    mb.fieldFlag = header.field_pic_flag;
    if (header.slice_type != kSliceI) {
        if (skipRun_ == -1) skipRun_ = std::min(ReadBoundedUE(reader), context.slice->geometry.PicSizeInMbs);
        const int32_t run = skipRun_;
        skipRun_ = run - 1;
        if (run != 0) {
            mb.kind = kMbSkipOrDirect;
            return 1;
        }
    }
    mb.kind = ReadBoundedUE(reader);
    if (header.slice_type == kSliceP) ++mb.kind;
    if (header.slice_type == kSliceB && mb.kind == 0) mb.cbp = 1;
    return 0;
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

SavedCounts& H264SyntaxReader_cavlc::SavedOf(const MbContext& context, int32_t mbAddr) {
    if (saved_.size() < context.mbInfo.size()) saved_.resize(context.mbInfo.size());
    return saved_[static_cast<std::size_t>(mbAddr)];
}

void H264SyntaxReader_cavlc::SetupNeighbours(MbContext& context, int32_t kind) {
    SetupNeighbourCaches(context, kind);
    const int32_t addr = context.work.CurrMbAddr;
    if (skipRun_ != -1) {  // a skipped macroblock reads no residual: its neighbours will see no coefficients
        std::fill_n(SavedOf(context, addr).begin(), kSavedCountEntries, int8_t{0});
        return;
    }
    const MbInfo& mb = context.mbInfo[static_cast<std::size_t>(addr)];
    const auto load = [&](const std::array<CountCopy, 8>& copies, bool available, int32_t from) {
        const SavedCounts* saved = available ? &SavedOf(context, from) : nullptr;
        for (const CountCopy& copy : copies)
            counts_[static_cast<std::size_t>(copy.cell)] =
                saved ? (*saved)[static_cast<std::size_t>(copy.entry)] : kCountNotAvailable;
    };
    load(kFromAbove, mb.availableB != 0, addr - context.slice->geometry.PicWidthInMbs);
    load(kFromLeft, mb.availableA != 0, addr - 1);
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
    for (int list = 0; list < 2; ++list) {
        const int32_t active = header.num_ref_idx_active[list];
        for (int p = 0; p < PartitionCount(mb.kind); ++p) {
            const std::array<int, 4> blocks = CoveredBlocks(mb.kind, p);
            const int first = blocks[0];
            if (split && mb.subKind[static_cast<std::size_t>(first)] == kSubDirect) continue;
            int32_t refIdx = -1;
            if (mb.predFlags[static_cast<std::size_t>(first)] & (1 << list)) {
                if (active < 2 || (list == 0 && context.p8x8ref0 && header.slice_type == kSliceP && split))
                    refIdx = 0;
                else if (active == 2)
                    refIdx = 1 - static_cast<int32_t>(GetBit(reader));
                else
                    refIdx = ReadBoundedUE(reader);
                if (refIdx >= context.refListSize[static_cast<std::size_t>(list)]) return -1;
            }
            for (const int block : blocks)
                if (block >= 0) StoreRefIdx(context, list, block, refIdx);
        }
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
