// What the record writers read besides the macroblock's own state: the reference identifiers of the
// slice's lists, the explicit weight tables and implicit weight pairs, the macroblock's motion, and where its
// records go.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "h264/front/InterPrediction.h"

namespace h264_hw {

inline constexpr int kMaxListEntries = 32;

// One reference list as the records name it: per reference index the identifier byte (surface index x 4 +
// parity code: 0 frame, 1 top field, 2 bottom field).
struct HwReferenceList {
    std::array<uint8_t, kMaxListEntries> identifier = {};
    int32_t count = 0;  // entries in use (num_ref_idx_active of the list, at most 32)

    // The identifier of refIdx; none when the index is negative or not below the count, as a damaged ref_idx
    // must never select a reference.
    std::optional<uint8_t> Identifier(int32_t refIdx) const {
        if (refIdx < 0 || refIdx >= count || refIdx >= kMaxListEntries) return std::nullopt;
        return identifier[static_cast<std::size_t>(refIdx)];
    }
};

// The macroblock's motion as the picture's motion arrays hold it: per list a vector per 4x4 block (raster
// order) and a reference index per 8x8 block (raster order; negative when the list is unused).
struct MacroblockMotion {
    std::array<std::array<int32_t, 16>, 2> mv = {};
    std::array<std::array<int8_t, 4>, 2> refIdx = {};
};

// The implicit weights (weighted_bipred_idc 2) of the lists a macroblock names: w0 and w1 per pair of list-0
// and list-1 reference indices, with denominator 5 and offsets 0. The host works them out from the order
// counts; the records of bi-predicted blocks carry them.
using ImplicitPairs = std::array<std::array<SliceWeights::Pair, kMaxWeightRefs>, kMaxWeightRefs>;
inline constexpr int kImplicitLogWD = 5;

// Where the macroblock's records go and what byte 0 says of the surroundings.
struct RecordPlace {
    uint16_t x = 0,
             y = 0;  // luma samples of the picture structure (MBAFF field macroblocks: their pair's row)
    uint8_t flagBits = 0;     // bits 3 to 7 of the flag byte: previous-intra and the MBAFF bits
    bool mbaffField = false;  // weights are indexed by refIdx >> 1
};

}  // namespace h264_hw
