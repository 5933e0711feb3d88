/*
 * Turns raw macroblock type codes into the kind, shape and direction fields of the macroblock
 * record. InterpretMbType picks the routine for the slice type; each checks the range first, then
 * hands codes from its first intra code upward to one shared intra routine and treats the rest as
 * inter. The raw code and the result share the kind field, so a record may be interpreted only
 * once. For 8x8 macroblocks, InterpretSubMbType supplies the shape and direction of each block
 * separately.
 */
#include "h264/pipeline/MbTypes.h"

#include <array>

#include "h264/front/syntax/SliceHeader.h"
#include "h264/pipeline/MbInfo.h"

namespace {

// Table 7-11: coded_block_pattern of the six groups of four I_16x16 types (chroma 0, 1, 2 with luma 0, then
// with luma 15).
constexpr std::array<int32_t, 6> kIntra16x16Cbp = {0, 16, 32, 15, 31, 47};

struct PartitionDirections {
    uint8_t first, second;
};
// Table 7-14: the directions of the two partitions of B types 4..21, one row per pair of codes (16x8, 8x16).
constexpr std::array<PartitionDirections, 9> kBPartitionDirections = {{
    {kPredL0, kPredL0},
    {kPredL1, kPredL1},
    {kPredL0, kPredL1},
    {kPredL1, kPredL0},
    {kPredL0, kPredBi},
    {kPredL1, kPredBi},
    {kPredBi, kPredL0},
    {kPredBi, kPredL1},
    {kPredBi, kPredBi},
}};

struct SubMbShape {
    uint8_t subKind, predFlags;
};
// Table 7-17.
constexpr std::array<SubMbShape, kMaxSubMbTypeP + 1> kPSubMbTypes = {{
    {kSub8x8, kPredL0},
    {kSub8x4, kPredL0},
    {kSub4x8, kPredL0},
    {kSub4x4, kPredL0},
}};
// Table 7-18.
constexpr std::array<SubMbShape, kMaxSubMbTypeB + 1> kBSubMbTypes = {{
    {kSubDirect, kPredBi},
    {kSub8x8, kPredL0},
    {kSub8x8, kPredL1},
    {kSub8x8, kPredBi},
    {kSub8x4, kPredL0},
    {kSub4x8, kPredL0},
    {kSub8x4, kPredL1},
    {kSub4x8, kPredL1},
    {kSub8x4, kPredBi},
    {kSub4x8, kPredBi},
    {kSub4x4, kPredL0},
    {kSub4x4, kPredL1},
    {kSub4x4, kPredBi},
}};

void SetAll(std::array<uint8_t, 4>& bytes, uint8_t value) {
    bytes.fill(value);
}

// The intra codes of every slice type: I_NxN at firstIntra, then the 24 I_16x16 types, then I_PCM.
void InterpretIntra(MbInfo& mb, int32_t firstIntra) {
    // Subtracting the slice type's first intra code brings all three numberings to 0..25, so the
    // largest P code gives 31 - 6 = 25 and the largest B code 48 - 23 = 25, both I_PCM. predFlags
    // is not written here.
    const int32_t code = mb.kind - firstIntra;
    SetAll(mb.subKind, kSubIntra);
    if (code == 0) {
        // cbp keeps its value, since this type does not imply one, and kMbIntra8x8 is not produced
        // here.
        mb.kind = kMbIntra4x4;
    } else if (code == kMaxRawMbTypeI) {
        mb.kind = kMbIPCM;
        mb.cbp = -1;
        mb.intra16x16PredMode = 0;
    } else {
        mb.kind = kMbIntra16x16;
        // Codes 1..24 form six groups of four: code 7 gives group 6 / 4 = 1, so cbp 16, and
        // prediction mode 6 % 4 = 2.
        mb.cbp = kIntra16x16Cbp[(code - 1) / 4];
        mb.intra16x16PredMode = (code - 1) % 4;
    }
}

// The kind doubles as the shape of all four 8x8 blocks, which works because the kinds passed here
// are 0..3.
void SetUnsplit(MbInfo& mb, int32_t kind, uint8_t predFlags) {
    mb.kind = kind;
    SetAll(mb.subKind, static_cast<uint8_t>(kind));
    SetAll(mb.predFlags, predFlags);
}

}  // namespace

