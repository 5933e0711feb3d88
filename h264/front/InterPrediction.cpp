#include "h264/front/InterPrediction.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

int16_t MvX(int32_t mv) {
    return static_cast<int16_t>(static_cast<uint32_t>(mv) & 0xffffu);
}
int16_t MvY(int32_t mv) {
    return static_cast<int16_t>(static_cast<uint32_t>(mv) >> 16);
}

template <int width>
LumaMcKernel LumaKernel(const DspKernels& k) {
    if constexpr (width == 16) return k.LumaMc16;
    if constexpr (width == 8) return k.LumaMc8;
    return k.LumaMc4;
}

template <int width>
ChromaMcKernel ChromaKernel(const DspKernels& k) {
    if constexpr (width == 16) return k.ChromaMc8;
    if constexpr (width == 8) return k.ChromaMc4;
    return k.ChromaMc2;
}

// One list's prediction source: the reference samples at the block's clamped luma and chroma origins with
// the fractions of its vector.
struct ListSamples {
    const uint8_t* luma;
    const uint8_t* cb;
    const uint8_t* cr;
    int32_t lumaStep, chromaStep;
    McOrigin lumaAt, chromaAt;

    bool LumaWhole() const { return (lumaAt.xFrac | lumaAt.yFrac) == 0; }
    bool ChromaWhole() const { return (chromaAt.xFrac | chromaAt.yFrac) == 0; }
};

// A field view's rows above and below its picture lie apart from its picture rows (which are its frame's):
// a block reaching into them is read from a copy of its rows, evenly spaced, one per list.
constexpr int32_t kEdgeStep = 64;
struct EdgeCopy {
    alignas(32) uint8_t luma[21 * kEdgeStep];
    alignas(32) uint8_t cb[9 * kEdgeStep];
    alignas(32) uint8_t cr[9 * kEdgeStep];
};
thread_local EdgeCopy edgeCopies[2];

// Copies rows [first, first + count) of a view into `to`, kEdgeStep apart, from `before` columns left of `x`
// to `after` columns right of it, within the `margin` columns each row has beside its `width`.
void CopyViewRows(uint8_t* to, const RowTable<uint8_t>& rows, int32_t first, int32_t count, int32_t x,
                  int32_t width, int32_t margin, int32_t before) {
    const int32_t from = std::max(x - before, -margin);
    const int32_t end = std::min(x - before + kEdgeStep, width + margin);
    for (int32_t r = 0; r < count; ++r)
        std::memcpy(to + r * kEdgeStep + (from - (x - before)), rows[first + r] + from,
                    static_cast<size_t>(end - from));
}

// The samples with the rows that reach into a field view's margin rows read from copies.
[[gnu::noinline]] ListSamples WithEdgeCopies(ListSamples s, const DecodedPicture& ref, int32_t rows,
                                             int list) {
    EdgeCopy& copy = edgeCopies[list];
    if (s.lumaAt.y < 2 || s.lumaAt.y + rows + 3 > ref.Height) {
        CopyViewRows(copy.luma, ref.Luma, s.lumaAt.y - 2, rows + 5, s.lumaAt.x, ref.Width, 32, 16);
        s.luma = copy.luma + 2 * kEdgeStep + 16;
        s.lumaStep = kEdgeStep;
    }
    if (s.chromaAt.y < 0 || s.chromaAt.y + rows / 2 + 1 > ref.ChromaHeight) {
        CopyViewRows(copy.cb, ref.Cb, s.chromaAt.y, rows / 2 + 1, s.chromaAt.x, ref.ChromaWidth, 16, 16);
        CopyViewRows(copy.cr, ref.Cr, s.chromaAt.y, rows / 2 + 1, s.chromaAt.x, ref.ChromaWidth, 16, 16);
        s.cb = copy.cb + 16;
        s.cr = copy.cr + 16;
        s.chromaStep = kEdgeStep;
    }
    return s;
}

