// Per-slice factors of inter prediction: the explicit or implicit weights (8.4.2.3) and the temporal-direct
// DistScaleFactor of each list-0 reference (8.4.1.2.3).
#include <algorithm>
#include <array>
#include <cstddef>

#include "h264/front/DirectMotion.h"
#include "h264/front/SliceDriver.h"
#include "h264/front/syntax/ParamSets.h"

namespace {

// A list position at or past the list's length reads as null, so callers treat a short list and an
// empty slot alike. Only the upper bound is tested: the index must not be negative.
const DecodedPicture* Entry(const DecodingContext& context, int list, int index) {
    return index < context.lists.length[static_cast<std::size_t>(list)]
               ? context.lists.list[static_cast<std::size_t>(list)][static_cast<std::size_t>(index)]
               : nullptr;
}

}  // namespace

// 8.4.2.3.1: the implicit pair of weights of list-0 entry i with list-1 entry j.
SliceWeights::Pair ImplicitPair(int32_t currentPoc, const DecodedPicture* p0, const DecodedPicture* p1) {
    // Order-count distances are not used for a missing or long-term picture, so the two
    // predictions are averaged equally.
    if (!p0 || !p1 || p0->LongTerm || p1->LongTerm) return {32, 32};
    const int32_t factor = TemporalScaleFactor(currentPoc, p0->PicOrderCnt, p1->PicOrderCnt);
    if (factor == kNoScaleFactor) return {32, 32};
    const int32_t w1 = factor >> 2;
    // Both weights of an accepted pair lie in -64..128, since they sum to 64. A factor of 64 gives
    // w1 = 16 and the pair {48, 16}; a factor of 516 gives w1 = 129 and falls back to {32, 32}.
    if (w1 < -64 || w1 > 128) return {32, 32};
    return {64 - w1, w1};
}

// Needs the slice header parsed and, for implicit weights, the reference lists built and the
// current picture's order count set, because ImplicitPair works from them.
void PrepareWeights(const PicParamSet& pps, DecodingContext& context) {
    SliceWeights& w = context.macroblocks->weights;
    const SliceHeader& h = context.slice.header;
    const bool implicit = h.slice_type == kSliceB && pps.weighted_bipred_idc == 2;
    w.enabled = 1;
    // Implicit pairs sum to 64 = 2^(5+1), the scale that bi-prediction shifts out again with a
    // logWD of 5; a single weight of 32 = 2^5 is then unity.
    w.lumaLogWD = implicit ? 5 : h.luma_log2_weight_denom;
    w.chromaLogWD = implicit ? 5 : h.chroma_log2_weight_denom;
    const int lists = h.slice_type == kSliceB ? 2 : 1;
    // The entries the slice fills; the shortcuts of the others stay 0.
    const std::array<int32_t, 2> refs{
        std::clamp(h.num_ref_idx_active[0], 0, kMaxWeightRefs),
        lists == 2 ? std::clamp(h.num_ref_idx_active[1], 0, kMaxWeightRefs) : 0};
    for (std::size_t c = 0; c < 3; ++c)
        for (int l = 0; l < lists; ++l)
            for (int i = 0; i < h.num_ref_idx_active[l] && i < kMaxWeightRefs; ++i)
                w.single[c][static_cast<std::size_t>(l)][static_cast<std::size_t>(i)] =
                    implicit ? SliceWeights::Entry{32, 0}
                             : SliceWeights::Entry{h.weight[l][i][c], h.offset[l][i][c]};
    // Without a second list there are no pairs to fill, and refs[1] is 0 here.
    if (h.slice_type != kSliceB) return SetWeightShortcuts(w, refs[0], refs[1]);
    const int32_t currentPoc = context.picture->PicOrderCnt;
    for (int i = 0; i < h.num_ref_idx_active[0] && i < kMaxWeightRefs; ++i)
        for (int j = 0; j < h.num_ref_idx_active[1] && j < kMaxWeightRefs; ++j) {
            // An implicit pair depends only on the two pictures, so it is worked out once and
            // stored for all three components; explicit weights differ per component and are read
            // inside the loop.
            const SliceWeights::Pair pair =
                implicit ? ImplicitPair(currentPoc, Entry(context, 0, i), Entry(context, 1, j))
                         : SliceWeights::Pair{};
            for (std::size_t c = 0; c < 3; ++c)
                w.pair[c][static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    implicit ? pair : SliceWeights::Pair{h.weight[0][i][c], h.weight[1][j][c]};
        }
    SetWeightShortcuts(w, refs[0], refs[1]);
}

// Each factor relates the current picture to one list-0 entry and the first list-1 entry. With
// list 1 empty, every entry filled here gets kNoScaleFactor, as does a missing or long-term list-0
// picture.
void PrepareTemporalDirect(DecodingContext& context) {
    SliceDecoderState& st = *context.macroblocks;
    const DecodedPicture* colPic = Entry(context, 1, 0);
    const int32_t currentPoc = context.picture->PicOrderCnt;
    for (int i = 0; i < context.lists.length[0] && i < 33; ++i) {
        const DecodedPicture* p0 = Entry(context, 0, i);
        st.scaleFactors[static_cast<std::size_t>(i)] =
            !p0 || !colPic || p0->LongTerm
                ? kNoScaleFactor
                : TemporalScaleFactor(currentPoc, p0->PicOrderCnt, colPic->PicOrderCnt);
    }
}
