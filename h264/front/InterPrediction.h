// Inter prediction of one partition (8.4.2): the block's position in each reference, its origin clamped once,
// the interpolation kernels by width, the average of two predictions and weighted sample prediction. The
// prediction is written straight into the picture; the residual is added afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodedPicture.h"

inline constexpr int kMaxWeightRefs = 32;

// The weighting state of a slice, prepared once per slice. With implicit weights the one-list entries hold
// weight 32, logWD 5, offset 0 (which reproduces the prediction) and the pair tables the implicit weights.
struct SliceWeights {
    struct Entry {
        int32_t weight = 1, offset = 0;
    };
    struct Pair {
        int32_t w0 = 1, w1 = 1;
    };
    int32_t enabled = 0;  // P slice with weighted_pred_flag, or B slice with weighted_bipred_idc above 0
    int32_t lumaLogWD = 0, chromaLogWD = 0;
    // [component: Y, Cb, Cr][list][refIdx]
    std::array<std::array<std::array<Entry, kMaxWeightRefs>, 2>, 3> single{};
    // [component][refIdxL0][refIdxL1]
    std::array<std::array<std::array<Pair, kMaxWeightRefs>, kMaxWeightRefs>, 3> pair{};
    // Shortcuts that SetWeightShortcuts derives from the tables above, so that a block need not look at
    // three components: 1 where one list's entry gives back the prediction ([list][refIdx]) and where a
    // pair's weighting equals the plain average ([refIdxL0][refIdxL1]). 0 only asks for the full weighting,
    // which gives the same samples, so tables filled without them stay right.
    std::array<std::array<uint8_t, kMaxWeightRefs>, 2> singleIsPlain{};
    std::array<std::array<uint8_t, kMaxWeightRefs>, kMaxWeightRefs> pairIsAverage{};
};

// Fills the shortcuts of `weights` from its tables for the reference indices below refs0 (list 0) and refs1
// (list 1), the ones the slice fills; the others get 0. Call after every change of the tables.
void SetWeightShortcuts(SliceWeights& weights, int32_t refs0 = kMaxWeightRefs,
                        int32_t refs1 = kMaxWeightRefs);

// One partition of a frame macroblock (or of a macroblock of a field picture).
struct InterBlock {
    int32_t x = 0, y = 0;           // luma position of the block's top-left sample in the current picture
    int32_t width = 16, rows = 16;  // luma: 16, 8 or 4 by 16, 8 or 4
    int32_t predFlags = 1;          // 1 list 0, 2 list 1, 3 both
    std::array<const DecodedPicture*, 2> ref{};
    std::array<int32_t, 2> refIdx{};
    std::array<int32_t, 2> mv{};  // quarter samples: horizontal in the low 16 bits, vertical in the high
};

// Where the prediction goes: the block's samples in the current picture and the row strides there.
struct InterTarget {
    uint8_t* luma;
    uint8_t* cb;
    uint8_t* cr;
    int32_t lumaStride, chromaStride;
};

// Scratch of one slice context for the second prediction of weighted bi-prediction: luma 16x16, then Cb and
// Cr 8x8.
struct alignas(16) InterScratch {
    std::array<uint8_t, 384> samples;
};

// current: the picture being decoded (its size bounds the clamps); contextIndex selects each reference's
// ChromaMvOffset. A partition whose reference is missing is not predicted: returns -1.
int PredictInterBlock(const DspKernels& kernels, const InterBlock& block, const DecodedPicture& current,
                      int32_t contextIndex, const SliceWeights& weights, const InterTarget& target,
                      InterScratch& scratch);

// The same for a partition of `width` (16, 8 or 4) luma samples whose caller has already checked what
// PredictInterBlock checks: predFlags 1 to 3, and each used list with its reference and a refIdx in
// 0 .. kMaxWeightRefs - 1. One call per partition, straight to the kernels of its width.
template <int width>
void PredictPartition(const DspKernels& kernels, const InterBlock& block, const DecodedPicture& current,
                      int32_t contextIndex, const SliceWeights& weights, const InterTarget& target,
                      InterScratch& scratch);
