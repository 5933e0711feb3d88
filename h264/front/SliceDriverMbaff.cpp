// What the slice driver keeps for MBAFF frames beside the frame lists: the field lists of each position in
// a pair with their picture identities and temporal-direct factors, and the switch of a field macroblock to
// them.
#include <algorithm>
#include <cstddef>

#include "h264/front/DirectMotion.h"
#include "h264/front/SliceDecoderState.h"
#include "h264/front/SliceDriver.h"
#include "h264/front/syntax/ParamSets.h"

namespace {

// 8.4.1.2.3 for the field lists of one position: the current field's order count against list-0 entry i and
// list-1 entry 0.
void FieldScaleFactors(const DecodingContext& context, std::size_t list0, int32_t currentPoc,
                       std::array<int32_t, 33>& factors) {
    const RefLists& lists = context.lists;
    const DecodedPicture* colPic = lists.length[list0 + 1] > 0 ? lists.list[list0 + 1][0] : nullptr;
    for (int32_t i = 0; i < lists.length[list0] && i < 33; ++i) {
        const DecodedPicture* p0 = lists.list[list0][static_cast<std::size_t>(i)];
        factors[static_cast<std::size_t>(i)] =
            !p0 || !colPic || p0->LongTerm
                ? kNoScaleFactor
                : TemporalScaleFactor(currentPoc, p0->PicOrderCnt, colPic->PicOrderCnt);
    }
}

// 8.4.2.3.1 for field macroblocks: the pairs of the field lists from list0 on, with the current field's order
// count.
void ImplicitFieldWeights(const RefLists& lists, std::size_t list0, int32_t currentPoc,
                          const SliceWeights& frame, SliceWeights& field) {
    field.enabled = frame.enabled;
    field.lumaLogWD = frame.lumaLogWD;
    field.chromaLogWD = frame.chromaLogWD;
    for (auto& component : field.single)  // every field entry predicts unweighted from one list
        for (auto& list : component)
            list.fill({32, 0});
    for (int32_t i = 0; i < lists.length[list0] && i < kMaxWeightRefs; ++i)
        for (int32_t j = 0; j < lists.length[list0 + 1] && j < kMaxWeightRefs; ++j) {
            const SliceWeights::Pair pair =
                ImplicitPair(currentPoc, lists.list[list0][static_cast<std::size_t>(i)],
                             lists.list[list0 + 1][static_cast<std::size_t>(j)]);
            for (std::size_t c = 0; c < 3; ++c)
                field.pair[c][static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = pair;
        }
    SetWeightShortcuts(field, std::clamp(lists.length[list0], 0, kMaxWeightRefs),
                       std::clamp(lists.length[list0 + 1], 0, kMaxWeightRefs));
}

}  // namespace

void SetUpMbaffSlice(SliceDecoderState& st, DecodingContext& context) {
    const SliceHeader& h = context.slice.header;
    RefLists& lists = context.lists;
    for (std::size_t l = 0; l < 4; ++l)
        for (int32_t i = 0; i < lists.length[2 + l] && i < 33; ++i) {
            const DecodedPicture* entry = lists.list[2 + l][static_cast<std::size_t>(i)];
            st.fieldRefPicIds[l][static_cast<std::size_t>(i)] = entry ? entry->RefPicId : -1;
        }
    // Frame macroblocks predict from frames: no chroma offset.
    for (std::size_t l = 0; l < 2; ++l)
        for (int32_t i = 0; i < lists.length[l]; ++i)
            if (DecodedPicture* entry = lists.list[l][static_cast<std::size_t>(i)])
                entry->ChromaMvOffset[context.index] = 0;
    st.frameActive = {h.num_ref_idx_active[0], h.num_ref_idx_active[1]};
    if (h.slice_type != kSliceB) return;
    if (context.activePps->weighted_bipred_idc == 2) {
        const int32_t fieldPocs[2] = {context.picture->TopFieldOrderCnt,
                                      context.picture->BottomFieldOrderCnt};
        for (std::size_t bottom = 0; bottom < 2; ++bottom)
            ImplicitFieldWeights(lists, 2 + 2 * bottom, fieldPocs[bottom], st.weights,
                                 st.fieldWeights[bottom]);
    }
    DirectSlice& d = st.direct;
    for (std::size_t bottom = 0; bottom < 2; ++bottom)
        for (std::size_t l = 0; l < 2; ++l)
            d.fieldLists[bottom][l] = {lists.list[2 + 2 * bottom + l].data(),
                                       lists.length[2 + 2 * bottom + l]};
    if (h.direct_spatial_mv_pred_flag) return;
    FieldScaleFactors(context, 2, context.picture->TopFieldOrderCnt, st.fieldScaleFactors[0]);
    FieldScaleFactors(context, 4, context.picture->BottomFieldOrderCnt, st.fieldScaleFactors[1]);
    d.scaleFactors = {st.scaleFactors.data(), st.fieldScaleFactors[0].data(), st.fieldScaleFactors[1].data()};
}

void UseListsOfMacroblock(SliceDecoderState& st, DecodingContext& context, const MbInfo& mb) {
    // The slice starts with its frame lists, and the slice loop returns to them after each field macroblock
    // and on an error: a frame macroblock finds them in place.
    if (!mb.fieldFlag) return;
    const std::size_t first = 2 * static_cast<std::size_t>(st.mb.work.CurrMbAddr % 2);
    for (std::size_t l = 0; l < 2; ++l) {
        st.mb.refListSize[l] = context.lists.length[2 + first + l];
        st.mb.refPicIds[l] = st.fieldRefPicIds[first + l].data();
        context.slice.header.num_ref_idx_active[l] = 2 * st.frameActive[l];
    }
}

void UseFrameLists(SliceDecoderState& st, DecodingContext& context) {
    for (std::size_t l = 0; l < 2; ++l) {
        st.mb.refListSize[l] = context.slice.header.slice_type == kSliceI ? 0 : context.lists.length[l];
        st.mb.refPicIds[l] = st.refPicIds[l].data();
        context.slice.header.num_ref_idx_active[l] = st.frameActive[l];
    }
}