[[gnu::always_inline]] inline ListSamples SamplesOf(const InterBlock& block, int list,
                                                    const DecodedPicture& current, int32_t contextIndex) {
    const DecodedPicture& ref = *block.ref[list];
    const int32_t x4 = 4 * block.x + MvX(block.mv[list]);
    const int32_t y4 = 4 * block.y + MvY(block.mv[list]);
    ListSamples s;
    s.lumaAt = LumaMcOrigin(x4, y4, current.Width, current.Height);
    s.chromaAt =
        ChromaMcOrigin(x4, y4 + ref.ChromaMvOffset[contextIndex], current.ChromaWidth, current.ChromaHeight);
    s.lumaStep = ref.LumaRowStep;
    s.chromaStep = ref.ChromaRowStep;
    // Luma rows y - 2 .. y + rows + 2 are read, the chroma rows within the same bounds: outside rows
    // 0 .. height - 1 of a field view they are its margin rows, which lie apart.
    const auto lowest = static_cast<uint32_t>(s.lumaAt.y - 2);
    if (ref.Structure != 0 && lowest > static_cast<uint32_t>(ref.Height - block.rows - 5)) [[unlikely]] {
        s.luma = ref.Luma[s.lumaAt.y] + s.lumaAt.x;
        s.cb = ref.Cb[s.chromaAt.y] + s.chromaAt.x;
        s.cr = ref.Cr[s.chromaAt.y] + s.chromaAt.x;
        return WithEdgeCopies(s, ref, block.rows, list);
    }
    s.luma = ref.LumaRow0 + static_cast<std::ptrdiff_t>(s.lumaAt.y) * s.lumaStep + s.lumaAt.x;
    const std::ptrdiff_t chromaOffset =
        static_cast<std::ptrdiff_t>(s.chromaAt.y) * s.chromaStep + s.chromaAt.x;
    s.cb = ref.CbRow0 + chromaOffset;
    s.cr = ref.CrRow0 + chromaOffset;
    assert(s.luma == ref.Luma[s.lumaAt.y] + s.lumaAt.x && s.cr == ref.Cr[s.chromaAt.y] + s.chromaAt.x);
    return s;
}

// The unweighted prediction of one list into the target; average 1 averages it into what is there.
template <int width>
void PredictFromList(const DspKernels& kernels, const ListSamples& s, int32_t rows, const InterTarget& target,
                     int32_t average) {
    LumaKernel<width>(kernels)(target.luma, s.luma, rows, target.lumaStride, s.lumaStep, s.lumaAt.xFrac,
                               s.lumaAt.yFrac, average);
    ChromaKernel<width>(kernels)(target.cb, target.cr, target.chromaStride, s.cb, s.cr, s.chromaStep,
                                 s.chromaAt.xFrac, s.chromaAt.yFrac, rows / 2, average);
}

// The plain average of two lists. Where both predictions of a component are whole samples, one pass reads
// both references; otherwise the first prediction is written and the second averaged into it.
template <int width>
void AverageLists(const DspKernels& kernels, const ListSamples& s0, const ListSamples& s1, int32_t rows,
                  const InterTarget& t) {
    if (s0.LumaWhole() && s1.LumaWhole()) {
        kernels.Average[WeightIndex(width)](t.luma, t.lumaStride, s0.luma, s0.lumaStep, s1.luma, s1.lumaStep,
                                            rows);
    } else {
        LumaKernel<width>(kernels)(t.luma, s0.luma, rows, t.lumaStride, s0.lumaStep, s0.lumaAt.xFrac,
                                   s0.lumaAt.yFrac, 0);
        LumaKernel<width>(kernels)(t.luma, s1.luma, rows, t.lumaStride, s1.lumaStep, s1.lumaAt.xFrac,
                                   s1.lumaAt.yFrac, 1);
    }
    if (s0.ChromaWhole() && s1.ChromaWhole()) {
        const AverageKernel chroma = kernels.Average[WeightIndex(width / 2)];
        chroma(t.cb, t.chromaStride, s0.cb, s0.chromaStep, s1.cb, s1.chromaStep, rows / 2);
        chroma(t.cr, t.chromaStride, s0.cr, s0.chromaStep, s1.cr, s1.chromaStep, rows / 2);
    } else {
        ChromaKernel<width>(kernels)(t.cb, t.cr, t.chromaStride, s0.cb, s0.cr, s0.chromaStep,
                                     s0.chromaAt.xFrac, s0.chromaAt.yFrac, rows / 2, 0);
        ChromaKernel<width>(kernels)(t.cb, t.cr, t.chromaStride, s1.cb, s1.cr, s1.chromaStep,
                                     s1.chromaAt.xFrac, s1.chromaAt.yFrac, rows / 2, 1);
    }
}

int32_t Rounding(int32_t logWD) {
    return logWD > 0 ? 1 << (logWD - 1) : 0;
}

