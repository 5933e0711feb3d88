/*
 * Reads macroblock syntax with the arithmetic decoder in parser_, choosing contexts from the left
 * and above macroblocks. StartSlice resets the engine and contexts; for each macroblock ReadMbType
 * then finds the neighbours, whose pointers the later steps use. SetupNeighbours copies neighbour
 * flags, coded block patterns and vector differences into caches_, which the later reads consult,
 * so it has to come before them. An unavailable neighbour is a null pointer, and each use supplies
 * the default for that case.
 */
#include "h264/pipeline/H264SyntaxReaderCabac.h"

#include <bit>
#include <cstddef>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/IntraModeCache.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/MbTypes.h"
#include "h264/pipeline/NeighbourSetup.h"
#include "h264/pipeline/PcmSamples.h"

namespace {

bool IsIntraNxN(int32_t kind) {
    return kind == kMbIntra4x4 || kind == kMbIntra8x8;
}

uint8_t Bit(uint32_t bits, int n) {
    return static_cast<uint8_t>((bits >> n) & 1);
}

// Coded-block-flag cells filled from a neighbour's nonzeroBits: (cell, bit).
struct FlagCopy {
    int8_t cell, bit;
};
// The bits number the 4x4 blocks in raster order, luma from 0 and the chroma planes from 16 and
// 20. Above therefore supplies its bottom rows (12 to 15, 18 and 19, 22 and 23), and left its
// right columns.
constexpr std::array<FlagCopy, 8> kFlagsFromAbove = {
    {{4, 12}, {5, 13}, {6, 14}, {7, 15}, {1, 18}, {2, 19}, {25, 22}, {26, 23}}};
constexpr std::array<FlagCopy, 8> kFlagsFromLeft = {
    {{11, 3}, {19, 7}, {27, 11}, {35, 15}, {8, 17}, {16, 19}, {32, 21}, {40, 23}}};

// The mvd cells of the neighbours: above from record entries 4, 5, 6, 3, left from entries 0..3.
constexpr std::array<int8_t, 4> kAboveCells = {4, 5, 6, 7};
// A record keeps the right column in entries 0 to 3 and the rest of the bottom row in 4 to 6. The
// bottom right corner belongs to both, so entry 3 ends this list.
constexpr std::array<int8_t, 4> kAboveEntries = {4, 5, 6, 3};
constexpr std::array<int8_t, 4> kLeftCells = {11, 19, 27, 35};

}  // namespace

H264SyntaxReader_cabac::H264SyntaxReader_cabac(HadamardKernel lumaDcTransform)
    : lumaDcTransform_(lumaDcTransform) {}

void H264SyntaxReader_cabac::StartSlice(MbContext& context, BitReader& reader) {
    const SliceHeader& header = context.slice->header;
    parser_.InitDecodingEngine(reader);
    parser_.InitContexts(header.SliceQP, header.cabac_init_idc, header.slice_type);
    // The context of mb_qp_delta depends on the previous macroblock's delta, and a new slice has
    // no previous macroblock.
    parser_.SetLastQpDelta(0);
    parser_.ClearCodeOverrun();
    // Two pair rows: the neighbour above a macroblock of an MBAFF frame is up to 2 * width + 1 addresses
    // back.
    const size_t window = std::bit_ceil(4 * static_cast<uint32_t>(context.slice->geometry.PicWidthInMbs));
    // Records kept from an earlier slice do no harm: SetupNeighbours clears a macroblock's own
    // record, and neighbour records are read only when the neighbour is in the current slice.
    for (auto& records : caches_.mvdRecords)
        if (records.size() != window) records.assign(window, MvdRecord{});
    // The window is a power of two, so this is an all-ones mask that wraps addresses. A width of
    // 120 gives 480, rounded up to 512, and mask 511.
    caches_.mvdRecordMask = static_cast<uint32_t>(window - 1);
}

