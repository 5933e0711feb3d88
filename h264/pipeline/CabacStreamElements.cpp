// The syntax elements that lie at the start of a macroblock, decoded on the stream engine so that the bit
// position stays exact (Tables 9-36 to 9-39 of ISO/IEC 14496-10), and the window form of sub_mb_type.
#include <algorithm>
#include <array>

#include "h264/pipeline/CabacParser.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace s = cabac_slot;

namespace {

// The I mb_type bins after bin 0 and the terminating bin, by slot: luma cbp, chroma cbp not 0, chroma cbp 2,
// then the two prediction-mode bins.
constexpr std::array<int, 5> kIntraSuffixI = {s::kMbTypeIBin2, s::kMbTypeIBin2 + 1, s::kMbTypeIBin2 + 2,
                                              s::kMbTypeIBin2 + 3, s::kMbTypeIBin2 + 4};  // ctxIdx 6..10
constexpr std::array<int, 5> kIntraSuffixPB = {s::kMbTypePSuffix + 1, s::kMbTypePSuffix + 2,
                                               s::kMbTypePSuffix + 2, s::kMbTypePSuffix + 3,
                                               s::kMbTypePSuffix + 3};  // 18, 19, 19, 20, 20

}  // namespace

// The I mb_type after its bin 0 (which was 1): I_PCM on the terminating bin, else an I_16x16 type.
int CABAC_Parser::DecodeMbTypeIntraSuffix(int base, const std::array<int, 5>& slots, BitReader& reader) {
    if (DecodeTerminate(reader)) return base + 25;
    int v = base + 1 + 12 * DecodeStreamDecisionAt(slots[0], reader);
    if (DecodeStreamDecisionAt(slots[1], reader)) v += 4 + 4 * DecodeStreamDecisionAt(slots[2], reader);
    v += 2 * DecodeStreamDecisionAt(slots[3], reader);
    v += DecodeStreamDecisionAt(slots[4], reader);
    return v;
}

int CABAC_Parser::DecodeMbType(int condTermFlagA, int condTermFlagB, BitReader& reader, int sliceType) {
    if (sliceType == 2) {
        if (!DecodeStreamDecisionAt(s::kMbTypeI + condTermFlagA + condTermFlagB, reader)) return 0;
        return DecodeMbTypeIntraSuffix(0, kIntraSuffixI, reader);
    }
    if (sliceType == 0) {
        if (!DecodeStreamDecisionAt(s::kMbTypeP, reader)) {
            if (!DecodeStreamDecisionAt(s::kMbTypeP + 1, reader))
                return 1 + 3 * DecodeStreamDecisionAt(s::kMbTypeP + 2, reader);
            return 3 - DecodeStreamDecisionAt(s::kMbTypeP + 3, reader);
        }
        if (!DecodeStreamDecisionAt(s::kMbTypePSuffix, reader)) return 6;
        return DecodeMbTypeIntraSuffix(6, kIntraSuffixPB, reader);
    }
    if (!DecodeStreamDecisionAt(s::kMbTypeB + condTermFlagA + condTermFlagB, reader)) return 0;
    const int later = s::kMbTypeBLater;  // ctxIdx 30, 31, 32
    if (!DecodeStreamDecisionAt(later, reader)) return 1 + DecodeStreamDecisionAt(later + 2, reader);
    if (!DecodeStreamDecisionAt(later + 1, reader)) {
        int v = 3 + 4 * DecodeStreamDecisionAt(later + 2, reader);
        v += 2 * DecodeStreamDecisionAt(later + 2, reader);
        return v + DecodeStreamDecisionAt(later + 2, reader);
    }
    int v = 12 + 8 * DecodeStreamDecisionAt(later + 2, reader);
    v += 4 * DecodeStreamDecisionAt(later + 2, reader);
    v += 2 * DecodeStreamDecisionAt(later + 2, reader);
    if (v == 24) return 11;
    if (v == 26) return 22;
    if (v == 22) {
        // Intra prefix: suffix bin 0 shares ctxIdx 32; the later suffix bins use the P-slice contexts 18..20,
        // which start like the B slice's 33..35.
        if (!DecodeStreamDecisionAt(later + 2, reader)) return 23;
        return DecodeMbTypeIntraSuffix(23, kIntraSuffixPB, reader);
    }
    return v + DecodeStreamDecisionAt(later + 2, reader);
}