void WeightOne(const DspKernels& kernels, const InterBlock& block, int list, const SliceWeights& weights,
               const InterTarget& target) {
    const int32_t refIdx = block.refIdx[list];
    if (weights.singleIsPlain[static_cast<std::size_t>(list)][static_cast<std::size_t>(refIdx)]) return;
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

// Where the second prediction of a weighted pair is read: the reference itself for whole samples, else the
// scratch it was interpolated into.
struct SecondPrediction {
    const uint8_t* luma;
    const uint8_t* cb;
    const uint8_t* cr;
    int32_t lumaStride, chromaStride;
};

void WeightBoth(const DspKernels& kernels, const InterBlock& block, const SliceWeights& weights,
                const InterTarget& target, const SecondPrediction& second) {
    const int32_t r0 = block.refIdx[0], r1 = block.refIdx[1];
    // Each plane's pointers are passed straight from their fields, not gathered into arrays first: the
    // caller has just stored `second` field by field, and one wide load over two of those stores cannot be
    // forwarded from them but waits until every older store has reached the cache.
    const auto weightPlane = [&](std::size_t c, uint8_t* plane, int32_t stride, const uint8_t* source,
                                 int32_t sourceStride, int32_t width, int32_t rows, int32_t logWD) {
        const SliceWeights::Pair& p = weights.pair[c][r0][r1];
        const int32_t offset = (weights.single[c][0][r0].offset + weights.single[c][1][r1].offset + 1) >> 1;
        kernels.WeightBi[WeightIndex(width)](plane, stride, source, sourceStride, p.w0, p.w1, logWD, offset,
                                             rows);
    };
    weightPlane(0, target.luma, target.lumaStride, second.luma, second.lumaStride, block.width, block.rows,
                weights.lumaLogWD);
    weightPlane(1, target.cb, target.chromaStride, second.cb, second.chromaStride, block.width / 2,
                block.rows / 2, weights.chromaLogWD);
    weightPlane(2, target.cr, target.chromaStride, second.cr, second.chromaStride, block.width / 2,
                block.rows / 2, weights.chromaLogWD);
}

// Whether the two-list weighting of the pair equals the plain average in every component: with both weights
// 2^logWD, ((2^logWD (a + b) + 2^logWD) >> (logWD + 1)) is (a + b + 1) >> 1, and the offsets must cancel.
// Equal implicit weights (32 and 32) are the common case.
bool PairIsPlainAverage(const SliceWeights& weights, std::size_t r0, std::size_t r1) {
    for (std::size_t c = 0; c < 3; ++c) {
        const int32_t unit = 1 << (c == 0 ? weights.lumaLogWD : weights.chromaLogWD);
        const SliceWeights::Pair& p = weights.pair[c][r0][r1];
        const int32_t offset = (weights.single[c][0][r0].offset + weights.single[c][1][r1].offset + 1) >> 1;
        if (p.w0 != unit || p.w1 != unit || offset != 0) return false;
    }
    return true;
}

bool WeightsArePlainAverage(const SliceWeights& weights, const InterBlock& block) {
    const auto r0 = static_cast<std::size_t>(block.refIdx[0]), r1 = static_cast<std::size_t>(block.refIdx[1]);
    return weights.pairIsAverage[r0][r1] || PairIsPlainAverage(weights, r0, r1);
}

// Whether one list's entry gives back the prediction in every component.
bool SingleIsPlain(const SliceWeights& weights, std::size_t list, std::size_t refIdx) {
    for (std::size_t c = 0; c < 3; ++c) {
        const SliceWeights::Entry& e = weights.single[c][list][refIdx];
        if (e.weight != 1 << (c == 0 ? weights.lumaLogWD : weights.chromaLogWD) || e.offset != 0)
            return false;
    }
    return true;
}

// Requests the reference lines that the macroblocks a little to the right will read, taking their motion to
// be this one's (neighbours mostly move alike): a reference picture was decoded a while ago, its lines are
// seldom still cached, and the loads of the prediction that miss hold the decoder up (the averaging of two
// whole-sample predictions was among the most sampled code). Only for partitions as wide as the macroblock,
// a line per row of luma and of each chroma plane. The address is formed as an integer: the line may lie
// past the picture's margin, where a prefetch does no harm.
template <int width>
[[gnu::always_inline]] inline void PrefetchReferenceAhead(const ListSamples& s, int32_t rows) {
    if constexpr (width == 16) {
        constexpr std::uintptr_t kAhead = 64;  // four macroblocks
        const auto ahead = reinterpret_cast<std::uintptr_t>(s.luma) + kAhead;
        for (int32_t r = 0; r < rows; ++r)
            __builtin_prefetch(reinterpret_cast<const void*>(
                ahead + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(r) * s.lumaStep)));
        const auto cb = reinterpret_cast<std::uintptr_t>(s.cb) + kAhead / 2;
        const auto cr = reinterpret_cast<std::uintptr_t>(s.cr) + kAhead / 2;
        for (int32_t r = 0; r < rows / 2; ++r) {
            const auto offset = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(r) * s.chromaStep);
            __builtin_prefetch(reinterpret_cast<const void*>(cb + offset));
            __builtin_prefetch(reinterpret_cast<const void*>(cr + offset));
        }
    }
}

}  // namespace

