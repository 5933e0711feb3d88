#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/DequantTables.h"
#include "h264/pipeline/ScalingTables.h"

namespace {

template <size_t Count>
bool IsPermutation(const std::array<uint8_t, Count>& scan) {
    std::vector<int> sorted(scan.begin(), scan.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(Count);
    std::iota(all.begin(), all.end(), 0);
    return sorted == all;
}

// Weights of a default list grow with both frequencies and are the same for (x, y) and (y, x).
template <size_t Count>
void ExpectSymmetricAndRising(const std::array<uint8_t, Count>& list, int n, const char* name) {
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            EXPECT_EQ(list[n * x + y], list[n * y + x]) << name << " " << x << "," << y;
            if (x + 1 < n) {
                EXPECT_LE(list[n * x + y], list[n * (x + 1) + y]) << name << " " << x << "," << y;
            }
            if (y + 1 < n) {
                EXPECT_LE(list[n * x + y], list[n * x + y + 1]) << name << " " << x << "," << y;
            }
        }
}

TEST(ScalingTablesTest, ConstantTablesHaveTheStandardsShape) {
    EXPECT_TRUE(IsPermutation(kFieldScan4x4));
    EXPECT_TRUE(IsPermutation(kFieldScan8x8));
    EXPECT_EQ(std::vector<int>(kFieldScan4x4.begin(), kFieldScan4x4.end()),
              (std::vector<int>{0, 1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(std::vector<int>(kFieldScan8x8.begin(), kFieldScan8x8.begin() + 8),
              (std::vector<int>{0, 1, 2, 8, 9, 3, 4, 10}));
    // The field scans go down before they go across: no position comes before one above it in its column.
    for (int k = 0; k < 64; ++k)
        for (int j = k + 1; j < 64; ++j)
            if (kFieldScan8x8[k] / 8 == kFieldScan8x8[j] / 8) {
                EXPECT_LT(kFieldScan8x8[k] % 8, kFieldScan8x8[j] % 8);
            }

    ExpectSymmetricAndRising(kDefault4x4Intra, 4, "Default_4x4_Intra");
    ExpectSymmetricAndRising(kDefault4x4Inter, 4, "Default_4x4_Inter");
    ExpectSymmetricAndRising(kDefault8x8Intra, 8, "Default_8x8_Intra");
    ExpectSymmetricAndRising(kDefault8x8Inter, 8, "Default_8x8_Inter");
    // The 4x4 defaults are constant along each anti-diagonal; the corners are the first and last values.
    for (int x = 0; x + 1 < 4; ++x)
        for (int y = 1; y < 4; ++y) {
            EXPECT_EQ(kDefault4x4Intra[4 * x + y], kDefault4x4Intra[4 * (x + 1) + y - 1]);
            EXPECT_EQ(kDefault4x4Inter[4 * x + y], kDefault4x4Inter[4 * (x + 1) + y - 1]);
        }
    EXPECT_EQ(kDefault4x4Intra[0], 6);
    EXPECT_EQ(kDefault4x4Intra[15], 42);
    EXPECT_EQ(kDefault4x4Inter[15], 34);
    EXPECT_EQ(kDefault8x8Intra[63], 42);
    EXPECT_EQ(kDefault8x8Inter[0], 9);
    EXPECT_EQ(kDefault8x8Inter[63], 35);
    EXPECT_TRUE(std::all_of(kFlat4x4.begin(), kFlat4x4.end(), [](uint8_t v) { return v == 16; }));
    EXPECT_TRUE(std::all_of(kFlat8x8.begin(), kFlat8x8.end(), [](uint8_t v) { return v == 16; }));

    EXPECT_EQ(std::vector<int>(kNormAdjust4x4[0].begin(), kNormAdjust4x4[0].begin() + 6),
              (std::vector<int>{10, 13, 10, 13, 13, 16}));
    EXPECT_EQ(std::vector<int>(kNormAdjust8x8[0].begin(), kNormAdjust8x8[0].begin() + 8),
              (std::vector<int>{20, 19, 25, 19, 20, 19, 25, 19}));
    int max4 = 0, max8 = 0;
    for (int m = 0; m < 6; ++m) {
        max4 = std::max(max4, int(*std::max_element(kNormAdjust4x4[m].begin(), kNormAdjust4x4[m].end())));
        max8 = std::max(max8, int(*std::max_element(kNormAdjust8x8[m].begin(), kNormAdjust8x8[m].end())));
        // Both tables are symmetric in x and y.
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y) {
                EXPECT_EQ(kNormAdjust8x8[m][8 * x + y], kNormAdjust8x8[m][8 * y + x]);
                if (x < 4 && y < 4) {
                    EXPECT_EQ(kNormAdjust4x4[m][4 * x + y], kNormAdjust4x4[m][4 * y + x]);
                }
            }
    }
    EXPECT_EQ(max4, 29);
    EXPECT_EQ(max8, 58);
}

std::unique_ptr<DequantTables> Build(const SeqParamSet& sps, const PicParamSet& pps) {
    auto tables = std::make_unique<DequantTables>();
    BuildDequantTables(sps, pps, ScalingMatrixFlagFor(sps, pps), *tables);
    return tables;
}

// The standard's scaling of 8.5.12.1 for one coefficient (not the DC values of 8.5.10 and 8.5.11).
int StandardScale4x4(int level, int weight, int normAdjust, int qp) {
    const int levelScale = weight * normAdjust;
    if (qp >= 24) return (level * levelScale) << (qp / 6 - 4);
    return (level * levelScale + (1 << (3 - qp / 6))) >> (4 - qp / 6);
}
int StandardScale8x8(int level, int weight, int normAdjust, int qp) {
    const int levelScale = weight * normAdjust;
    if (qp >= 36) return (level * levelScale) << (qp / 6 - 6);
    return (level * levelScale + (1 << (5 - qp / 6))) >> (6 - qp / 6);
}

TEST(DequantTablesTest, TablesGiveTheStandardsScalingForEveryQp) {
    SeqParamSet sps;
    sps.profile_idc = 100;
    sps.seq_scaling_matrix_present_flag = 1;  // every list absent: the defaults
    PicParamSet pps;
    pps.transform_8x8_mode_flag = 1;
    const auto t = Build(sps, pps);
    for (int qp = 0; qp < kQpCount; ++qp)
        for (int level : {1, -1, 7, -300, 2047}) {
            for (int k = 0; k < 16; ++k) {
                const int ours = (level * t->Dequant4x4[3][qp][k] + 32) >> 6;
                EXPECT_EQ(ours, StandardScale4x4(level, kDefault4x4Inter[k], kNormAdjust4x4[qp % 6][k], qp))
                    << qp << " " << k;
            }
            for (int k = 0; k < 64; ++k) {
                const int ours = (level * t->Dequant8x8[0][qp][k] + 32) >> 6;
                EXPECT_EQ(ours, StandardScale8x8(level, kDefault8x8Intra[k], kNormAdjust8x8[qp % 6][k], qp))
                    << qp << " " << k;
            }
        }
}

TEST(DequantTablesTest, FlatTablesAndDcScaling) {
    SeqParamSet sps;
    sps.profile_idc = 66;
    PicParamSet pps;
    pps.transform_8x8_mode_flag = 1;
    const auto t = Build(sps, pps);
    EXPECT_EQ(t->Dequant4x4[0][0][0], 640);
    EXPECT_EQ(t->Dequant4x4[0][28][0], 16384);
    EXPECT_EQ((1 * t->Dequant4x4[0][28][0] + 32) >> 6, 256);
    EXPECT_EQ(t->Dequant8x8[0][28][0], 8192);
    EXPECT_EQ((1 * t->Dequant8x8[0][28][0] + 32) >> 6, 128);
    // Chroma DC at QPc 28: a single level of 1 becomes 128 in each position.
    EXPECT_EQ((1 * t->Dequant4x4[1][28][0]) >> 7, 128);
    int max = 0;
    for (const auto& list : t->Dequant4x4)
        for (const auto& row : list)
            max = std::max(max, *std::max_element(row, row + 16));
    EXPECT_LT(max, 1 << 23);

    int16_t dc[16] = {1, -1};
    DequantLumaDc(dc, 16384);
    EXPECT_EQ(dc[0], 64);
    EXPECT_EQ(dc[1], -64);
    int16_t values[16] = {1, -2, 6, -7};
    DequantLumaDc(values, 1000);
    EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{4, -8, 23, -27}));
}

// A damaged stream can give DC values and scales whose product passes 32 bits (a hardware-path fuzz input had
// -14458 at a scale of 163840): the result keeps the low 16 bits of the scaled value, as the AC levels do,
// with no overflow on the way.
TEST(DequantTablesTest, LumaDcBeyondThirtyTwoBitsKeepsTheLowBits) {
    int16_t values[16] = {-14458, 32767, -32768, 1};
    DequantLumaDc(values, 163840);
    // (v * scale + 128) >> 8 modulo 2^16: -9253120, 20970880, -20971520 and 640.
    EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{-12544, -640, 0, 640}));
}

