/*
 * Parses the macroblock layer of a CAVLC slice from one shared bit position, so the calls must
 * follow bitstream order. StartSlice resets the skip run, and ReadMbType settles whether the
 * macroblock is skipped before SetupNeighbours, which depends on that state. ReadSubMbTypes
 * supplies the prediction flags that ReadRefIdx tests for split macroblocks, and ReadMvds later
 * works from the indices stored there. Several bad values set context.error and are replaced by
 * usable ones so that parsing can go on, while a reference index past its list makes ReadRefIdx
 * return -1.
 */
#include "h264/pipeline/H264SyntaxReaderCavlc.h"

#include <algorithm>
#include <cstddef>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/CodedBlockPattern.h"
#include "h264/pipeline/H264SyntaxReaderCavlcSteps.h"
#include "h264/pipeline/IntraModeCache.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/MbTypes.h"
#include "h264/pipeline/NeighbourSetup.h"
#include "h264/pipeline/PartitionMotion.h"
#include "h264/pipeline/PcmSamples.h"

using cavlc_steps::ReadBoundedUE;

H264SyntaxReader_cavlc::H264SyntaxReader_cavlc(HadamardKernel lumaDcTransform)
    : lumaDcTransform_(lumaDcTransform) {}

void H264SyntaxReader_cavlc::StartSlice(MbContext&, BitReader&) {
    // A run left over from the previous slice must not skip macroblocks here; -1 makes CountSkip
    // read a new one.
    skipRun_ = -1;
}

void H264SyntaxReader_cavlc::SizeSavedFor(const MbContext& context) {
    // The table only grows, and growing may move it, so references from SavedOf do not survive a
    // resize. Macroblock addresses must lie below mbInfo.size().
    if (saved_.size() < context.mbInfo.size()) saved_.resize(context.mbInfo.size());
}

int H264SyntaxReader_cavlc::ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) {
    mb.fieldFlag = context.slice->header.field_pic_flag;
    if (CountSkip(context, mb, reader)) return 1;
    ReadMbTypeCode(context, mb, reader);
    return 0;
}

void H264SyntaxReader_cavlc::ReadMbTypeCode(MbContext& context, MbInfo& mb, BitReader& reader) {
    const SliceHeader& header = context.slice->header;
    mb.kind = ReadBoundedUE(reader);
    // The shift keeps kind 0 for skipped macroblocks: mb_type 0 of a P slice becomes 1. In B
    // slices a coded direct macroblock shares kind 0 with a skipped one, and cbp 1 tells them
    // apart.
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
    // Needs ReadMbType first: skipRun_ is -1 after a coded macroblock and 0 or more after a
    // skipped one, whose saved counts are then cleared instead.
    LoadNeighbourCounts(context, kSavedCountEntries);
}

void H264SyntaxReader_cavlc::ReadIntraPredModes(MbContext& context, MbInfo& mb, BitReader& reader) {
    if (mb.kind == kMbIntra4x4) {
        // The bit is present only when the PPS enables the 8x8 transform; testing the PPS first
        // keeps it unread otherwise.
        if (context.pps->transform_8x8_mode_flag && GetBit(reader)) {
            mb.transform8x8 = 1;
            mb.kind = kMbIntra8x8;
        }
        auto& modes = context.work.intraModes;
        const int step = mb.kind == kMbIntra8x8 ? 4 : 1;
        for (int blkIdx = 0; blkIdx < 16; blkIdx += step) {
            // -1 stands for "use the predicted mode"; otherwise three more bits give the remaining
            // mode, 0 to 7.
            const int rem = GetBit(reader) ? -1 : static_cast<int>(GetBits(3, reader));
            DecodeIntraPredMode(modes, blkIdx, step, rem);
        }
        SaveIntraModes(context);
    }
    if (context.slice->geometry.chroma_format_idc != 0) {
        const uint32_t mode = ReadUE(reader);
        if (mode > 3) context.error = 1;
        // The remainder keeps the mode in 0 to 3 even after an error: 5 becomes 1.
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
        // With one active reference nothing is read and the index is 0. With two, a single
        // inverted bit is read: 1 gives index 0, and 0 gives index 1. Longer lists use Exp-Golomb.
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
                // The second 16x8 partition starts at 8x8 block 2, the second 8x16 partition at
                // block 1.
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
            // A direct sub-macroblock has no ref_idx in the stream, so its stored references stay
            // untouched.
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
    // Later neighbours choose their coefficient tables as if each block here held 16 coefficients.
    SavedOf(context, context.work.CurrMbAddr).fill(16);
}

int H264SyntaxReader_cavlc::HasPendingSkipRun() {
    // At 0 the run is used up and the next macroblock is a coded one: a run of 2 leaves 1, then 0.
    return skipRun_ > 0 ? 1 : 0;
}

int32_t H264SyntaxReader_cavlc::ReadCodedBlockPattern(MbContext& context, BitReader& reader, bool intraNxN) {
    const int32_t cbp =
        CodedBlockPatternOf(ReadUEShort(reader), context.slice->geometry.chroma_format_idc, intraNxN);
    if (cbp < 0) context.error = 1;
    return cbp;
}

int32_t H264SyntaxReader_cavlc::ReadMbQpDelta(MbContext&, BitReader& reader) {
    // The delta is returned unchecked; ReadResidual hands it to QpAfterDelta together with the
    // error flag.
    return ReadSE(reader);
}
