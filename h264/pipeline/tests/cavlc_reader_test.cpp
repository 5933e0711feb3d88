// The CAVLC macroblock reader on hand-written bits: the skip run, nC prediction, QP wrapping, the coded
// block pattern table, and the values outside their ranges that must neither index a table nor select a
// missing reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/pipeline/CodedBlockPattern.h"
#include "h264/pipeline/DequantTables.h"
#include "h264/pipeline/H264SyntaxReaderCavlc.h"
#include "h264/pipeline/tests/support/MbTestPicture.h"

namespace {

struct Bits {
    explicit Bits(BitWriter w) {
        w.Trailing();
        bytes = w.Bytes();
        InitBitReader(reader, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    std::vector<uint8_t> bytes;
    BitReader reader;
};

// Each column of Table 9-4 orders all 48 patterns of 4:2:0; the first codes are the likeliest patterns.
TEST(CodedBlockPattern, EachColumnIsAPermutationWithTheStandardsFirstCodes) {
    for (const bool intra : {true, false}) {
        std::vector<int32_t> seen;
        for (uint32_t codeNum = 0; codeNum <= kMaxCbpCodeNum; ++codeNum)
            seen.push_back(CodedBlockPatternOf(codeNum, 1, intra));
        std::sort(seen.begin(), seen.end());
        for (int32_t i = 0; i < 48; ++i)
            EXPECT_EQ(seen[static_cast<size_t>(i)], i);
    }
    EXPECT_EQ(CodedBlockPatternOf(0, 1, true), 47);
    EXPECT_EQ(CodedBlockPatternOf(0, 1, false), 0);
    EXPECT_EQ(CodedBlockPatternOf(3, 1, true), 0);
    EXPECT_EQ(CodedBlockPatternOf(47, 1, false), 41);
    EXPECT_EQ(CodedBlockPatternOf(0, 0, true), 15);
}

// A codeNum beyond Table 9-4 (or a format it has no column for) gives -1 instead of a read past the table,
// and the reader flags the slice.
TEST(CodedBlockPattern, CodesOutsideTheTableAreErrors) {
    EXPECT_EQ(CodedBlockPatternOf(48, 1, true), -1);
    EXPECT_EQ(CodedBlockPatternOf(16, 0, false), -1);
    EXPECT_EQ(CodedBlockPatternOf(3, 3, false), -1);
    EXPECT_EQ(CodedBlockPatternOf(0xFFFFFFFEu, 1, false), -1);

    MbTestPicture picture(2, 2, kSliceP);
    H264SyntaxReader_cavlc reader;
    BitWriter w;
    w.UE(48);
    Bits bits(w);
    EXPECT_EQ(reader.ReadCodedBlockPattern(picture.context, bits.reader, false), -1);
    EXPECT_EQ(picture.context.error, 1);
}

TEST(CavlcReader, SkipRunCountsDownAndMayOutliveTheSliceData) {
    MbTestPicture picture(4, 1, kSliceP);
    H264SyntaxReader_cavlc reader;
    BitWriter w;
    w.UE(0);  // mb_skip_run 0: mb_type follows at once
    w.UE(0);  // P_L0_16x16
    w.UE(3);  // then a run of three to the end of the slice
    Bits bits(w);
    reader.StartSlice(picture.context, bits.reader);
    MbInfo mb;
    EXPECT_EQ(reader.ReadMbType(picture.context, mb, bits.reader), 0);
    EXPECT_EQ(mb.kind, 1);
    EXPECT_EQ(reader.HasPendingSkipRun(), 0);
    for (int i = 0; i < 3; ++i) {
        MbInfo skipped;
        EXPECT_EQ(reader.ReadMbType(picture.context, skipped, bits.reader), 1);
        EXPECT_EQ(skipped.kind, 0);
        EXPECT_EQ(reader.HasPendingSkipRun(), i < 2 ? 1 : 0) << i;
    }
    EXPECT_EQ(reader.IsEndOfSlice(bits.reader, 1), 1);
}

// nC from the neighbours' saved counts: a missing side leaves the other's count, both missing give 0.
TEST(CavlcReader, PredictTotalCoeffTakesTheAvailableSideOrTheRoundedMean) {
    CountCache cache;
    cache.fill(0);
    const int cell = kCountCellOfBlock[0];
    const struct {
        int8_t left, above;
        int expected;
    } cases[] = {{kCountNotAvailable, 5, 5},
                 {7, kCountNotAvailable, 7},
                 {kCountNotAvailable, kCountNotAvailable, 0},
                 {3, 4, 4},
                 {16, 16, 16},
                 {0, 1, 1}};
    for (const auto& c : cases) {
        cache[static_cast<size_t>(cell - 1)] = c.left;
        cache[static_cast<size_t>(cell - 8)] = c.above;
        EXPECT_EQ(PredictTotalCoeff(cache, 0), c.expected) << int(c.left) << " " << int(c.above);
    }
}

// The coeff_token table looked up from the two cells is the table of the predicted nC (0..1, 2..3, 4..7,
// 8 and more) for every pair of counts and missing sides.
TEST(CavlcReader, TokenTableOfBlockIsTheTableOfThePredictedNc) {
    CountCache cache;
    cache.fill(0);
    std::vector<int8_t> values;
    for (int8_t count = 0; count <= 16; ++count)
        values.push_back(count);
    values.push_back(kCountNotAvailable);
    for (const int block : {0, 5, 15, 16, 23}) {
        const int cell = kCountCellOfBlock[static_cast<size_t>(block)];
        for (const int8_t left : values)
            for (const int8_t above : values) {
                cache[static_cast<size_t>(cell - 1)] = left;
                cache[static_cast<size_t>(cell - 8)] = above;
                const int nC = PredictTotalCoeff(cache, block);
                const int expected = nC < 2 ? 0 : nC < 4 ? 1 : nC < 8 ? 2 : 3;
                EXPECT_EQ(TokenTableOfBlock(cache, block), expected)
                    << block << " " << int(left) << " " << int(above);
            }
    }
}

// B sub_mb_type 13 lies beyond Table 7-18: the slice is flagged and the block reads as direct.
TEST(CavlcReader, SubMbTypeBeyondTheTableIsAnError) {
    MbTestPicture picture(1, 1, kSliceB);
    H264SyntaxReader_cavlc reader;
    BitWriter w;
    for (const uint32_t value : {1u, 13u, 12u, 0u})
        w.UE(value);
    Bits bits(w);
    MbInfo mb;
    reader.ReadSubMbTypes(picture.context, mb, bits.reader);
    EXPECT_EQ(picture.context.error, 1);
    EXPECT_EQ(mb.subKind, (std::array<uint8_t, 4>{kSub8x8, kSubDirect, kSub4x4, kSubDirect}));
    EXPECT_EQ(mb.predFlags, (std::array<uint8_t, 4>{kPredL0, kPredBi, kPredBi, kPredBi}));
}

// A reference index at or beyond the entries its list holds fails the read before anything selects the
// missing picture; a valid one records the picture's identity.
TEST(CavlcReader, ReferenceIndexOutsideTheListFails) {
    for (const int32_t refIdx : {1, 2}) {
        MbTestPicture picture(1, 1, kSliceP);
        picture.Header().num_ref_idx_active[0] = 3;  // the header allows 3, the list holds 2
        const std::array<int32_t, 2> ids = {40, 42};
        picture.context.refListSize = {2, 0};
        picture.context.refPicIds = {ids.data(), nullptr};
        H264SyntaxReader_cavlc reader;
        StartSliceMbs(picture.context);
        picture.Setup(0, kMb16x16);
        MbInfo& mb = picture.context.mbInfo[0];
        BitWriter w;
        w.UE(static_cast<uint64_t>(refIdx));
        Bits bits(w);
        EXPECT_EQ(reader.ReadRefIdx(picture.context, mb, bits.reader), refIdx < 2 ? 0 : -1) << refIdx;
        if (refIdx < 2) {
            EXPECT_EQ(picture.context.motion.refIdx[0][1][1], 1);
            EXPECT_EQ(picture.context.motion.refId[0][1][1], 42);
        } else {
            EXPECT_EQ(picture.context.motion.refIdx[0][0][0], -1);
        }
    }
}

// mb_qp_delta wraps once into 0..51 (50 + 3 gives 1); a sum still outside after one wrap gives QP 28 and
// flags the slice.
TEST(CavlcReader, QpDeltaWrapsOnceThenFallsBackTo28) {
    const struct {
        int32_t qp, delta, expected, error;
    } cases[] = {{50, 3, 1, 0}, {1, -3, 50, 0}, {26, 25, 51, 0}, {0, -60, 28, 1}, {51, 60, 28, 1}};
    for (const auto& c : cases) {
        MbTestPicture picture(1, 1, kSliceP);
        DequantTables tables{};
        picture.context.dequant = &tables;
        H264SyntaxReader_cavlc reader;
        StartSliceMbs(picture.context);
        picture.Setup(0, kMb16x16);
        MbInfo& mb = picture.context.mbInfo[0];
        mb.kind = kMb16x16;
        mb.qp = c.qp;
        BitWriter w;
        w.UE(8);  // inter coded_block_pattern 5: luma blocks 0 and 2
        w.SE(c.delta);
        for (int block = 0; block < 8; ++block)
            w.Pattern("1");  // coeff_token nC 0: no coefficient
        Bits bits(w);
        reader.ReadResidual(picture.context, mb, bits.reader);
        EXPECT_EQ(mb.qp, c.expected) << c.qp << " + " << c.delta;
        EXPECT_EQ(picture.context.error, c.error);
        EXPECT_EQ(reader.IsEndOfSlice(bits.reader, 1), 1);
    }
}

}  // namespace