void H264SyntaxReader_cabac::FindNeighbours(MbContext& context, MbInfo& mb) {
    const int32_t columns = context.slice->geometry.PicWidthInMbs;
    const int32_t addr = context.work.CurrMbAddr;
    SliceNumberMap& map = context.sliceNumbers;
    const int64_t cell = map.CellOf(addr);
    // Marked so that later macroblocks of the slice can find this one as their left or above
    // neighbour.
    map.Mark(cell);
    mb.availableA = map.InCurrentSlice(cell + map.LeftOffset());
    mb.availableB = map.InCurrentSlice(cell + map.AboveOffset());
    mb.neighbourA = mb.availableA ? &context.mbInfo[static_cast<std::size_t>(addr - 1)] : nullptr;
    mb.neighbourB = mb.availableB ? &context.mbInfo[static_cast<std::size_t>(addr - columns)] : nullptr;
}

int H264SyntaxReader_cabac::DecodeSkipFlag(const MbContext& context, const MbInfo& mb, BitReader& reader) {
    // A missing neighbour counts like a skipped one.
    return parser_.DecodeMbSkipFlag(mb.neighbourA ? mb.neighbourA->notSkipped : 0,
                                    mb.neighbourB ? mb.neighbourB->notSkipped : 0, reader,
                                    context.slice->header.slice_type);
}

void H264SyntaxReader_cabac::DecodeMbTypeAfterSkip(const MbContext& context, MbInfo& mb, BitReader& reader) {
    const int32_t sliceType = context.slice->header.slice_type;
    int a = 0, b = 0;
    if (sliceType == kSliceI) {
        a = mb.neighbourA && !IsIntraNxN(mb.neighbourA->kind);
        b = mb.neighbourB && !IsIntraNxN(mb.neighbourB->kind);
    } else if (sliceType == kSliceB) {
        a = mb.neighbourA && mb.neighbourA->kind != kMbSkipOrDirect;
        b = mb.neighbourB && mb.neighbourB->kind != kMbSkipOrDirect;
    }
    mb.kind = parser_.DecodeMbType(a, b, reader, sliceType);
}

int H264SyntaxReader_cabac::ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) {
    const SliceHeader& header = context.slice->header;
    FindNeighbours(context, mb);
    mb.fieldFlag = header.field_pic_flag;
    if (header.slice_type == kSliceI) {
        mb.notSkipped = 1;
    } else {
        const int skipped = DecodeSkipFlag(context, mb, reader);
        // The 1 stored in kind for a macroblock that is not skipped is provisional;
        // DecodeMbTypeAfterSkip replaces it with the decoded code.
        mb.kind = mb.notSkipped = 1 - skipped;
        if (header.slice_type == kSliceB) mb.cbp = 1 - skipped;
        if (skipped) {
            // A skipped macroblock carries no mb_qp_delta, so the next one must see a previous
            // delta of 0.
            parser_.SetLastQpDelta(0);
            return 1;
        }
    }
    DecodeMbTypeAfterSkip(context, mb, reader);
    return 0;
}

void H264SyntaxReader_cabac::ReadSubMbTypes(MbContext& context, MbInfo& mb, BitReader& reader) {
    const int32_t sliceType = context.slice->header.slice_type;
    // DecodeSubMbType is not given the reader, so the window has to be filled before the loop.
    parser_.EnsureWindow(reader);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto value = static_cast<uint32_t>(parser_.DecodeSubMbType(sliceType));
        if (InterpretSubMbType(sliceType, value, mb.subKind[i], mb.predFlags[i]) != 0) {
            // An invalid code is recorded as an error and replaced by a direct, bi-predicted
            // block, so the remaining steps still find a defined type.
            context.error = 1;
            mb.subKind[i] = kSubDirect;
            mb.predFlags[i] = kPredBi;
        }
    }
}

