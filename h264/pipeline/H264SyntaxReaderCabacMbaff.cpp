/*
 * Reads the start of each macroblock in frames coded as macroblock pairs and prepares the
 * neighbour caches for the elements that follow. ReadMbType settles the pair's field flag, by
 * decoding, inference or look-ahead, and resolves neighbour pointers from it; SetupNeighbours then
 * fills the coded-block-flag, mvd and direct caches that the inherited readers consume. The two
 * macroblocks of a pair share pair_, so the top one has to be read before the bottom one, and
 * StartSlice has to run before both. Since the field flag decides which macroblock of a
 * neighbouring pair counts, pointers are resolved again whenever the flag changes.
 */
#include "h264/pipeline/H264SyntaxReaderCabacMbaff.h"

#include <array>
#include <cassert>
#include <cstddef>

#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/MbTypes.h"
#include "h264/pipeline/NeighbourSetup.h"

namespace {

// The caches are eight cells wide with the luma block at column x, row y in cell 12 + 8y + x, so
// the cells left of column 0 are 11, 19, 27 and 35, and those above row 0 are 4 to 7.
constexpr std::array<int8_t, 4> kLeftLumaCells = {11, 19, 27, 35};
constexpr std::array<int8_t, 4> kAboveLumaCells = {4, 5, 6, 7};
// Left cells of Cb and Cr chroma rows 0 and 1, above cells of their columns 0 and 1.
constexpr std::array<int8_t, 2> kLeftCbCells = {8, 16}, kLeftCrCells = {32, 40};
constexpr std::array<int8_t, 2> kAboveCbCells = {1, 2}, kAboveCrCells = {25, 26};
// The above macroblock's bottom row in its mvd record: entries 4, 5, 6 and 3.
constexpr std::array<int8_t, 4> kAboveRecordEntries = {4, 5, 6, 3};

int Bit(uint32_t bits, int n) {
    return static_cast<int>((bits >> n) & 1);
}

// A negative address means no macroblock and gives null, which callers treat as an unavailable
// neighbour.
const MbInfo* InfoAt(const MbContext& context, int32_t mbAddr) {
    return mbAddr < 0 ? nullptr : &context.mbInfo[static_cast<std::size_t>(mbAddr)];
}

// Availability is tested first because the address of an unavailable pair may be negative and must
// not index mbInfo. An unavailable pair counts as a frame pair.
int FieldPair(const MbContext& context, int32_t topAddr, int32_t available) {
    return available && context.mbInfo[static_cast<std::size_t>(topAddr)].fieldFlag ? 1 : 0;
}

}  // namespace

// Resetting pair_ puts topAddr back to -1, so the first macroblock of the slice looks its
// neighbours up again; availability found in an earlier slice would not hold here.
void H264SyntaxReader_cabac_Mbaff::StartSlice(MbContext& context, BitReader& reader) {
    H264SyntaxReader_cabac::StartSlice(context, reader);
    pair_ = {};
}

// The lookup runs once per pair, keyed by the even address. With 10 macroblocks per row, address
// 25 gives topAddr 24 and pair 12, so the left pair starts at 2 * 11 = 22 and the one above at 2 *
// 2 = 4.
void H264SyntaxReader_cabac_Mbaff::FindPairNeighbours(MbContext& context, MbInfo& mb) {
    const int32_t topAddr = context.work.CurrMbAddr & ~1;
    if (pair_.topAddr != topAddr) {
        const int32_t columns = context.slice->geometry.PicWidthInMbs;
        const int32_t pair = topAddr / 2;
        SliceNumberMap& map = context.sliceNumbers;
        const int64_t cell = map.CellOf(pair);
        map.Mark(cell);
        // Building a fresh state also clears bottomAhead and the flags stored with it; otherwise a
        // look-ahead from the previous pair would be taken for this one. The addresses are
        // computed even where no such pair exists, so they count only together with availableA and
        // availableB.
        pair_ = {.topAddr = topAddr, .mbAddrA = 2 * (pair - 1), .mbAddrB = 2 * (pair - columns)};
        pair_.availableA = map.InCurrentSlice(cell + map.LeftOffset());
        pair_.availableB = map.InCurrentSlice(cell + map.AboveOffset());
        pair_.fieldA = FieldPair(context, pair_.mbAddrA, pair_.availableA);
        pair_.fieldB = FieldPair(context, pair_.mbAddrB, pair_.availableB);
    }
    mb.mbAddrA = pair_.mbAddrA;
    mb.mbAddrB = pair_.mbAddrB;
    mb.availableA = pair_.availableA;
    mb.availableB = pair_.availableB;
}