namespace {

// sub_mb_type from its bins (Tables 9-37 and 9-38); bin(slot) decodes one on the context of that slot.
template <typename Bin>
int SubMbTypeFromBins(int sliceType, Bin bin) {
    if (sliceType == 0) {
        if (bin(s::kSubMbTypeP)) return 0;  // ctxIdx 21
        if (!bin(s::kSubMbTypeP + 2)) return 1;
        return 3 - bin(s::kSubMbTypeP + 3);
    }
    const int b = s::kSubMbTypeB;  // ctxIdx 36..39
    if (!bin(b)) return 0;
    if (!bin(b + 1)) return 1 + bin(b + 3);
    if (bin(b + 2)) {
        if (bin(b + 3)) return 11 + bin(b + 3);
        const int high = bin(b + 3);
        return 7 + 2 * high + bin(b + 3);
    }
    const int high = bin(b + 3);
    return 3 + 2 * high + bin(b + 3);
}

}  // namespace

int CABAC_Parser::DecodeSubMbType(BitReader& reader, int sliceType) {
    return SubMbTypeFromBins(sliceType, [&](int slot) { return DecodeStreamDecisionAt(slot, reader); });
}

int CABAC_Parser::DecodeSubMbType(int sliceType) {
    return SubMbTypeFromBins(sliceType, [&](int slot) {
        Refill();
        return DecodeDecisionAt(slot);
    });
}

int CABAC_Parser::DecodeMbSkipFlag(int condTermFlagA, int condTermFlagB, BitReader& reader, int sliceType) {
    const int first = sliceType == 1 ? s::kSkipB : s::kSkipP;
    return DecodeStreamDecisionAt(first + condTermFlagA + condTermFlagB, reader);
}

int CABAC_Parser::DecodeMbFieldDecodingFlag(int condTermFlagA, int condTermFlagB, BitReader& reader) {
    return DecodeStreamDecisionAt(s::kMbFieldFlag + condTermFlagA + condTermFlagB, reader);
}

int CABAC_Parser::DecodeStreamUnary(int firstSlot, BitReader& reader) {
    if (!DecodeStreamDecisionAt(firstSlot, reader)) return 0;
    int count = 1;
    while (DecodeStreamDecisionAt(firstSlot + 1, reader)) {
        if (++count > kCabacUnaryLimit) {
            codeOverrun_ = true;
            break;
        }
    }
    return count;
}

namespace {

// clause 9.3.3.1.1.6: condTermFlagN is 1 for a neighbour with a reference index above 0 that, in B slices,
// was not predicted in direct mode.
int RefIdxContext(int blockIdx, const int8_t* refIdxCache, const uint8_t* directCache, int sliceType) {
    const int p = BlockCachePos[static_cast<size_t>(blockIdx)];
    const bool b = sliceType == 1;
    const int a = refIdxCache[p - 1] > 0 && !(b && directCache[p - 1]) ? 1 : 0;
    const int above = refIdxCache[p - 8] > 0 && !(b && directCache[p - 8]) ? 1 : 0;
    return a + 2 * above;
}

}  // namespace

int CABAC_Parser::DecodeStreamRefIdx(int blockIdx, const int8_t* refIdxCache, const uint8_t* directCache,
                                     BitReader& reader, int sliceType) {
    const int inc = RefIdxContext(blockIdx, refIdxCache, directCache, sliceType);
    if (!DecodeStreamDecisionAt(s::kRefIdx + inc, reader)) return 0;
    return 1 + DecodeStreamUnary(s::kRefIdx + 4, reader);
}

int CABAC_Parser::DecodeRefIdx(int blockIdx, const int8_t* refIdxCache, const uint8_t* directCache,
                               int sliceType) {
    const int inc = RefIdxContext(blockIdx, refIdxCache, directCache, sliceType);
    Refill();
    if (!DecodeDecisionAt(s::kRefIdx + inc)) return 0;
    return 1 + DecodeUnary(s::kRefIdx + 4);
}

int CABAC_Parser::PeekMbFieldDecodingFlag(int sliceType, int inferredFlag, int skipCondTermA,
                                          int skipCondTermB, int fieldCondTermA, int fieldCondTermB,
                                          BitReader& reader) {
    const BitReader savedReader = reader;
    const uint64_t savedRange = r_.range;
    const uint32_t savedOffset = offset_;
    std::array<CabacContext, s::kMbTypeSaveAreaEnd> savedTypes;
    std::copy_n(contexts_.begin(), savedTypes.size(), savedTypes.begin());
    std::array<CabacContext, 4> savedField;
    std::copy_n(contexts_.begin() + s::kMbFieldFlag, savedField.size(), savedField.begin());

    int flag = inferredFlag;
    if (!DecodeMbSkipFlag(skipCondTermA, skipCondTermB, reader, sliceType))
        flag = DecodeMbFieldDecodingFlag(fieldCondTermA, fieldCondTermB, reader);

    reader = savedReader;
    r_.range = savedRange;
    offset_ = savedOffset;
    std::copy(savedTypes.begin(), savedTypes.end(), contexts_.begin());
    std::copy(savedField.begin(), savedField.end(), contexts_.begin() + s::kMbFieldFlag);
    return flag;
}
