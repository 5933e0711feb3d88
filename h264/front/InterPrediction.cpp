#include "h264/front/InterPrediction.h"

namespace {

int16_t MvX(int32_t mv) {
    return static_cast<int16_t>(static_cast<uint32_t>(mv) & 0xffffu);
}
int16_t MvY(int32_t mv) {
    return static_cast<int16_t>(static_cast<uint32_t>(mv) >> 16);
}

// Distance between consecutive rows of a plane view (a field view steps over the other field's rows).
int32_t RowStep(const RowTable<uint8_t>& rows) {
    return static_cast<int32_t>(rows[1] - rows[0]);
}

LumaMcKernel LumaKernel(const DspKernels& k, int width) {
    return width == 16 ? k.LumaMc16 : width == 8 ? k.LumaMc8 : k.LumaMc4;
}

ChromaMcKernel ChromaKernel(const DspKernels& k, int width) {
    return width == 16 ? k.ChromaMc8 : width == 8 ? k.ChromaMc4 : k.ChromaMc2;
}

// The unweighted prediction of one list into the target; average 1 averages it into what is there.
[[gnu::always_inline]] inline void PredictFromList(const DspKernels& kernels, const InterBlock& block,
                                                   int list, const DecodedPicture& current,
                                                   int32_t contextIndex, const InterTarget& target,
                                                   int32_t average) {
    const DecodedPicture& ref = *block.ref[list];
    const int32_t x4 = 4 * block.x + MvX(block.mv[list]);
    const int32_t y4 = 4 * block.y + MvY(block.mv[list]);
    const McOrigin luma = LumaMcOrigin(x4, y4, current.Width, current.Height);
    LumaKernel(kernels, block.width)(target.luma, ref.Luma[luma.y] + luma.x, block.rows, target.lumaStride,
                                     RowStep(ref.Luma), luma.xFrac, luma.yFrac, average);
    const McOrigin chroma =
        ChromaMcOrigin(x4, y4 + ref.ChromaMvOffset[contextIndex], current.ChromaWidth, current.ChromaHeight);
    ChromaKernel(kernels, block.width)(target.cb, target.cr, target.chromaStride, ref.Cb[chroma.y] + chroma.x,
                                       ref.Cr[chroma.y] + chroma.x, RowStep(ref.Cb), chroma.xFrac,
                                       chroma.yFrac, block.rows / 2, average);
}

int32_t Rounding(int32_t logWD) {
    return logWD > 0 ? 1 << (logWD - 1) : 0;
}

void WeightOne(const DspKernels& kernels, const InterBlock& block, int list, const SliceWeights& weights,
               const InterTarget& target) {
    const int32_t refIdx = block.refIdx[list];
    uint8_t* const planes[3] = {target.luma, target.cb, target.cr};
    for (int c = 0; c < 3; ++c) {
        const SliceWeights::Entry& e = weights.single[c][list][refIdx];
        const int32_t logWD = c == 0 ? weights.lumaLogWD : weights.chromaLogWD;
        // The default weight 2^logWD with offset 0 gives back the prediction: nothing to do.
        if (e.weight == 1 << logWD && e.offset == 0) continue;
        const int32_t width = c == 0 ? block.width : block.width / 2;
        kernels.WeightUni[WeightIndex(width)](planes[c], c == 0 ? target.lumaStride : target.chromaStride,
                                              e.weight, Rounding(logWD), logWD, e.offset,
                                              c == 0 ? block.rows : block.rows / 2);
    }
}

void WeightBoth(const DspKernels& kernels, const InterBlock& block, const SliceWeights& weights,
                const InterTarget& target, const InterTarget& second) {
    const int32_t r0 = block.refIdx[0], r1 = block.refIdx[1];
    uint8_t* const planes[3] = {target.luma, target.cb, target.cr};
    const uint8_t* const seconds[3] = {second.luma, second.cb, second.cr};
    for (int c = 0; c < 3; ++c) {
        const SliceWeights::Pair& p = weights.pair[c][r0][r1];
        const int32_t offset = (weights.single[c][0][r0].offset + weights.single[c][1][r1].offset + 1) >> 1;
        const bool luma = c == 0;
        kernels.WeightBi[WeightIndex(luma ? block.width : block.width / 2)](
            planes[c], luma ? target.lumaStride : target.chromaStride, seconds[c],
            luma ? second.lumaStride : second.chromaStride, p.w0, p.w1,
            luma ? weights.lumaLogWD : weights.chromaLogWD, offset, luma ? block.rows : block.rows / 2);
    }
}

// Whether the two-list weighting of the pair equals the plain average in every component: with both weights
// 2^logWD, ((2^logWD (a + b) + 2^logWD) >> (logWD + 1)) is (a + b + 1) >> 1, and the offsets must cancel.
// Equal implicit weights (32 and 32) are the common case.
bool WeightsArePlainAverage(const SliceWeights& weights, const InterBlock& block) {
    const int32_t r0 = block.refIdx[0], r1 = block.refIdx[1];
    for (int c = 0; c < 3; ++c) {
        const int32_t unit = 1 << (c == 0 ? weights.lumaLogWD : weights.chromaLogWD);
        const SliceWeights::Pair& p = weights.pair[c][r0][r1];
        const int32_t offset = (weights.single[c][0][r0].offset + weights.single[c][1][r1].offset + 1) >> 1;
        if (p.w0 != unit || p.w1 != unit || offset != 0) return false;
    }
    return true;
}

}  // namespace