TEST(DequantTablesTest, FallBackRules) {
    SeqParamSet sps;
    sps.profile_idc = 100;
    PicParamSet pps;
    // Only list 0 sent in the SPS: lists 1, 2 copy it; 3 is the inter default and 4, 5 copy that.
    sps.seq_scaling_matrix_present_flag = 1;
    sps.seq_scaling_list_present_flag[0] = 1;
    std::fill(std::begin(sps.ScalingList4x4[0]), std::end(sps.ScalingList4x4[0]), 50);
    WeightLists w = ChooseWeightLists(sps, pps, ScalingMatrixFlagFor(sps, pps));
    EXPECT_EQ(w.list[1], sps.ScalingList4x4[0]);
    EXPECT_EQ(w.list[2], sps.ScalingList4x4[0]);
    EXPECT_EQ(w.list[3], kDefault4x4Inter.data());
    EXPECT_EQ(w.list[5], kDefault4x4Inter.data());
    EXPECT_EQ(w.list[6], kDefault8x8Intra.data());
    EXPECT_EQ(w.list[7], kDefault8x8Inter.data());

    // A PPS matrix with lists 0 and 3 absent keeps the SPS's lists (rule set B)...
    pps.pic_scaling_matrix_present_flag = 1;
    pps.pic_scaling_list_present_flag[1] = 1;
    std::fill(std::begin(pps.ScalingList4x4[1]), std::end(pps.ScalingList4x4[1]), 70);
    w = ChooseWeightLists(sps, pps, 1);
    EXPECT_EQ(w.list[0], sps.ScalingList4x4[0]);
    EXPECT_EQ(w.list[1], pps.ScalingList4x4[1]);
    EXPECT_EQ(w.list[2], pps.ScalingList4x4[1]);
    EXPECT_EQ(w.list[3], kDefault4x4Inter.data());
    // ... and takes the defaults when the SPS has none (rule set A).
    sps.seq_scaling_matrix_present_flag = 0;
    w = ChooseWeightLists(sps, pps, 1);
    EXPECT_EQ(w.list[0], kDefault4x4Intra.data());
    EXPECT_EQ(w.list[3], kDefault4x4Inter.data());
    // A list sent with its default flag is the default list.
    pps.UseDefaultScalingMatrixFlag[1] = 1;
    EXPECT_EQ(ChooseWeightLists(sps, pps, 1).list[1], kDefault4x4Intra.data());

    // Baseline and main profile sets never use matrices.
    sps.profile_idc = 77;
    EXPECT_EQ(ScalingMatrixFlagFor(sps, pps), 0);
    EXPECT_EQ(ChooseWeightLists(sps, pps, 0).list[0], kFlat4x4.data());
}