// Depends on mb.fieldFlag and must run again after each change to it. A left pair of the same kind
// supplies the macroblock in the same position, one of the other kind its top macroblock: for
// address 25 beside pair 22 that is 23 or 22.
void H264SyntaxReader_cabac_Mbaff::SetNeighbourPointers(MbContext& context, MbInfo& mb) {
    const int32_t addr = context.work.CurrMbAddr;
    const bool top = addr % 2 == 0;
    mb.neighbourA = nullptr;
    if (mb.availableA) {
        const bool sameKind = FieldPair(context, mb.mbAddrA, 1) == mb.fieldFlag;
        mb.neighbourA = InfoAt(context, sameKind ? addr - 2 : mb.mbAddrA);
    }
    if (!top && !mb.fieldFlag) {
        mb.neighbourB = InfoAt(context, addr - 1);  // the top macroblock of its own frame pair
    } else if (!mb.availableB) {
        mb.neighbourB = nullptr;
    } else {
        // A top field macroblock below a field pair continues the top field, so it takes that
        // pair's top macroblock. The remaining cases that get here take the bottom one, which
        // holds the last rows of a frame pair or the bottom field.
        const bool sameParityTop = top && mb.fieldFlag && FieldPair(context, mb.mbAddrB, 1);
        mb.neighbourB = InfoAt(context, sameParityTop ? mb.mbAddrB : mb.mbAddrB + 1);
    }
}

int H264SyntaxReader_cabac_Mbaff::DecodeBottomAhead(const MbContext& context, const MbInfo& mb, int inferred,
                                                    BitReader& reader) {
    const int32_t sliceType = context.slice->header.slice_type;
    // The bottom macroblock's neighbours A and B with the inferred flag (its B is the skipped top one in a
    // frame pair).
    const MbInfo* bottomA =
        mb.availableA ? InfoAt(context, pair_.fieldA == inferred ? mb.mbAddrA + 1 : mb.mbAddrA) : nullptr;
    // A missing neighbour contributes 0, the same as a skipped one. In a frame pair B is the top
    // macroblock just found skipped, so skipB is 0 without a lookup.
    const int skipA = bottomA ? bottomA->notSkipped : 0;
    const int skipB = inferred && mb.availableB ? InfoAt(context, mb.mbAddrB + 1)->notSkipped : 0;
    pair_.bottomAhead = true;
    pair_.bottomSkipped = parser_.DecodeMbSkipFlag(skipA, skipB, reader, sliceType);
    // The field flag is in the stream only if the bottom macroblock is coded. With both skipped
    // nothing is read and the pair keeps the inferred flag.
    pair_.bottomFieldFlag = pair_.bottomSkipped
                                ? inferred
                                : parser_.DecodeMbFieldDecodingFlag(pair_.fieldA, pair_.fieldB, reader);
    return pair_.bottomFieldFlag;
}