void H264SyntaxReader_cabac::SetupNeighbours(MbContext& context, int32_t kind) {
    SetupNeighbourCaches(context, kind);
    const int32_t addr = context.work.CurrMbAddr;
    const MbInfo& mb = context.mbInfo[static_cast<std::size_t>(addr)];
    // Only ReadMvds writes a record: skipped, direct and intra macroblocks show their neighbours mvd 0.
    RecordOf(0, addr) = {};
    RecordOf(1, addr) = {};
    if (mb.notSkipped) SetupCodedBlockCaches(context, mb);
    // For 8x8 partitions this reads the macroblock's own subKind, so ReadSubMbTypes has to run
    // before SetupNeighbours.
    if (kind >= kMb16x16 && kind <= kMb8x8) SetupMotionEntropyCaches(context, mb);
}

void H264SyntaxReader_cabac::SetupCodedBlockCaches(const MbContext&, const MbInfo& mb) {
    const bool intra = IsIntraKind(mb.kind);
    // Loads one side's coded block flags and its pattern word. Without a neighbour the flags are 1
    // for an intra macroblock and 0 for an inter one.
    const auto load = [&](const std::array<FlagCopy, 8>& copies, const MbInfo* neighbour, int32_t& word) {
        for (const FlagCopy& copy : copies)
            caches_.codedBlockFlags[static_cast<std::size_t>(copy.cell)] =
                neighbour ? Bit(neighbour->nonzeroBits, copy.bit) : static_cast<uint8_t>(intra);
        // Inverts the four luma bits, so a set bit means an 8x8 block without coefficients, which
        // is what raises the luma context; the chroma bits stay as they are. A cbp of 0x21 becomes
        // 0x2E.
        word = neighbour ? neighbour->cbp ^ 0xF : intra ? kCodedWordMissingForIntra : 0;
    };
    load(kFlagsFromAbove, mb.neighbourB, caches_.aboveWord);
    load(kFlagsFromLeft, mb.neighbourA, caches_.leftWord);
}

void H264SyntaxReader_cabac::SetupMotionEntropyCaches(const MbContext& context, const MbInfo& mb) {
    const int32_t addr = context.work.CurrMbAddr;
    const int32_t above = addr - context.slice->geometry.PicWidthInMbs, left = addr - 1;
    for (int list = 0; list < 2; ++list) {
        auto& mvd = caches_.mvd[static_cast<std::size_t>(list)];
        // Clearing first makes missing neighbours count as zero differences.
        mvd.fill(Mvd{});
        if (mb.neighbourB) {
            const MvdRecord& record = RecordOf(list, above);
            for (std::size_t i = 0; i < 4; ++i)
                mvd[static_cast<std::size_t>(kAboveCells[i])] =
                    record[static_cast<std::size_t>(kAboveEntries[i])];
        }
        if (mb.neighbourA) {
            const MvdRecord& record = RecordOf(list, left);
            for (std::size_t i = 0; i < 4; ++i)
                mvd[static_cast<std::size_t>(kLeftCells[i])] = record[i];
        }
    }
    auto& direct = caches_.direct;
    direct.fill(0);
    if (context.slice->header.slice_type != kSliceB) return;
    const auto isDirect = [](const MbInfo* n, int block) {
        return static_cast<uint8_t>(n && n->subKind[static_cast<std::size_t>(block)] == kSubDirect);
    };
    // The cache is 8 cells wide. The above macroblock touches this one with its lower quadrants 2
    // and 3, the left one with its right quadrants 1 and 3, and each quadrant covers two cells.
    direct[4] = direct[5] = isDirect(mb.neighbourB, 2);
    direct[6] = direct[7] = isDirect(mb.neighbourB, 3);
    direct[11] = direct[19] = isDirect(mb.neighbourA, 1);
    direct[27] = direct[35] = isDirect(mb.neighbourA, 3);
    // Other partition shapes have no direct quadrants, so their own cells keep the 0 from the
    // fill.
    if (mb.kind != kMb8x8) return;
    for (int q = 0; q < 4; ++q) {
        const uint8_t flag = mb.subKind[static_cast<std::size_t>(q)] == kSubDirect;
        const auto cell = static_cast<std::size_t>(BlockCachePos[static_cast<std::size_t>(4 * q)]);
        // Marks the 2x2 cells of quadrant q, whose first 4x4 block is 4 * q, so that later
        // quadrants see it as a neighbour.
        direct[cell] = direct[cell + 1] = direct[cell + 8] = direct[cell + 9] = flag;
    }
}

