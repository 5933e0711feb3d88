/*
 * Builds the dequantisation tables in two stages: the parameter sets are first resolved to eight
 * weight lists, then each weight is multiplied by its norm factor and shifted by the QP. The
 * resolved lists are only pointers, partly into the parameter sets, and are used up within the
 * call. To skip needless rebuilding, the update path keeps its own copy of the weights and
 * compares by value. Scaling of the luma DC values stands apart and uses no table itself.
 */
#include "h264/pipeline/DequantTables.h"

#include <cstring>

#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/ScalingTables.h"

namespace {

const uint8_t* DefaultList(int i) {
    switch (i) {
        case 0:
        case 1:
        case 2:
            return kDefault4x4Intra.data();
        case 3:
        case 4:
        case 5:
            return kDefault4x4Inter.data();
        case 6:
            return kDefault8x8Intra.data();
        default:
            return kDefault8x8Inter.data();
    }
}

const uint8_t* OwnList(const uint8_t (&lists4x4)[6][16], const uint8_t (&lists8x8)[2][64], int i) {
    return i < 6 ? lists4x4[i] : lists8x8[i - 6];
}

// The first list of each kind (0, 3 Intra/Inter 4x4; 6, 7 the 8x8 lists) has no list before it to copy.
bool FallsBackToPrevious(int i) {
    return i == 1 || i == 2 || i == 4 || i == 5;
}

}  // namespace

// The pointers returned may lead into sps or pps, so they hold only while both sets exist
// unchanged.
WeightLists ChooseWeightLists(const SeqParamSet& sps, const PicParamSet& pps, int scalingMatrixFlag) {
    WeightLists w;
    for (int i = 0; i < 8; ++i)
        w.list[i] = i < 6 ? kFlat4x4.data() : kFlat8x8.data();
    if (!scalingMatrixFlag) return w;

    if (sps.seq_scaling_matrix_present_flag) {  // fall-back rule set A
        // Ascending order is required: a list that falls back copies the choice just made for the
        // one before it, so if only list 0 is sent, lists 1 and 2 both end up with it.
        for (int i = 0; i < 8; ++i) {
            if (sps.seq_scaling_list_present_flag[i])
                w.list[i] = sps.UseDefaultScalingMatrixFlag[i]
                                ? DefaultList(i)
                                : OwnList(sps.ScalingList4x4, sps.ScalingList8x8, i);
            else
                w.list[i] = FallsBackToPrevious(i) ? w.list[i - 1] : DefaultList(i);
        }
    }
    // Runs after the sequence lists so that it can override them, and so that lists 0, 3, 6 and 7,
    // when not sent here, can keep the sequence set's choice.
    if (pps.pic_scaling_matrix_present_flag) {
        for (int i = 0; i < 8; ++i) {
            if (pps.pic_scaling_list_present_flag[i])
                w.list[i] = pps.UseDefaultScalingMatrixFlag[i]
                                ? DefaultList(i)
                                : OwnList(pps.ScalingList4x4, pps.ScalingList8x8, i);
            else if (FallsBackToPrevious(i))
                w.list[i] = w.list[i - 1];
            else if (!sps.seq_scaling_matrix_present_flag)  // rule set A; with an SPS matrix (set B) it stays
                w.list[i] = DefaultList(i);
        }
    }
    return w;
}

int ScalingMatrixFlagFor(const SeqParamSet& sps, const PicParamSet& pps) {
    if (sps.profile_idc == 66 || sps.profile_idc == 77) return 0;
    return sps.seq_scaling_matrix_present_flag || pps.pic_scaling_matrix_present_flag ? 1 : 0;
}

namespace {

// Every 6 QP steps reuse the same norm factor with one more shift, doubling the entry. The extra
// shift by 2 suits the common (level * entry + 32) >> 6: weight 16 and factor 10 at QP 0 give 640,
// which turns level 1 into 10.
void Build4x4(const WeightLists& w, DequantTables& tables) {
    for (int i = 0; i < 6; ++i)
        for (int qp = 0; qp < kQpCount; ++qp)
            for (int k = 0; k < 16; ++k)
                tables.Dequant4x4[i][qp][k] = (w.list[i][k] * kNormAdjust4x4[qp % 6][k]) << (qp / 6 + 2);
}

// Index 0 takes list 6 and index 1 list 7. The shift has no extra 2 here, as the 8x8 scaling is
// defined with a divisor four times larger.
void Build8x8(const WeightLists& w, DequantTables& tables) {
    for (int i = 0; i < 2; ++i)
        for (int qp = 0; qp < kQpCount; ++qp)
            for (int k = 0; k < 64; ++k)
                tables.Dequant8x8[i][qp][k] = (w.list[6 + i][k] * kNormAdjust8x8[qp % 6][k]) << (qp / 6);
}

// Whether `held` (Count lists of Size weights) equals the lists of w from `first` on; if not, it takes them.
template <size_t Count, size_t Size>
bool HoldsOrTakes(uint8_t (&held)[Count][Size], const WeightLists& w, int first) {
    // One differing list is enough to copy all Count lists, so the held weights never mix old and
    // new.
    bool same = true;
    for (size_t i = 0; i < Count; ++i)
        same = same && std::memcmp(held[i], w.list[first + static_cast<int>(i)], Size) == 0;
    if (same) return true;
    for (size_t i = 0; i < Count; ++i)
        std::memcpy(held[i], w.list[first + static_cast<int>(i)], Size);
    return false;
}

}  // namespace

void BuildDequantTables(const SeqParamSet& sps, const PicParamSet& pps, int scalingMatrixFlag,
                        DequantTables& tables) {
    const WeightLists w = ChooseWeightLists(sps, pps, scalingMatrixFlag);
    Build4x4(w, tables);
    if (pps.transform_8x8_mode_flag) Build8x8(w, tables);
}

void UpdateDequantTables(const SeqParamSet& sps, const PicParamSet& pps, int scalingMatrixFlag,
                         DequantTables& tables, DequantWeights& held) {
    const WeightLists w = ChooseWeightLists(sps, pps, scalingMatrixFlag);
    // HoldsOrTakes must come first: with the flag tested first, the short circuit would skip the
    // copy on the first build, and the held weights would not match the tables.
    if (!HoldsOrTakes(held.lists4x4, w, 0) || !held.has4x4) {
        Build4x4(w, tables);
        held.has4x4 = true;
    }
    // Leaves the 8x8 table and its held weights untouched together, so they still agree when a
    // later set enables the transform.
    if (!pps.transform_8x8_mode_flag) return;
    if (!HoldsOrTakes(held.lists8x8, w, 6) || !held.has8x8) {
        Build8x8(w, tables);
        held.has8x8 = true;
    }
}

// Works in place. Value 10 with scale 640 gives (6400 + 128) >> 8 = 25.
void DequantLumaDc(int16_t* values, int32_t scale) {
    // Widened: a damaged stream's values and scale can pass 32 bits together.
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<int16_t>((int64_t{values[i]} * scale + 128) >> 8);
}