// Follows the stream order of skip flag, field flag and mb_type. The skip flag's contexts need
// neighbours before the field flag is known, so they are first resolved with an inferred flag and
// then again with the decoded one.
int H264SyntaxReader_cabac_Mbaff::ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) {
    const int32_t sliceType = context.slice->header.slice_type;
    const int32_t addr = context.work.CurrMbAddr;
    const bool top = addr % 2 == 0;
    const MbInfo& topMb = context.mbInfo[static_cast<std::size_t>(addr - (top ? 0 : 1))];
    mb.fieldFlag = top ? 0 : topMb.fieldFlag;
    const bool topSkipped = !top && sliceType != kSliceI &&
                            (sliceType == kSliceP ? topMb.kind == kMbSkipOrDirect : !topMb.notSkipped);
    FindPairNeighbours(context, mb);
    // The pointers chosen with the inferred flag may name the wrong macroblock of a pair once the
    // real flag is known, so they are resolved again before mb_type uses them.
    const auto decodeFieldFlag = [&] {
        mb.fieldFlag = parser_.DecodeMbFieldDecodingFlag(pair_.fieldA, pair_.fieldB, reader);
        SetNeighbourPointers(context, mb);
    };
    if (sliceType == kSliceI) {
        mb.notSkipped = 1;
        if (top)
            decodeFieldFlag();
        else
            SetNeighbourPointers(context, mb);
        DecodeMbTypeAfterSkip(context, mb, reader);
        return 0;
    }
    // 7.4.4: until the pair's flag is decoded it is inferred from the left pair, else the pair above.
    const int inferred = mb.availableA ? pair_.fieldA : pair_.fieldB;
    if (top || topSkipped) mb.fieldFlag = inferred;
    // The look-ahead has already consumed the bottom macroblock's flags from the stream, so they
    // are taken from pair_; decoding them again would put the arithmetic decoder out of step.
    const bool flagsAhead = !top && pair_.bottomAhead;
    assert(!flagsAhead || topSkipped);
    if (flagsAhead && !pair_.bottomSkipped) mb.fieldFlag = pair_.bottomFieldFlag;
    SetNeighbourPointers(context, mb);
    const int skipped = flagsAhead ? pair_.bottomSkipped : DecodeSkipFlag(context, mb, reader);
    mb.kind = mb.notSkipped = 1 - skipped;
    if (sliceType == kSliceB) mb.cbp = 1 - skipped;
    if (skipped) {
        // The context of the next mb_qp_delta depends on whether the previous macroblock in
        // decoding order had a nonzero delta, and a skipped one counts as zero.
        parser_.SetLastQpDelta(0);
        // The bottom macroblock's skip flag and, if coded, its field flag come next in the stream.
        if (top) mb.fieldFlag = DecodeBottomAhead(context, mb, inferred, reader);
        return 1;
    }
    if (top || (topSkipped && !flagsAhead)) decodeFieldFlag();
    DecodeMbTypeAfterSkip(context, mb, reader);
    return 0;
}

// The helpers read neighbourA and neighbourB, left by ReadMbType, and context.leftBlocks and
// aboveBlock, which must describe this macroblock by the time they run.
void H264SyntaxReader_cabac_Mbaff::SetupNeighbours(MbContext& context, int32_t kind) {
    SetupNeighbourCachesMbaff(context, kind);
    const int32_t addr = context.work.CurrMbAddr;
    const MbInfo& mb = context.mbInfo[static_cast<std::size_t>(addr)];
    // Only ReadMvds writes a record: skipped, direct and intra macroblocks show their neighbours mvd 0.
    RecordOf(0, addr) = {};
    // Records are indexed by masked address, so a slot can still hold the mvds of an earlier
    // macroblock until it is cleared.
    RecordOf(1, addr) = {};
    if (mb.notSkipped) SetupPairCodedBlockCaches(context, mb);
    if (kind >= kMb16x16 && kind <= kMb8x8) SetupPairMotionEntropyCaches(context, mb);
}