int InterpretMbTypeI(MbInfo& mb) {
    if (mb.kind < 0 || mb.kind > kMaxRawMbTypeI) return -1;
    InterpretIntra(mb, 0);
    return 0;
}

int InterpretMbTypeP(MbInfo& mb, int32_t& p8x8ref0) {
    constexpr int32_t kP8x8 = 4, kP8x8ref0 = 5, kFirstIntra = 6;
    const int32_t code = mb.kind;
    if (code < 0 || code > kMaxRawMbTypeP) return -1;
    if (code >= kFirstIntra) {
        InterpretIntra(mb, kFirstIntra);
    } else if (code >= kP8x8) {
        // subKind and predFlags stay as they were, because each 8x8 block has its own
        // sub-macroblock type.
        mb.kind = kMb8x8;
        p8x8ref0 = code == kP8x8ref0 ? 1 : 0;
    } else {
        // Raw codes 0..3 already equal the kinds from kMbSkipOrDirect to kMb8x16, so no table is
        // needed.
        SetUnsplit(mb, code, kPredL0);
    }
    return 0;
}

int InterpretMbTypeB(MbInfo& mb) {
    constexpr int32_t kFirstPartitioned = 4, kB8x8 = 22, kFirstIntra = 23;
    const int32_t code = mb.kind;
    if (code < 0 || code > kMaxRawMbTypeB) return -1;
    if (code >= kFirstIntra) {
        InterpretIntra(mb, kFirstIntra);
    } else if (code == kB8x8) {
        mb.kind = kMb8x8;
    } else if (code >= kFirstPartitioned) {
        // Even and odd codes of a pair share one row: code 9 gives row 5 / 2 = 2, list 0 then list
        // 1, and being odd is 8x16, so predFlags becomes {1, 2, 1, 2}.
        const PartitionDirections d = kBPartitionDirections[(code - kFirstPartitioned) / 2];
        const bool is16x8 = code % 2 == 0;
        mb.kind = is16x8 ? kMb16x8 : kMb8x16;
        SetAll(mb.subKind, static_cast<uint8_t>(mb.kind));
        // 16x8: the upper partition covers 8x8 blocks 0 and 1; 8x16: the left one covers 0 and 2.
        mb.predFlags = is16x8 ? std::array<uint8_t, 4>{d.first, d.first, d.second, d.second}
                              : std::array<uint8_t, 4>{d.first, d.second, d.first, d.second};
    } else if (code == 0) {
        SetUnsplit(mb, kMbSkipOrDirect, kPredBi);
    } else {
        SetUnsplit(mb, kMb16x16, static_cast<uint8_t>(code));  // 1 L0, 2 L1, 3 Bi
    }
    return 0;
}

int InterpretMbType(int32_t slice_type, MbInfo& mb, int32_t& p8x8ref0) {
    switch (slice_type) {
        case kSliceP:
            return InterpretMbTypeP(mb, p8x8ref0);
        case kSliceB:
            return InterpretMbTypeB(mb);
        default:
            return InterpretMbTypeI(mb);
    }
}

int InterpretSubMbType(int32_t slice_type, uint32_t sub_mb_type, uint8_t& subKind, uint8_t& predFlags) {
    SubMbShape shape;
    if (slice_type == kSliceB) {
        if (sub_mb_type > kMaxSubMbTypeB) return -1;
        shape = kBSubMbTypes[sub_mb_type];
    } else {
        // The modulo keeps the index inside the four-entry table, so this branch cannot fail: 5
        // reads entry 1, the 8x4 shape.
        shape = kPSubMbTypes[sub_mb_type % 4];
    }
    subKind = shape.subKind;
    predFlags = shape.predFlags;
    return 0;
}