void H264SyntaxReader_cabac::ReadIntraPredModes(MbContext& context, MbInfo& mb, BitReader& reader) {
    parser_.EnsureWindow(reader);
    const MbInfo* a = mb.neighbourA;
    const MbInfo* b = mb.neighbourB;
    if (mb.kind == kMbIntra4x4) {
        // I_NxN arrives as intra 4x4, and this flag alone turns it into intra 8x8. It has to be
        // read before the modes because it sets their number: four with step 4, sixteen with step
        // 1.
        if (context.pps->transform_8x8_mode_flag &&
            parser_.DecodeTransformSize8x8Flag(a && a->transform8x8, b && b->transform8x8)) {
            mb.transform8x8 = 1;
            mb.kind = kMbIntra8x8;
        }
        const int step = mb.kind == kMbIntra8x8 ? 4 : 1;
        for (int blkIdx = 0; blkIdx < 16; blkIdx += step)
            DecodeIntraPredMode(context.work.intraModes, blkIdx, step, parser_.DecodeIntra4x4PredMode());
        SaveIntraModes(context);
    }
    // Monochrome streams carry no chroma prediction mode, so none may be decoded.
    if (context.slice->geometry.chroma_format_idc != 0)
        mb.intraChromaPredMode = parser_.DecodeIntraChromaPredMode(a && a->intraChromaPredMode != 0,
                                                                   b && b->intraChromaPredMode != 0);
    NoteCodeOverrun(context);
}

int H264SyntaxReader_cabac::IsEndOfSlice(BitReader& reader, int mayEnd) {
    return mayEnd ? parser_.DecodeTerminate(reader) : 0;
}

void H264SyntaxReader_cabac::ReadPcmSamples(MbContext& context, MbInfo& mb, BitReader& reader) {
    ReadPcmSampleBytes(reader, context.work.coefficients.data());
    mb.qp = 0;
    mb.notSkipped = 1;
    // Every block of a PCM macroblock counts as coded when later macroblocks load their flags from
    // it.
    mb.nonzeroBits = ~0u;
    mb.intraChromaPredMode = 0;
    mb.cbp = kPcmCbp;
    // The raw samples interrupt the arithmetic code, so the engine restarts after them. The
    // context states are kept, unlike in StartSlice.
    parser_.InitDecodingEngine(reader);
    parser_.SetLastQpDelta(0);
}

int32_t H264SyntaxReader_cabac::ReadCodedBlockPattern(MbContext&, BitReader&, bool) {
    // Needs the words loaded by SetupCodedBlockCaches. The intraNxN argument is ignored because
    // the CABAC form of the pattern does not depend on the prediction type.
    return parser_.DecodeCodedBlockPattern(static_cast<uint32_t>(caches_.leftWord),
                                           static_cast<uint32_t>(caches_.aboveWord));
}

int32_t H264SyntaxReader_cabac::ReadMbQpDelta(MbContext&, BitReader&) {
    return parser_.DecodeMbQpDelta();
}

void H264SyntaxReader_cabac::NoteCodeOverrun(MbContext& context) {
    if (!parser_.CodeOverrun()) return;
    // Turns the parser's overrun flag into a context error, then clears it so that one overrun is
    // noted once.
    context.error = 1;
    parser_.ClearCodeOverrun();
}
