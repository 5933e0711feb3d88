// The variable-length code tables and fixed tables of the MPEG video decoder, checked structurally
// (prefix-free by construction, complete where the standard's tables are, the forbidden codes left out) and
// at known anchors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "playback/mpeg/MpegVlc.h"

namespace {

using mpeg::VlcTable;

// Sum of 2^-length over the codes of a table: 1 for a complete table.
double KraftSum(const VlcTable& table) {
    double sum = 0;
    for (const auto& code : table.Codes()) {
        const auto bits =
            std::count_if(code.bits.begin(), code.bits.end(), [](char c) { return c == '0' || c == '1'; });
        sum += std::ldexp(1.0, -static_cast<int>(bits));
    }
    return sum;
}

// The value of the code that begins `bits` (text of '0' and '1'), with its length.
std::pair<int, int> Decode(const VlcTable& table, const std::string& bits) {
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < 16; ++i)
        next = (next << 1) | (i < bits.size() && bits[i] == '1');
    const auto entry = table.Lookup(next);
    return {entry.value, entry.length};
}

TEST(MpegVideoTablesTest, TablesCoverExactlyTheCodesTheStandardAllows) {
    struct Case {
        const char* name;
        const VlcTable& table;
        double unused;  // share of the code space the standard leaves forbidden
    };
    const Case cases[] = {
        // B-1: the 11-bit values below 24 other than stuffing (15) and escape (8) are forbidden.
        {"B-1", mpeg::AddressIncrementTable(), 24.0 / 2048},
        {"B-2", mpeg::IntraMbTypeTable(), 1.0 / 4},
        {"B-3", mpeg::PredictedMbTypeTable(), 1.0 / 64},
        {"B-4", mpeg::BidirectionalMbTypeTable(), 1.0 / 64},
        {"B-9", mpeg::CodedBlockPatternTable(), 1.0 / 512},
        {"B-10", mpeg::MotionCodeTable(), 3.0 / 256},
        {"B-12", mpeg::DcSizeLumaTable(), 0},
        {"B-13", mpeg::DcSizeChromaTable(), 0},
        // B-14: only codes with twelve leading zeros are forbidden.
        {"B-14", mpeg::CoefficientTableZero(), 1.0 / 4096},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(KraftSum(c.table), 1.0 - c.unused) << c.name;
}

TEST(MpegVideoTablesTest, KnownCodesDecode) {
    struct Case {
        const VlcTable& table;
        const char* bits;
        int value;
        int length;
    };
    const Case cases[] = {
        {mpeg::AddressIncrementTable(), "1", 1, 1},
        {mpeg::AddressIncrementTable(), "00000011000", 33, 11},
        {mpeg::CodedBlockPatternTable(), "111", 60, 3},
        {mpeg::CodedBlockPatternTable(), "000000001", 0, 9},
        {mpeg::CodedBlockPatternTable(), "000000000", 0, 0},
        {mpeg::MotionCodeTable(), "0000001100", 16, 10},
        {mpeg::DcSizeLumaTable(), "00", 1, 2},
        {mpeg::DcSizeLumaTable(), "111111111", 11, 9},
        {mpeg::DcSizeChromaTable(), "00", 0, 2},
        {mpeg::DcSizeChromaTable(), "1111111111", 11, 10},
        {mpeg::CoefficientTableZero(), "0000000000011011", 1, 16},
        {mpeg::CoefficientTableZero(), "000000000000", 0, 0},
        {mpeg::CoefficientTableOne(), "11111111", 15, 8},
        {mpeg::CoefficientTableOne(), "0110", 0, 4},
    };
    for (const Case& c : cases) {
        const auto [value, length] = Decode(c.table, c.bits);
        EXPECT_EQ(length, c.length) << c.bits;
        if (c.length) {
            EXPECT_EQ(value, c.value) << c.bits;
        }
    }
    // Run and level of the longest codes, and the end-of-block and escape markers.
    EXPECT_EQ(mpeg::CoefficientTableZero().Lookup(0x001B).run, 31);
    EXPECT_EQ(mpeg::CoefficientTableZero().Lookup(0x8000).run, mpeg::kRunEndOfBlock);
    EXPECT_EQ(mpeg::CoefficientTableOne().Lookup(0x6000).run, mpeg::kRunEndOfBlock);
    EXPECT_EQ(mpeg::CoefficientTableOne().Lookup(0x0400).run, mpeg::kRunEscape);
}

// Both coefficient tables give every (run, level) pair at most one code.
TEST(MpegVideoTablesTest, CoefficientTablesHaveOneCodePerRunAndLevel) {
    for (const VlcTable* table : {&mpeg::CoefficientTableZero(), &mpeg::CoefficientTableOne()}) {
        std::vector<std::pair<int, int>> pairs;
        for (const auto& code : table->Codes())
            pairs.emplace_back(code.run, code.value);
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end()), pairs.end());
        EXPECT_EQ(pairs.size(), 113u);
    }
}

TEST(MpegVideoTablesTest, ScansArePermutationsWithTheirKnownStarts) {
    for (const auto* scan : {&mpeg::kZigzagScan, &mpeg::kAlternateScan}) {
        auto sorted = *scan;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ((std::vector<int>(mpeg::kZigzagScan.begin(), mpeg::kZigzagScan.begin() + 6)),
              (std::vector<int>{0, 1, 8, 16, 9, 2}));
    EXPECT_EQ((std::vector<int>(mpeg::kAlternateScan.begin(), mpeg::kAlternateScan.begin() + 6)),
              (std::vector<int>{0, 8, 16, 24, 1, 9}));
    EXPECT_EQ(mpeg::kZigzagScan[63], 63);
    EXPECT_EQ(mpeg::kAlternateScan[63], 63);
}

TEST(MpegVideoTablesTest, DefaultIntraMatrixAndNonLinearScaleAnchors) {
    EXPECT_EQ(mpeg::kDefaultIntraMatrix[0], 8);
    EXPECT_EQ(mpeg::kDefaultIntraMatrix[7], 34);
    EXPECT_EQ(mpeg::kDefaultIntraMatrix[56], 27);
    EXPECT_EQ(mpeg::kDefaultIntraMatrix[63], 83);
    // Symmetric about the diagonal only in its first rows; strictly rising along the last row.
    for (int i = 57; i < 64; ++i)
        EXPECT_GT(mpeg::kDefaultIntraMatrix[static_cast<std::size_t>(i)],
                  mpeg::kDefaultIntraMatrix[static_cast<std::size_t>(i - 1)]);
    const std::pair<int, int> scale[] = {{1, 1},   {8, 8},   {9, 10},  {16, 24},
                                         {17, 28}, {24, 56}, {25, 64}, {31, 112}};
    for (const auto& [code, value] : scale)
        EXPECT_EQ(mpeg::kNonLinearQuantiserScale[static_cast<std::size_t>(code)], value) << code;
    EXPECT_TRUE(std::is_sorted(mpeg::kNonLinearQuantiserScale.begin(), mpeg::kNonLinearQuantiserScale.end()));
}

}  // namespace
