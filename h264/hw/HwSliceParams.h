// What the host keeps per slice of the picture being decoded on the hardware path: the slice type and the
// prediction weight table that the macroblock command records read. A picture holds at most kMaxHwSlices
// slices; the decoder leaves a further one out (the picture ends damaged), so a record exists for every
// slice parsed. The records carry no deblocking parameters (disable_deblocking_filter_idc and the alpha and
// beta offsets): an accelerator filters every edge with the default offsets. Implicit weights are worked out
// per pair of references by the host parse and written into the records of bi-predicted blocks.
#pragma once

#include <cstdint>

inline constexpr int kMaxHwSlices = 32;
inline constexpr int kMaxHwRefIdx = 32;

// slice_type reduced by 5 for the values 5 to 9.
enum HwSliceType : uint8_t { kHwSliceP = 0, kHwSliceB = 1, kHwSliceI = 2, kHwSliceSP = 3, kHwSliceSI = 4 };

struct HwSliceParams {
    // Per list and reference index: offsets (int8) and weights (int16) of luma, Cb and Cr.
    int8_t lumaOffset[2][kMaxHwRefIdx] = {};
    int8_t cbOffset[2][kMaxHwRefIdx] = {};
    int8_t crOffset[2][kMaxHwRefIdx] = {};
    int16_t lumaWeight[2][kMaxHwRefIdx] = {};
    int16_t cbWeight[2][kMaxHwRefIdx] = {};
    int16_t crWeight[2][kMaxHwRefIdx] = {};
    uint8_t luma_log2_weight_denom = 0;
    uint8_t chroma_log2_weight_denom = 0;
    uint8_t explicitWeights = 0;
    // weighted_bipred_idc 2 in a B slice: the records of bi-predicted blocks carry the implicit pair.
    uint8_t implicitWeights = 0;
    uint8_t slice_type = kHwSliceP;
};