TEST(DequantTablesTest, AsymmetricListsMeetTheirFrequencies) {
    SeqParamSet sps;
    sps.profile_idc = 100;
    PicParamSet pps;
    pps.pic_scaling_matrix_present_flag = 1;
    pps.pic_scaling_list_present_flag[0] = 1;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            pps.ScalingList4x4[0][4 * x + y] = static_cast<uint8_t>(16 + 8 * x);  // heavier high columns
    const auto t = Build(sps, pps);
    // Position (x 3, y 0) is index 12; (x 0, y 3) index 3: both have the same normAdjust class.
    EXPECT_EQ(t->Dequant4x4[0][0][12], 40 * 13 << 2);
    EXPECT_EQ(t->Dequant4x4[0][0][3], 16 * 13 << 2);
}

TEST(DequantTablesTest, WithoutThe8x8TransformThe8x8TableIsLeftAlone) {
    SeqParamSet sps;
    sps.profile_idc = 100;
    PicParamSet pps;
    auto tables = std::make_unique<DequantTables>();
    std::fill(&tables->Dequant8x8[0][0][0], &tables->Dequant8x8[0][0][0] + 2 * kQpCount * 64, 12345);
    BuildDequantTables(sps, pps, 0, *tables);
    EXPECT_EQ(tables->Dequant8x8[1][51][63], 12345);
    EXPECT_EQ(tables->Dequant4x4[5][51][15], 16 * 23 << 10);
}