// An unavailable neighbour counts as coded for an intra macroblock and as not coded for an inter
// one. In nonzeroBits, luma takes bits 0 to 15 in raster order, Cb 16 to 19 and Cr 20 to 23, so
// the bottom rows start at 12, 18 and 22.
void H264SyntaxReader_cabac_Mbaff::SetupPairCodedBlockCaches(const MbContext& context, const MbInfo& mb) {
    const auto missing = static_cast<uint8_t>(IsIntraKind(mb.kind));
    auto& flags = caches_.codedBlockFlags;
    const MbInfo* above = mb.neighbourB;
    for (int i = 0; i < 4; ++i)
        flags[static_cast<std::size_t>(kAboveLumaCells[static_cast<std::size_t>(i)])] =
            above ? static_cast<uint8_t>(Bit(above->nonzeroBits, 12 + i)) : missing;
    for (int i = 0; i < 2; ++i) {
        flags[static_cast<std::size_t>(kAboveCbCells[static_cast<std::size_t>(i)])] =
            above ? static_cast<uint8_t>(Bit(above->nonzeroBits, 18 + i)) : missing;
        flags[static_cast<std::size_t>(kAboveCrCells[static_cast<std::size_t>(i)])] =
            above ? static_cast<uint8_t>(Bit(above->nonzeroBits, 22 + i)) : missing;
    }
    // The low four bits are inverted so that a set bit means an uncoded 8x8 block, while the
    // chroma and DC bits above them stay as they are: cbp 0x1B becomes 0x14.
    caches_.aboveWord = above ? above->cbp ^ 0xF : missing ? kCodedWordMissingForIntra : 0;
    // The left column: each row from the macroblock and row that feed it; chroma rows 0 and 1 beside luma
    // rows 0 and 2, in the upper or lower chroma row of their macroblock.
    const auto left = [&](std::size_t r) { return InfoAt(context, context.leftBlocks[r].mbAddr); };
    // Rows are looked up one by one because a field macroblock beside a frame pair takes its upper
    // two from the top macroblock and its lower two from the bottom one.
    for (std::size_t r = 0; r < 4; ++r) {
        const MbInfo* n = left(r);
        flags[static_cast<std::size_t>(kLeftLumaCells[r])] =
            n ? static_cast<uint8_t>(Bit(n->nonzeroBits, 4 * context.leftBlocks[r].row + 3)) : missing;
    }
    for (std::size_t k = 0; k < 2; ++k) {
        const MbInfo* n = left(2 * k);
        const int chromaRow = context.leftBlocks[2 * k].row >= 2 ? 1 : 0;
        flags[static_cast<std::size_t>(kLeftCbCells[k])] =
            n ? static_cast<uint8_t>(Bit(n->nonzeroBits, 17 + 2 * chromaRow)) : missing;
        flags[static_cast<std::size_t>(kLeftCrCells[k])] =
            n ? static_cast<uint8_t>(Bit(n->nonzeroBits, 21 + 2 * chromaRow)) : missing;
    }
    // The left coded word: chroma and DC bits of the macroblock beside row 0; bits 1 and 3 the inverted cbp
    // bit of the right 8x8 block beside rows 0 and 2.
    const MbInfo* upper = left(0);
    // All four rows come from the same left pair, so testing row 0 is enough, and notCoded may
    // dereference the entry for row 2 without a test of its own.
    if (!upper) {
        caches_.leftWord = missing ? kCodedWordMissingForIntra : 0;
        return;
    }
    const auto notCoded = [&](std::size_t r) {
        return Bit(static_cast<uint32_t>(~left(r)->cbp), 2 * (context.leftBlocks[r].row / 2) + 1);
    };
    // When rows 0 and 2 lie beside rows 0 and 1 of one macroblock, both read its cbp bit 1: cbp
    // 0x1D has that bit clear, so the word is 0x10 | 2 | 8 = 0x1A.
    caches_.leftWord = (upper->cbp & ~0xF) | notCoded(0) << 1 | notCoded(2) << 3;
}