int PredictInterBlock(const DspKernels& kernels, const InterBlock& block, const DecodedPicture& current,
                      int32_t contextIndex, const SliceWeights& weights, const InterTarget& target,
                      InterScratch& scratch) {
    const bool use[2] = {(block.predFlags & 1) != 0, (block.predFlags & 2) != 0};
    for (int list = 0; list < 2; ++list) {
        if (!use[list]) continue;
        if (!block.ref[list] || block.refIdx[list] < 0 || block.refIdx[list] >= kMaxWeightRefs) return -1;
    }
    if (!use[0] && !use[1]) return -1;
    if (!(use[0] && use[1])) {
        const int list = use[0] ? 0 : 1;
        PredictFromList(kernels, block, list, current, contextIndex, target, 0);
        if (weights.enabled) WeightOne(kernels, block, list, weights, target);
        return 0;
    }
    PredictFromList(kernels, block, 0, current, contextIndex, target, 0);
    if (!weights.enabled || WeightsArePlainAverage(weights, block)) {
        PredictFromList(kernels, block, 1, current, contextIndex, target, 1);
        return 0;
    }
    const int32_t width = block.width;
    uint8_t* base = scratch.samples.data();
    const InterTarget second{base, base + 256, base + 256 + 64, width, width / 2};
    PredictFromList(kernels, block, 1, current, contextIndex, second, 0);
    WeightBoth(kernels, block, weights, target, second);
    return 0;
}

void PrefetchInterBlock(const DecodedPicture& ref, const DecodedPicture& current, int32_t x, int32_t y,
                        int32_t mv) {
    const int32_t x4 = 4 * x + MvX(mv);
    const int32_t y4 = 4 * y + MvY(mv);
    const McOrigin luma = LumaMcOrigin(x4, y4, current.Width, current.Height);
    const uint8_t* lumaRow = ref.Luma[luma.y] + luma.x;
    const int32_t lumaStep = RowStep(ref.Luma);
    for (int r = 0; r < 16; ++r, lumaRow += lumaStep)
        __builtin_prefetch(lumaRow);
    const McOrigin chroma =
        ChromaMcOrigin(x4, y4 + ref.ChromaMvOffset[0], current.ChromaWidth, current.ChromaHeight);
    const uint8_t* cbRow = ref.Cb[chroma.y] + chroma.x;
    const uint8_t* crRow = ref.Cr[chroma.y] + chroma.x;
    const int32_t chromaStep = RowStep(ref.Cb);
    for (int r = 0; r < 8; ++r, cbRow += chromaStep, crRow += chromaStep) {
        __builtin_prefetch(cbRow);
        __builtin_prefetch(crRow);
    }
}
