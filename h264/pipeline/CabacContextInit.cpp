/*
 * Sets the starting state of the CABAC contexts for a slice. The first call builds tables of (m,
 * n) pairs in slot order from the slot layout, and later calls reuse them. Each pair is then
 * scaled by the slice QP into a state and its most probable symbol, replacing what earlier
 * decoding left there.
 */
#include <algorithm>

#include "h264/pipeline/CabacContextLayout.h"
#include "h264/pipeline/CabacInitValues.h"
#include "h264/pipeline/CabacParser.h"

namespace {

using SlotTable = std::array<CabacInitPair, kCabacSlots>;

// The (m, n) values of each set rearranged into slot order once, so a slice start reads them sequentially.
const std::array<SlotTable, kCabacInitSets>& SlotOrderedValues() {
    static const std::array<SlotTable, kCabacInitSets> tables = [] {
        std::array<SlotTable, kCabacInitSets> result{};
        const auto& layout = CabacSlotCtxIdx();
        for (int set = 0; set < kCabacInitSets; ++set) {
            for (int slot = 0; slot < kCabacSlots; ++slot) {
                const int ctxIdx = layout[static_cast<size_t>(slot)];
                // A negative ctxIdx must not index the value table. The pair {0, 64} gives a
                // reserved slot pre = 64 at any QP, so state 3 and mps 1.
                result[static_cast<size_t>(set)][static_cast<size_t>(slot)] =
                    ctxIdx >= 0 ? kCabacInitValues[static_cast<size_t>(set)][static_cast<size_t>(ctxIdx)]
                                : CabacInitPair{0, 64};
            }
        }
        return result;
    }();
    return tables;
}

}  // namespace

void CABAC_Parser::InitContexts(int32_t sliceQp, int32_t cabacInitIdc, int32_t sliceType) {
    const int set = sliceType == 2 ? 0 : 1 + std::clamp(cabacInitIdc, 0, 2);
    const SlotTable& values = SlotOrderedValues()[static_cast<size_t>(set)];
    const auto& layout = CabacSlotCtxIdx();
    for (size_t slot = 0; slot < values.size(); ++slot) {
        if (layout[slot] == kUninitialisedSlot) continue;
        const int pre = std::clamp(((values[slot].m * sliceQp) >> 4) + values[slot].n, 1, 126);
        CabacContext& context = contexts_[slot];
        // The low two bits of state repeat mps as 0 or 3 below the probability index: pre 40 gives
        // 23 << 2 = 92, pre 70 gives (6 << 2) | 3 = 27. The clamp to 1..126 keeps the index within
        // 0..62.
        if (pre <= 63) {
            context.state = static_cast<uint8_t>((63 - pre) << 2);
            context.mps = 0;
        } else {
            context.state = static_cast<uint8_t>(((pre - 64) << 2) | 3);
            context.mps = 1;
        }
    }
}