void H264SyntaxReader_cabac_Mbaff::SetupPairMotionEntropyCaches(const MbContext& context, const MbInfo& mb) {
    const bool field = mb.fieldFlag != 0;
    // 9.3.3.1.1.7: a vertical mvd seen across frame and field macroblocks is scaled like a vector.
    const auto scaled = [field](const MvdCell& mvd, const MbInfo& n) {
        // Division truncates toward zero, so 7 and -7 become 3 and -3 and keep equal magnitudes; a
        // right shift would give -4 for the second. The horizontal component is never scaled.
        if ((n.fieldFlag != 0) == field) return mvd;
        return MvdCell{mvd[0], static_cast<int16_t>(field ? mvd[1] / 2 : mvd[1] * 2)};
    };
    const int32_t aboveAddr = context.aboveBlock.mbAddr;
    for (int list = 0; list < 2; ++list) {
        auto& mvd = caches_.mvd[static_cast<std::size_t>(list)];
        // Zero is the value for a missing neighbour, so cells not filled below need no further
        // handling.
        mvd.fill(Mvd{});
        // The above macroblock's record and kind once for its four cells.
        if (aboveAddr >= 0) {
            const MvdRecord& record = RecordOf(list, aboveAddr);
            const MbInfo& above = context.mbInfo[static_cast<std::size_t>(aboveAddr)];
            for (std::size_t i = 0; i < 4; ++i)
                mvd[static_cast<std::size_t>(kAboveLumaCells[i])] =
                    scaled(record[static_cast<std::size_t>(kAboveRecordEntries[i])], above);
        }
        // Entries 0 to 3 of a record are the right column from top to bottom, so left.row indexes
        // it directly; entry 3 is also the bottom-right corner used for the above row.
        for (std::size_t i = 0; i < 4; ++i) {
            const NeighbourBlock& left = context.leftBlocks[i];
            if (left.mbAddr >= 0)
                mvd[static_cast<std::size_t>(kLeftLumaCells[i])] =
                    scaled(RecordOf(list, left.mbAddr)[static_cast<std::size_t>(left.row)],
                           context.mbInfo[static_cast<std::size_t>(left.mbAddr)]);
        }
    }
    auto& direct = caches_.direct;
    direct.fill(0);
    if (context.slice->header.slice_type != kSliceB) return;
    // Reads subKind without checking the macroblock's kind, so the array must be valid for unsplit
    // neighbours too. Neighbours above are asked for their lower quadrants 2 and 3, those to the
    // left for their right quadrants 1 and 3.
    const auto isDirect = [&](int32_t mbAddr, int quadrant) {
        return static_cast<uint8_t>(
            mbAddr >= 0 &&
            context.mbInfo[static_cast<std::size_t>(mbAddr)].subKind[static_cast<std::size_t>(quadrant)] ==
                kSubDirect);
    };
    for (std::size_t i = 0; i < 4; ++i) {
        direct[static_cast<std::size_t>(kAboveLumaCells[i])] =
            isDirect(aboveAddr, 2 + static_cast<int>(i) / 2);
        const NeighbourBlock& left = context.leftBlocks[i];
        direct[static_cast<std::size_t>(kLeftLumaCells[i])] = isDirect(left.mbAddr, left.row < 2 ? 1 : 3);
    }
    if (mb.kind != kMb8x8) return;
    // Marks the four 4x4 cells of each quadrant, for example 14, 15, 22 and 23 for quadrant 1.
    // This needs the sub-macroblock types to be read already; ReadRefIdx later clears the cells
    // that following partitions look at.
    for (int q = 0; q < 4; ++q) {
        const uint8_t flag = mb.subKind[static_cast<std::size_t>(q)] == kSubDirect;
        const auto cell = static_cast<std::size_t>(BlockCachePos[static_cast<std::size_t>(4 * q)]);
        direct[cell] = direct[cell + 1] = direct[cell + 8] = direct[cell + 9] = flag;
    }
}
