// Dequantisation tables: per scaling list and QP, the factor that turns a decoded level at a coefficient
// position into its scaled value with one multiplication, (level * entry + 32) >> 6. Each folds the weight
// of the active scaling matrix (7.4.2.1.1), normAdjust (8.5.9) and the power of two of the QP.
#pragma once

#include <cstdint>

struct SeqParamSet;
struct PicParamSet;

inline constexpr int kQpCount = 52;

struct DequantTables {
    // [list: 0 Intra Y, 1 Intra Cb, 2 Intra Cr, 3 Inter Y, 4 Inter Cb, 5 Inter Cr][QP][4x + y]
    int32_t Dequant4x4[6][kQpCount][16];
    // [0 Intra Y, 1 Inter Y][QP][8x + y]
    int32_t Dequant8x8[2][kQpCount][64];
};

// The eight weight lists (0..5 the 4x4 lists, 6 and 7 the 8x8 luma lists) by the fall-back rules of
// Table 7-2; flat lists when scalingMatrixFlag is 0.
struct WeightLists {
    const uint8_t* list[8];
};
WeightLists ChooseWeightLists(const SeqParamSet& sps, const PicParamSet& pps, int scalingMatrixFlag);

// 1 when the sets carry a scaling matrix that applies: never for profile_idc 66 and 77.
int ScalingMatrixFlagFor(const SeqParamSet& sps, const PicParamSet& pps);

// Rewrites Dequant4x4 always and Dequant8x8 only when the picture parameter set enables the 8x8 transform.
void BuildDequantTables(const SeqParamSet& sps, const PicParamSet& pps, int scalingMatrixFlag,
                        DequantTables& tables);

// The weights a DequantTables holds, by value: what UpdateDequantTables compares the sets' weights with.
struct DequantWeights {
    uint8_t lists4x4[6][16] = {};
    uint8_t lists8x8[2][64] = {};
    bool has4x4 = false;  // Dequant4x4 holds lists4x4
    bool has8x8 = false;  // Dequant8x8 holds lists8x8
};

// As BuildDequantTables, but rewrites only the tables whose weights differ from those `held` says they hold:
// a slice whose sets give the same weights as the slice before (the usual case) builds nothing, and a set
// replaced under the same id with other weights is told by its values.
void UpdateDequantTables(const SeqParamSet& sps, const PicParamSet& pps, int scalingMatrixFlag,
                         DequantTables& tables, DequantWeights& held);

// Scales the 16 Intra 16x16 luma DC values after their Hadamard transform: (v * scale + 128) >> 8, its low
// 16 bits kept.
void DequantLumaDc(int16_t* values, int32_t scale);
