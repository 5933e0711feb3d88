/*
 * Builds, at compile time, the map from context slot to ctxIdx that slice initialisation reads.
 * Every slot first gets a negative marker, then runs of consecutive ctxIdx are laid over the slots
 * of each syntax element. The residual elements are placed per block category through the group
 * tables of the header. Runs must not overlap, as a later one silently replaces an earlier one.
 */
#include "h264/pipeline/CabacContextLayout.h"

namespace {

struct Run {
    int slot;
    int ctxIdx;
    int count;
};

// First ctxIdx of each ctxBlockCat 0..5 for the residual elements of clause 9.3.3.1.3.
constexpr std::array<int, 6> kCodedBlockFlagBase = {85, 89, 93, 97, 101, -1};
constexpr std::array<int, 6> kSigFrameBase = {105, 120, 134, 149, 152, 402};
constexpr std::array<int, 6> kLastFrameBase = {166, 181, 195, 210, 213, 417};
constexpr std::array<int, 6> kLevelBase = {227, 237, 247, 257, 266, 426};
constexpr std::array<int, 6> kSigFieldBase = {277, 292, 306, 321, 324, 436};
constexpr std::array<int, 6> kLastFieldBase = {338, 353, 367, 382, 385, 451};
// Significance contexts per category: maxNumCoeff - 1, except 8x8 blocks (Table 9-43: 15 and 9) and the
// chroma DC block (3 positions).
constexpr std::array<int, 6> kSigCount = {15, 14, 15, 3, 14, 15};
constexpr std::array<int, 6> kLastCount = {15, 14, 15, 3, 14, 9};
// Chroma DC has one context fewer: its levels take 257..265, and 266 already starts category 4.
constexpr std::array<int, 6> kLaterLevelCount = {5, 5, 5, 4, 5, 5};

constexpr std::array<int16_t, kCabacSlots> BuildLayout() {
    namespace s = cabac_slot;
    std::array<int16_t, kCabacSlots> map{};
    for (auto& v : map)
        v = kReservedSlot;
    // No run below touches these slots, so the marker survives and InitContexts leaves their
    // contexts as they were.
    for (int slot = 33; slot < 44; ++slot)
        map[slot] = kUninitialisedSlot;
    auto put = [&map](Run run) {
        for (int i = 0; i < run.count; ++i)
            map[run.slot + i] = static_cast<int16_t>(run.ctxIdx + i);
    };
    put({s::kMbTypeI, 3, 3});
    put({s::kMbTypeIBin2, 6, 5});
    put({s::kSkipP, 11, 3});
    // Seven contexts from slot 15 reach slot 21, so this run also fills kMbTypePSuffix (slot 18
    // holds ctxIdx 17).
    put({s::kMbTypeP, 14, 7});
    put({s::kMbTypeB, 27, 3});
    put({s::kMbTypeBLater, 30, 3});
    put({s::kSkipB, 24, 3});
    put({s::kSubMbTypeP, 21, 1});
    put({s::kSubMbTypeP + 2, 22, 2});
    put({s::kSubMbTypeB, 36, 4});
    for (int inc = 0; inc < 3; ++inc) {
        // The steps 0, 2, 3 leave a gap after the first context: ctxIdx 40, 41, 42 go to slots 62,
        // 64, 65.
        put({s::kMvdXBin0 + kMvdBin0Step[inc], 40 + inc, 1});
        put({s::kMvdYBin0 + kMvdBin0Step[inc], 47 + inc, 1});
    }
    put({s::kMvdXPrefix, 43, 4});
    put({s::kMvdYPrefix, 50, 4});
    put({s::kRefIdx, 54, 6});
    put({s::kMbQpDelta, 60, 4});
    put({s::kMbFieldFlag, 70, 3});
    put({s::kTransform8x8, 399, 3});
    put({s::kPrevIntraMode, 68, 1});
    put({s::kRemIntraMode, 69, 1});
    put({s::kChromaPredMode, 64, 4});
    put({s::kCbpLuma, 73, 4});
    put({s::kCbpChroma0, 77, 4});
    put({s::kCbpChroma1, 81, 4});
    for (int cat = 0; cat < 6; ++cat) {
        if (kCodedBlockFlagGroup[cat] >= 0)
            put({s::kCodedBlockFlag + 4 * kCodedBlockFlagGroup[cat], kCodedBlockFlagBase[cat], 4});
        // Groups are 15 slots apart even where a category uses fewer. Category 3 is group 5, so
        // its frame significance run starts at slot 155 + 75 = 230 and fills three slots with
        // 149..151.
        const int sig = kSignificanceGroup[cat] * 15;
        put({s::kSigFrame + sig, kSigFrameBase[cat], kSigCount[cat]});
        put({s::kLastFrame + sig, kLastFrameBase[cat], kLastCount[cat]});
        put({s::kSigField + sig, kSigFieldBase[cat], kSigCount[cat]});
        put({s::kLastField + sig, kLastFieldBase[cat], kLastCount[cat]});
        const int level = kLevelGroup[cat] * 5;
        put({s::kLevelFirst + level, kLevelBase[cat], 5});
        put({s::kLevelLater + level, kLevelBase[cat] + 5, kLaterLevelCount[cat]});
    }
    return map;
}

// Being constexpr, a run that left the array would fail to compile, and the table is ready before
// any dynamic initialisation.
constexpr std::array<int16_t, kCabacSlots> kLayout = BuildLayout();

}  // namespace

const std::array<int16_t, kCabacSlots>& CabacSlotCtxIdx() {
    return kLayout;
}
