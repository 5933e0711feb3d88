/*
 * Turns a described macroblock into the fixed-size byte records that RecordReconstruction.cpp
 * reads back. The partition rectangles from MotionRecordRects drive both the byte counts and the
 * motion writer, so the sizes a caller reserves match what is appended. Both writers build the
 * records in zeroed local buffers, do their checks first and append last, so a failure leaves the
 * streams as they were. Bytes that no helper sets therefore stay 0, and the reader relies on that
 * for default fields.
 */
#include "h264/hw/mb/MbRecords.h"
#include <optional>

#include <cstddef>

#include "h264/hw/mb/LittleEndian.h"
#include "h264/pipeline/BlockPosition.h"

namespace h264_hw {
namespace {

// Block 0 sits in the top bit: blkIdx 0 tests 0x8000 and blkIdx 15 tests 0x0001. BlockAvailability
// on the reading side builds its masks in the same order.
bool Bit(uint16_t word, int blkIdx) {
    return (word >> (15 - blkIdx)) & 1;
}

// The DC codes of 4x4 and 8x8 blocks by the availability of their left and top samples.
uint8_t BlockDcCode(bool left, bool top) {
    if (left && top) return 3;
    if (left) return 11;
    return top ? 12 : 10;
}

// The result is the low nibble of byte 1 of an intra record. Kinds 1 and 2 cover the macroblock
// with one record, kind 3 takes four and kind 4 sixteen. It does not check for intra, so callers
// must have done so.
uint8_t IntraKind(const HwMacroblock& mb) {
    if (mb.flags & kFlagIpcm) return 1;
    if (mb.flags & kFlagIntra16x16) return 2;
    return (mb.flags & kFlagTransform8x8) ? 3 : 4;
}

// Bytes 4 to 7 hold the position in all four record types, so a reader can locate a macroblock
// before it looks at the record's kind.
void PutPlace(std::span<uint8_t> record, const RecordPlace& place) {
    PutLe16(record, 4, place.x);
    PutLe16(record, 6, place.y);
}

// There is no bounds check: the largest split, four quadrants of four 4x4 blocks, fills the 16
// entries exactly.
void AddRect(RecordRects& rects, int x, int y, int width, int height) {
    rects.rect[static_cast<std::size_t>(rects.count++)] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                                           static_cast<uint8_t>(width),
                                                           static_cast<uint8_t>(height)};
}

// One entry (A or B) of a motion record: the list it reads and what the list gives for the record.
struct Entry {
    int list = 0;
    int refIdx = 0;
    uint8_t identifier = 0;
    int32_t mv = 0;
};

struct RecordMotion {
    std::array<Entry, 2> entry = {};
    bool bi = false;
};

// A partition larger than a quadrant is represented by the quadrant of its top-left corner: the
// lower 16x8 half at (0, 8) gives 2, the right 8x16 half at (8, 0) gives 1.
int QuadrantOf(const RecordRect& r) {
    return 2 * (r.y / 8) + r.x / 8;
}

// The entries of one record, or false when a reference index selects no entry of its list.
bool ResolveMotion(const HwMacroblock& mb, const MacroblockMotion& motion,
                   const std::array<HwReferenceList, 2>& lists, const RecordRect& r, RecordMotion& out) {
    const int q = QuadrantOf(r);
    const bool l0 = mb.flags & ListBit(0, q), l1 = mb.flags & ListBit(1, q);
    // A rectangle that uses neither list cannot be written as a motion record, so it fails like a
    // bad reference index.
    if (!l0 && !l1) return false;
    out.bi = l0 && l1;
    // The vector is that of the rectangle's top-left 4x4 block in raster order: (8, 4) gives 4 * 1
    // + 2 = 6. The rectangles must therefore be fine enough that one vector holds for the whole of
    // each.
    const std::size_t block4 = static_cast<std::size_t>(4 * (r.y / 4) + r.x / 4);
    for (int e = 0; e < (out.bi ? 2 : 1); ++e) {
        Entry& entry = out.entry[static_cast<std::size_t>(e)];
        // Entry 0 takes list 0 when that list is used and list 1 otherwise, so a one-list record
        // always fills entry A. Entry 1 exists only with two lists and is then list 1.
        entry.list = (e == 1 || !l0) ? 1 : 0;
        const auto l = static_cast<std::size_t>(entry.list);
        entry.refIdx = motion.refIdx[l][static_cast<std::size_t>(q)];
        const std::optional<uint8_t> identifier = lists[l].Identifier(entry.refIdx);
        if (!identifier) return false;
        entry.identifier = *identifier;
        entry.mv = motion.mv[l][block4];
    }
    return true;
}

void PutEntryReference(std::span<uint8_t> record, std::size_t at, const Entry& entry) {
    // The identifier is split into a surface byte and a bottom-field byte: 14 (surface 3, parity
    // 2) gives 3 and 1, while 13 (top field) and 12 (frame) both give 3 and 0.
    record[at] = static_cast<uint8_t>(entry.identifier / 4);
    record[at + 1] = static_cast<uint8_t>((entry.identifier >> 1) & 1);
}

void PutMv(std::span<uint8_t> record, std::size_t at, int32_t mv) {
    // The low half of the packed vector goes first. The cast to unsigned makes the shift for the
    // high half bring in zeros instead of copies of the sign bit.
    PutLe16(record, at, static_cast<uint32_t>(mv) & 0xFFFF);
    PutLe16(record, at + 2, static_cast<uint32_t>(mv) >> 16);
}

// Weight tables have kMaxHwRefIdx rows; identifiers were found for the index, so it lies below them.
std::size_t WeightIndex(const Entry& entry, const RecordPlace& place) {
    // In an MBAFF field macroblock two field indices share the weights of one frame entry, so
    // refIdx 4 and 5 both use row 2.
    return static_cast<std::size_t>(place.mbaffField ? entry.refIdx >> 1 : entry.refIdx);
}

// The implicit weights of a bi-predicted record; none for one list or without implicit weighting. Indices
// beyond the tables (only damaged motion reaches them) predict as weights 32 and 32 do.
std::optional<SliceWeights::Pair> ImplicitPairOf(const RecordMotion& m, const ImplicitPairs* pairs) {
    if (!pairs || !m.bi) return std::nullopt;
    const int32_t i = m.entry[0].refIdx, j = m.entry[1].refIdx;
    if (i < 0 || j < 0 || i >= kMaxWeightRefs || j >= kMaxWeightRefs) return SliceWeights::Pair{32, 32};
    // The row is entry 0's index and the column entry 1's. That fits the table because
    // ResolveMotion puts list 0 in entry 0 whenever both lists are used.
    return (*pairs)[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
}

int32_t PairWeight(const SliceWeights::Pair& pair, std::size_t entry) {
    return entry == 0 ? pair.w0 : pair.w1;
}

void WriteLumaRecord(std::span<uint8_t> rec, const HwMacroblock& mb, const RecordRect& r,
                     const RecordMotion& m, const HwSliceParams& w,
                     const std::optional<SliceWeights::Pair>& implicit, const RecordPlace& place,
                     int following) {
    rec[0] = static_cast<uint8_t>(kRecordMotion | (m.bi ? kRecordBi : 0) | place.flagBits);
    // Low nibble: one residual bit per 8x8 quadrant. High nibble: the records still to come for
    // this macroblock, at most 15, so it fits; the reader takes the record count from the first
    // record.
    rec[1] = static_cast<uint8_t>((mb.codedPattern & 0xF) | (following << 4));
    rec[2] = PositionByte(r.x, r.y);
    rec[3] = SizeByte(r.width, r.height);
    PutPlace(rec, place);
    for (std::size_t e = 0; e < (m.bi ? 2u : 1u); ++e) {
        const Entry& entry = m.entry[e];
        // Entry A occupies bytes 12 to 18 and entry B bytes 20 to 27, with the shared denominator
        // at byte 19 between them.
        const std::size_t base = e == 0 ? 12 : 20;  // vector, weight, offset, (denominator)
        PutEntryReference(rec, 8 + 2 * e, entry);
        PutMv(rec, base, entry.mv);
        if (implicit) PutLe16(rec, base + 4, static_cast<uint16_t>(PairWeight(*implicit, e)));
        if (!w.explicitWeights) continue;
        const auto l = static_cast<std::size_t>(entry.list);
        const std::size_t i = WeightIndex(entry, place);
        PutLe16(rec, base + 4, static_cast<uint16_t>(w.lumaWeight[l][i]));
        // Entry A has one byte for its offset, because byte 19 next to it is the denominator;
        // entry B has a full 16-bit word.
        if (e == 0)
            rec[18] = static_cast<uint8_t>(w.lumaOffset[l][i]);
        else
            PutLe16(rec, 26, static_cast<uint16_t>(w.lumaOffset[l][i]));
    }
    // 0xFF marks a record without weighting. WeightsOfRecord tests for this value and then ignores
    // the weight fields, which were left at 0.
    rec[19] = w.explicitWeights ? w.luma_log2_weight_denom
              : implicit        ? uint8_t{kImplicitLogWD}
                                : uint8_t{0xFF};
}

void WriteChromaRecord(std::span<uint8_t> rec, const HwMacroblock& mb, const RecordRect& r,
                       const RecordMotion& m, const HwSliceParams& w,
                       const std::optional<SliceWeights::Pair>& implicit, const RecordPlace& place,
                       int following) {
    rec[0] = static_cast<uint8_t>(kRecordMotion | kRecordChroma | (m.bi ? kRecordBi : 0) | place.flagBits);
    // Bits 0 and 1 are set together when either chroma bit of the pattern is set. MacroblockExtent
    // then expects residual for both Cb and Cr.
    rec[1] = static_cast<uint8_t>(((mb.codedPattern & 0x30) ? 3 : 0) | (following << 4));
    // Size comes before position here, the reverse of the luma record; PredictRecord swaps the two
    // bytes back by plane.
    rec[2] = SizeByte(r.width, r.height);
    rec[3] = PositionByte(r.x, r.y);
    PutPlace(rec, place);
    for (std::size_t e = 0; e < (m.bi ? 2u : 1u); ++e) {
        const Entry& entry = m.entry[e];
        // A chroma entry is longer than a luma one: vector, Cb and Cr weights, then the two
        // offsets. Entry A keeps its offsets in bytes 20 and 21 and the denominator follows at 22,
        // which moves entry B to byte 24.
        const std::size_t base = e == 0 ? 12 : 24;
        PutEntryReference(rec, 8 + 2 * e, entry);
        PutMv(rec, base, entry.mv);
        const auto l = static_cast<std::size_t>(entry.list);
        const std::size_t i = WeightIndex(entry, place);
        // The tables are read before it is known whether they apply, so the index has to lie
        // within them in slices without explicit weights too.
        const int16_t weights[2] = {w.cbWeight[l][i], w.crWeight[l][i]};
        const int8_t offsets[2] = {w.cbOffset[l][i], w.crOffset[l][i]};
        for (std::size_t c = 0; c < 2; ++c) {
            // Chroma records have no marker for "unweighted". Weight 1, offset 0 and the
            // denominator left at 0 give the plain prediction instead.
            const int32_t weight = w.explicitWeights ? weights[c] : implicit ? PairWeight(*implicit, e) : 1;
            const int16_t offset = w.explicitWeights ? offsets[c] : int16_t{0};
            PutLe16(rec, base + 4 + 2 * c, static_cast<uint16_t>(weight));
            if (e == 0)
                rec[20 + c] = static_cast<uint8_t>(offset);
            else
                PutLe16(rec, 32 + 2 * c, static_cast<uint16_t>(offset));
        }
    }
    if (w.explicitWeights) PutLe16(rec, 22, w.chroma_log2_weight_denom);
    if (implicit) PutLe16(rec, 22, kImplicitLogWD);
}

}  // namespace

RecordPlace PlaceOf(const HwMacroblock& mb, bool previousIntra, bool mbaff, const HwMacroblock* leftMb) {
    RecordPlace place;
    const bool field = mbaff && (mb.flags & kFlagField);
    place.mbaffField = field;
    place.x = static_cast<uint16_t>(16 * mb.mbX);
    // Both macroblocks of a field pair get the same y, counted in field rows: mbY 4 and 5 both
    // give 16 * 2 = 32, and the bottom bit tells them apart. A frame macroblock at mbY 5 gives 80.
    place.y = static_cast<uint16_t>(16 * (field ? mb.mbY / 2 : mb.mbY));
    place.flagBits = previousIntra ? kRecordPreviousIntra : 0;
    // Outside MBAFF the previous-intra bit is the only one that can be set, and leftMb is not
    // looked at.
    if (!mbaff) return place;
    if (field) place.flagBits |= kRecordMbaffField;
    if (mb.mbY & 1) place.flagBits |= kRecordMbaffBottom;
    // Bits 6 and 7 describe the left neighbour, intra and field coded; both stay clear when there
    // is none.
    if (leftMb && IsIntra(*leftMb)) place.flagBits |= 1u << 6;
    if (leftMb && (leftMb->flags & kFlagField)) place.flagBits |= 1u << 7;
    return place;
}

RecordRects MotionRecordRects(const HwMacroblock& mb) {
    RecordRects rects;
    if (mb.flags & kFlag16x8) {
        AddRect(rects, 0, 0, 16, 8);
        AddRect(rects, 0, 8, 16, 8);
    } else if (mb.flags & kFlag8x16) {
        AddRect(rects, 0, 0, 8, 16);
        AddRect(rects, 8, 0, 8, 16);
    } else if (mb.flags & kFlag8x8) {
        for (int q = 0; q < 4; ++q) {
            const uint8_t sub = SubMbByte(mb, q);
            // A sub-macroblock byte without any size bit is a direct quadrant, whose split depends
            // on whether a single vector covers it.
            const bool sizeGiven = sub & (kSubByte8x8 | kSubByte8x4 | kSubByte4x8 | kSubByte4x4);
            const bool perBlock = !sizeGiven && !(mb.flags & SingleVectorBit(q));
            // Width and height are chosen separately. Quadrant 3 with the 8x4 bit gets w = 8 and h
            // = 4, which yields rectangles at (8, 8) and (8, 12).
            const int w = (perBlock || (sub & (kSubByte4x8 | kSubByte4x4))) ? 4 : 8;
            const int h = (perBlock || (sub & (kSubByte8x4 | kSubByte4x4))) ? 4 : 8;
            const int qx = 8 * (q & 1), qy = 8 * (q >> 1);
            for (int y = 0; y < 8; y += h)
                for (int x = 0; x < 8; x += w)
                    AddRect(rects, qx + x, qy + y, w, h);
        }
    } else {
        AddRect(rects, 0, 0, 16, 16);
    }
    return rects;
}

uint8_t IntraLumaModeCode(const HwMacroblock& mb, int blkIdx) {
    if (mb.flags & kFlagIpcm) return 1;
    const bool mbLeft = Bit(mb.availLeft, 0), mbTop = Bit(mb.availTop, 0);
    if (mb.flags & kFlagIntra16x16) {
        const uint8_t mode = mb.intraModes[0];
        // Modes other than DC are sent as mode + 1. DC (mode 2) needs a code for each combination
        // of neighbours: 3 with both, 6 with left, 7 with top and 5 with neither. These differ
        // from the block codes in BlockDcCode.
        if (mode != 2) return static_cast<uint8_t>(mode + 1);
        if (mbLeft && mbTop) return 3;
        if (mbLeft) return 6;
        return mbTop ? 7 : 5;
    }
    // The mode array is indexed through RasterBit, while the availability masks take blkIdx
    // directly; mixing the two up would pick another block's mode.
    const uint8_t mode = mb.intraModes[static_cast<std::size_t>(RasterBit(blkIdx))];
    const bool left = Bit(mb.availLeft, blkIdx), top = Bit(mb.availTop, blkIdx);
    if (mb.flags & kFlagTransform8x8) {
        // The low code is at most 12, so bits 4 and 5 are free for the top-left and top-right
        // availability. Top-right is taken at blkIdx + 1, the upper right 4x4 block of the 8x8
        // block.
        const uint8_t low = mode == 2 ? BlockDcCode(left, top) : static_cast<uint8_t>(mode + 1);
        return static_cast<uint8_t>(low | (Bit(mb.availTopLeft, blkIdx) ? 0x10 : 0) |
                                    (Bit(mb.availTopRight, blkIdx + 1) ? 0x20 : 0));
    }
    const bool topRight = Bit(mb.availTopRight, blkIdx);
    // Modes 3 and 7 (diagonal down-left and vertical-left) read samples above and to the right.
    // Codes 13 and 14 tell the reader that these are missing and must be substituted.
    switch (mode) {
        case 2:
            return BlockDcCode(left, top);
        case 3:
            return topRight ? 4 : 13;
        case 7:
            return topRight ? 8 : 14;
        default:
            return static_cast<uint8_t>(mode + 1);
    }
}

uint8_t IntraChromaModeCode(const HwMacroblock& mb) {
    // Chroma DC is mode 0, so its four neighbour cases use codes 1, 8, 9 and 5, while modes 1 to 3
    // become 2 to 4.
    if (mb.chromaPredMode != 0) return static_cast<uint8_t>(mb.chromaPredMode + 1);
    const bool left = Bit(mb.availLeft, 0), top = Bit(mb.availTop, 0);
    if (left && top) return 1;
    if (left) return 8;
    return top ? 9 : 5;
}

std::size_t LumaRecordBytes(const HwMacroblock& mb) {
    // This has to equal what the writers append, since SendMacroblock reserves room by it. Sixteen
    // 4x4 partitions take 16 * 28 = 448 bytes of luma records; an I_8x8 macroblock takes 4 * 8 =
    // 32.
    if (!IsIntra(mb)) return kMotionLumaRecordSize * static_cast<std::size_t>(MotionRecordRects(mb).count);
    const uint8_t kind = IntraKind(mb);
    return kIntraRecordSize * (kind <= 2 ? 1u : (kind == 3 ? 4u : 16u));
}

std::size_t ChromaRecordBytes(const HwMacroblock& mb) {
    if (IsIntra(mb)) return kIntraRecordSize;
    return kMotionChromaRecordSize * static_cast<std::size_t>(MotionRecordRects(mb).count);
}

int WriteIntraRecords(const HwMacroblock& mb, const RecordPlace& place, HwHostStream& luma,
                      HwHostStream& chroma) {
    const uint8_t kind = IntraKind(mb);
    const std::size_t lumaBytes = LumaRecordBytes(mb);
    const int count = static_cast<int>(lumaBytes / kIntraRecordSize);
    // Both streams are checked before either is touched, so luma and chroma cannot get out of
    // step.
    if (luma.Room() < lumaBytes || chroma.Room() < kIntraRecordSize) return -1;
    std::array<uint8_t, 16 * kIntraRecordSize> lumaBuffer{};
    for (int i = 0; i < count; ++i) {
        // 8x8 block i starts at 4x4 block 4 * i: i = 2 gives blkIdx 8 at (0, 8), position byte
        // 0x80.
        const int blkIdx = kind == 3 ? 4 * i : i;
        const std::span<uint8_t> rec =
            std::span(lumaBuffer).subspan(kIntraRecordSize * static_cast<std::size_t>(i), kIntraRecordSize);
        rec[0] = place.flagBits;
        // The high nibble counts down: the first of sixteen I_4x4 records has 0xF4 here and the
        // last 0x04.
        rec[1] = static_cast<uint8_t>(kind | ((count - 1 - i) << 4));
        rec[2] = kind <= 2 ? 0 : PositionByte(4 * BlockX(blkIdx), 4 * BlockY(blkIdx));
        rec[3] = IntraLumaModeCode(mb, blkIdx);
        PutPlace(rec, place);
    }
    std::array<uint8_t, kIntraRecordSize> rec{};
    rec[0] = static_cast<uint8_t>(kRecordChroma | place.flagBits);
    rec[1] = kind;
    rec[3] = IntraChromaModeCode(mb);
    PutPlace(rec, place);
    luma.Append(lumaBuffer.data(), lumaBytes);
    chroma.Append(rec.data(), rec.size());
    return 0;
}

int WriteMotionRecords(const HwMacroblock& mb, const MacroblockMotion& motion,
                       const std::array<HwReferenceList, 2>& lists, const HwSliceParams& weights,
                       const RecordPlace& place, HwHostStream& luma, HwHostStream& chroma,
                       const ImplicitPairs* implicitPairs) {
    const RecordRects rects = MotionRecordRects(mb);
    std::array<RecordMotion, 16> resolved = {};
    // All partitions are resolved before anything is written, so a bad index in the last one still
    // leaves the streams untouched.
    for (int i = 0; i < rects.count; ++i)
        if (!ResolveMotion(mb, motion, lists, rects.rect[static_cast<std::size_t>(i)],
                           resolved[static_cast<std::size_t>(i)]))
            return -1;
    const auto n = static_cast<std::size_t>(rects.count);
    if (luma.Room() < kMotionLumaRecordSize * n || chroma.Room() < kMotionChromaRecordSize * n) return -1;
    std::array<uint8_t, 16 * kMotionLumaRecordSize> lumaBuffer{};
    std::array<uint8_t, 16 * kMotionChromaRecordSize> chromaBuffer{};
    for (std::size_t i = 0; i < n; ++i) {
        const int following = rects.count - 1 - static_cast<int>(i);
        // Implicit weights depend on the pair of references, so they are looked up per record and
        // shared by its luma and chroma versions.
        const std::optional<SliceWeights::Pair> implicit = ImplicitPairOf(resolved[i], implicitPairs);
        WriteLumaRecord(std::span(lumaBuffer).subspan(i * kMotionLumaRecordSize, kMotionLumaRecordSize), mb,
                        rects.rect[i], resolved[i], weights, implicit, place, following);
        WriteChromaRecord(
            std::span(chromaBuffer).subspan(i * kMotionChromaRecordSize, kMotionChromaRecordSize), mb,
            rects.rect[i], resolved[i], weights, implicit, place, following);
    }
    luma.Append(lumaBuffer.data(), kMotionLumaRecordSize * n);
    chroma.Append(chromaBuffer.data(), kMotionChromaRecordSize * n);
    return 0;
}

}  // namespace h264_hw