template <int width>
void PredictPartition(const DspKernels& kernels, const InterBlock& block, const DecodedPicture& current,
                      int32_t contextIndex, const SliceWeights& weights, const InterTarget& target,
                      InterScratch& scratch) {
    if (block.predFlags != 3) {
        const int list = block.predFlags == 1 ? 0 : 1;
        const ListSamples s = SamplesOf(block, list, current, contextIndex);
        PrefetchReferenceAhead<width>(s, block.rows);
        PredictFromList<width>(kernels, s, block.rows, target, 0);
        if (weights.enabled) WeightOne(kernels, block, list, weights, target);
        return;
    }
    const ListSamples s0 = SamplesOf(block, 0, current, contextIndex);
    const ListSamples s1 = SamplesOf(block, 1, current, contextIndex);
    PrefetchReferenceAhead<width>(s0, block.rows);
    PrefetchReferenceAhead<width>(s1, block.rows);
    if (!weights.enabled || WeightsArePlainAverage(weights, block))
        return AverageLists<width>(kernels, s0, s1, block.rows, target);
    PredictFromList<width>(kernels, s0, block.rows, target, 0);
    // The second prediction is read in place where it lies on whole samples; otherwise through the scratch.
    SecondPrediction second{s1.luma, s1.cb, s1.cr, s1.lumaStep, s1.chromaStep};
    uint8_t* base = scratch.samples.data();
    if (!s1.LumaWhole()) {
        LumaKernel<width>(kernels)(base, s1.luma, block.rows, width, s1.lumaStep, s1.lumaAt.xFrac,
                                   s1.lumaAt.yFrac, 0);
        second.luma = base;
        second.lumaStride = width;
    }
    if (!s1.ChromaWhole()) {
        ChromaKernel<width>(kernels)(base + 256, base + 256 + 64, width / 2, s1.cb, s1.cr, s1.chromaStep,
                                     s1.chromaAt.xFrac, s1.chromaAt.yFrac, block.rows / 2, 0);
        second.cb = base + 256;
        second.cr = base + 256 + 64;
        second.chromaStride = width / 2;
    }
    WeightBoth(kernels, block, weights, target, second);
}

template void PredictPartition<16>(const DspKernels&, const InterBlock&, const DecodedPicture&, int32_t,
                                   const SliceWeights&, const InterTarget&, InterScratch&);
template void PredictPartition<8>(const DspKernels&, const InterBlock&, const DecodedPicture&, int32_t,
                                  const SliceWeights&, const InterTarget&, InterScratch&);
template void PredictPartition<4>(const DspKernels&, const InterBlock&, const DecodedPicture&, int32_t,
                                  const SliceWeights&, const InterTarget&, InterScratch&);

void SetWeightShortcuts(SliceWeights& weights, int32_t refs0, int32_t refs1) {
    assert(refs0 >= 0 && refs0 <= kMaxWeightRefs && refs1 >= 0 && refs1 <= kMaxWeightRefs);
    for (auto& list : weights.singleIsPlain)
        list.fill(0);
    for (auto& row : weights.pairIsAverage)
        row.fill(0);
    const std::array<int32_t, 2> refs{refs0, refs1};
    for (std::size_t list = 0; list < 2; ++list)
        for (std::size_t r = 0; r < static_cast<std::size_t>(refs[list]); ++r)
            weights.singleIsPlain[list][r] = SingleIsPlain(weights, list, r);
    for (std::size_t r0 = 0; r0 < static_cast<std::size_t>(refs0); ++r0)
        for (std::size_t r1 = 0; r1 < static_cast<std::size_t>(refs1); ++r1)
            weights.pairIsAverage[r0][r1] = PairIsPlainAverage(weights, r0, r1);
}

int PredictInterBlock(const DspKernels& kernels, const InterBlock& block, const DecodedPicture& current,
                      int32_t contextIndex, const SliceWeights& weights, const InterTarget& target,
                      InterScratch& scratch) {
    if ((block.predFlags & 3) == 0 || (block.predFlags & ~3) != 0) return -1;
    for (int list = 0; list < 2; ++list) {
        if (!((block.predFlags >> list) & 1)) continue;
        if (!block.ref[list] || block.refIdx[list] < 0 || block.refIdx[list] >= kMaxWeightRefs) return -1;
    }
    switch (block.width) {
        case 16:
            PredictPartition<16>(kernels, block, current, contextIndex, weights, target, scratch);
            break;
        case 8:
            PredictPartition<8>(kernels, block, current, contextIndex, weights, target, scratch);
            break;
        default:
            PredictPartition<4>(kernels, block, current, contextIndex, weights, target, scratch);
    }
    return 0;
}