bool Same4x4(const DequantTables& a, const DequantTables& b) {
    return std::equal(&a.Dequant4x4[0][0][0], &a.Dequant4x4[0][0][0] + 6 * kQpCount * 16,
                      &b.Dequant4x4[0][0][0]);
}
bool Same8x8(const DequantTables& a, const DequantTables& b) {
    return std::equal(&a.Dequant8x8[0][0][0], &a.Dequant8x8[0][0][0] + 2 * kQpCount * 64,
                      &b.Dequant8x8[0][0][0]);
}

TEST(DequantTablesTest, UpdatedTablesFollowASetReplacedUnderTheSameId) {
    SeqParamSet sps;
    sps.profile_idc = 100;
    PicParamSet pps;  // flat weights, no 8x8 transform
    auto tables = std::make_unique<DequantTables>();
    DequantWeights held;
    UpdateDequantTables(sps, pps, ScalingMatrixFlagFor(sps, pps), *tables, held);
    EXPECT_TRUE(Same4x4(*tables, *Build(sps, pps)));

    // The set arrives again under its id with its own Inter Y lists and the 8x8 transform.
    pps.pic_scaling_matrix_present_flag = 1;
    pps.transform_8x8_mode_flag = 1;
    pps.pic_scaling_list_present_flag[3] = 1;
    pps.pic_scaling_list_present_flag[7] = 1;
    for (int k = 0; k < 16; ++k)
        pps.ScalingList4x4[3][k] = static_cast<uint8_t>(8 + k);
    for (int k = 0; k < 64; ++k)
        pps.ScalingList8x8[1][k] = static_cast<uint8_t>(70 - k);
    UpdateDequantTables(sps, pps, ScalingMatrixFlagFor(sps, pps), *tables, held);
    const auto replaced = Build(sps, pps);
    EXPECT_TRUE(Same4x4(*tables, *replaced));
    EXPECT_TRUE(Same8x8(*tables, *replaced));

    // Only one weight of the 8x8 list changes: the 8x8 tables follow it.
    pps.ScalingList8x8[1][63] = 200;
    UpdateDequantTables(sps, pps, ScalingMatrixFlagFor(sps, pps), *tables, held);
    EXPECT_TRUE(Same8x8(*tables, *Build(sps, pps)));

    // And back to flat weights.
    PicParamSet flat;
    flat.transform_8x8_mode_flag = 1;
    UpdateDequantTables(sps, flat, ScalingMatrixFlagFor(sps, flat), *tables, held);
    const auto flatTables = Build(sps, flat);
    EXPECT_TRUE(Same4x4(*tables, *flatTables));
    EXPECT_TRUE(Same8x8(*tables, *flatTables));
}

}  // namespace
