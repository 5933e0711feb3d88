// The CABAC decoders of ref_idx, mvd, mb_qp_delta, coded_block_pattern, the intra prediction modes and
// transform_size_8x8_flag: values written with the binarisations of clause 9.3.2 of ISO/IEC 14496-10 on the
// ctxIdx of clause 9.3.3.1 (derived here from the neighbours as the standard states it) come back; codes
// longer than any stream can carry end bounded and are reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "h264/pipeline/NeighbourCaches.h"
#include "h264/pipeline/tests/support/CabacRoundTrip.h"

namespace {

// U binarisation: value ones, then a zero; bin 0 on first, bin 1 on second, the rest on rest.
void WriteUnary(CabacRoundTrip& trip, int value, int first, int second, int rest) {
    // Runs value + 1 times, so the closing zero is included: value 0 writes a single 0 on first,
    // value 2 writes 1 on first, 1 on second and 0 on rest.
    for (int i = 0; i <= value; ++i)
        trip.Bin(i == 0 ? first : i == 1 ? second : rest, i < value ? 1 : 0);
}

struct RefIdxCase {
    int blockIdx;
    std::array<int8_t, kCacheCells> refIdx;
    std::array<uint8_t, kCacheCells> direct;
    int value;
    // Chooses the reading form for this case, so one bin string is read with random switches
    // between the window and the stream decoder.
    bool window;
};

TEST(CabacRefIdx, BothFormsReadTheUnaryCodeOnNeighbourContexts) {
    for (int sliceType : {0, 1}) {
        std::mt19937 rng(static_cast<uint32_t>(40 + sliceType));
        std::vector<RefIdxCase> cases;
        for (int i = 0; i < 300; ++i) {
            // Block 0 to 15 and value 0 to 6, so codes run from one bin to seven and reach the
            // contexts for bin 0, bin 1 and the later bins.
            RefIdxCase c{static_cast<int>(rng() % 16), {}, {}, static_cast<int>(rng() % 7), rng() % 2 == 0};
            // Gives -2 to 2. The cast to int comes before the subtraction because rng() is
            // unsigned and would wrap below zero.
            for (auto& r : c.refIdx)
                r = static_cast<int8_t>(static_cast<int>(rng() % 5) - 2);
            for (auto& d : c.direct)
                d = static_cast<uint8_t>(rng() % 3 == 0);
            cases.push_back(c);
        }
        CabacRoundTrip trip(31, 1, sliceType);
        // The whole sequence is written before any of it is read. Contexts adapt with each bin, so
        // the reading loop must visit the cases in this same order.
        for (const RefIdxCase& c : cases) {
            // refIdxZeroFlag / predFlag / direct rule of clause 9.3.3.1.1.6.
            auto cond = [&](int cell) {
                // The direct flags are random for slice type 0 as well, but count for slice type 1
                // alone, so a decoder that consulted them in both would pick other contexts.
                const bool direct = sliceType == 1 && c.direct[static_cast<size_t>(cell)];
                return c.refIdx[static_cast<size_t>(cell)] > 0 && !direct ? 1 : 0;
            };
            // The cache is eight cells wide: p - 1 is the left neighbour and p - 8 the one above.
            // With both reference indices above 0 and neither direct, bin 0 goes on 54 + 1 + 2 =
            // 57.
            const int p = BlockCachePos[static_cast<size_t>(c.blockIdx)];
            WriteUnary(trip, c.value, 54 + cond(p - 1) + 2 * cond(p - 8), 58, 59);
        }
        trip.StartReading();
        bool window = false;
        for (const RefIdxCase& c : cases) {
            // The arithmetic decoder's position moves between reader and parser only when the form
            // changes. Loading again inside a run of window cases would take up a stale reader,
            // and skipping the store would leave the stream form behind the bins already read.
            if (c.window && !window) trip.parser.LoadWindow(trip.reader);
            if (!c.window && window) trip.parser.StoreWindow(trip.reader);
            window = c.window;
            const int got =
                c.window ? trip.parser.DecodeRefIdx(c.blockIdx, c.refIdx.data(), c.direct.data(), sliceType)
                         : trip.parser.DecodeStreamRefIdx(c.blockIdx, c.refIdx.data(), c.direct.data(),
                                                          trip.reader, sliceType);
            ASSERT_EQ(got, c.value);
        }
        EXPECT_TRUE(trip.EndsExactly());
        EXPECT_FALSE(trip.parser.CodeOverrun());
    }
}

// UEG3 with signedValFlag 1 and uCoff 9 (clause 9.3.2.3) on the contexts of clause 9.3.3.1.1.7.
void WriteMvdComponent(CabacRoundTrip& trip, int value, int sum, int offset) {
    const int magnitude = std::abs(value);
    const int prefix = std::min(magnitude, 9);
    // The prefix is truncated at nine: magnitude 4 writes four ones and a zero, while 9 or more
    // writes nine ones with no zero, the suffix following directly.
    for (int i = 0; i <= prefix && i < 9; ++i) {
        // Bin 0 takes its increment from the neighbours' sum; bins 1, 2 and 3 use 3, 4 and 5, and
        // all later ones stay on 6.
        const int inc = i == 0 ? (sum < 3 ? 0 : sum <= 32 ? 1 : 2) : std::min(i + 2, 6);
        trip.Bin(offset + inc, i < prefix ? 1 : 0);
    }
    // Magnitude 9 still needs a suffix, of value 0, because nine ones alone mean "9 or more".
    if (magnitude >= 9) trip.writer.ExpGolombBypass(static_cast<uint32_t>(magnitude - 9), 3);
    // Zero carries no sign bin; writing one would shift everything after it.
    if (magnitude) trip.writer.Bypass(value < 0 ? 1 : 0);
}

TEST(CabacMvd, ComponentsComeBackWithTheirSigns) {
    std::mt19937 rng(5);
    // 8 and 9 lie on either side of the prefix limit. 16 and 17 leave suffixes 7 and 8, the last
    // value of the first order-3 Exp-Golomb group and the first of the next.
    const std::vector<int> magnitudes = {0, 1, 2, 7, 8, 9, 10, 16, 17, 100, 1000, 8191, 16384};
    struct Case {
        int blockIdx;
        std::array<MvdCell, kCacheCells> cache;
        MvdCell mvd;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 400; ++i) {
        Case c{static_cast<int>(rng() % 16), {}, {}};
        // Components of -20 to 20 give absolute sums of 0 to 40, enough to reach all three choices
        // for bin 0.
        for (auto& cell : c.cache)
            cell = {static_cast<int16_t>(static_cast<int>(rng() % 41) - 20),
                    static_cast<int16_t>(static_cast<int>(rng() % 41) - 20)};
        for (auto& v : c.mvd) {
            v = static_cast<int16_t>(magnitudes[rng() % magnitudes.size()]);
            if (rng() % 2) v = static_cast<int16_t>(-v);
        }
        cases.push_back(c);
    }
    CabacRoundTrip trip(24, 0, 1);
    for (const Case& c : cases) {
        const int p = BlockCachePos[static_cast<size_t>(c.blockIdx)];
        // Component 0 is written completely, sign included, before component 1 starts; each has
        // its own context range, from 40 and from 47.
        for (int comp = 0; comp < 2; ++comp) {
            const int sum = std::abs(c.cache[static_cast<size_t>(p - 1)][static_cast<size_t>(comp)]) +
                            std::abs(c.cache[static_cast<size_t>(p - 8)][static_cast<size_t>(comp)]);
            WriteMvdComponent(trip, c.mvd[static_cast<size_t>(comp)], sum, comp == 0 ? 40 : 47);
        }
    }
    trip.StartReading();
    trip.parser.LoadWindow(trip.reader);
    for (const Case& c : cases) {
        MvdCell got{};
        trip.parser.DecodeMvdPair(c.blockIdx, c.cache.data(), got);
        ASSERT_EQ(got, c.mvd);
    }
    EXPECT_TRUE(trip.EndsExactly());
    EXPECT_FALSE(trip.parser.CodeOverrun());
}

TEST(CabacMvd, NeighbourSumsSelectTheFirstContext) {
    // Sums 2, 3, 32 and 33 select ctxIdxInc 0, 1, 1, 2: a 1 bin written on exactly that context must give a
    // nonzero mvd even where the other contexts are heavily skewed towards 0.
    for (const auto& [sum, inc] : std::vector<std::pair<int, int>>{{2, 0}, {3, 1}, {32, 1}, {33, 2}}) {
        CabacRoundTrip trip(26, 0, 0);
        for (int other = 0; other < 3; ++other) {
            if (other == inc) continue;
            // Writer and parser hold the same state in different layouts, so both are set, and
            // before the first bin is written.
            trip.writer.Context(SlotOfCtxIdx(40 + other)) = {62, 0};
            trip.parser.State(SlotOfCtxIdx(40 + other)) = 62 << 2;
        }
        std::array<MvdCell, kCacheCells> cache{};
        // Cells 11 and 4 are p - 1 and p - 8 for block 0. Their signs differ, so the magnitudes
        // must be added: for 33 they hold 16 and -17, whose plain sum is -1.
        cache[11] = {static_cast<int16_t>(sum / 2), 0};
        cache[4] = {static_cast<int16_t>(-(sum - sum / 2)), 0};
        WriteMvdComponent(trip, 3, sum, 40);
        WriteMvdComponent(trip, 0, 0, 47);
        trip.StartReading();
        trip.parser.LoadWindow(trip.reader);
        MvdCell got{};
        trip.parser.DecodeMvdPair(0, cache.data(), got);
        EXPECT_EQ(got, (MvdCell{3, 0})) << sum;
        EXPECT_TRUE(trip.EndsExactly()) << sum;
    }
}

TEST(CabacMbQpDelta, MappedValuesFollowTable93AndTheLastDelta) {
    // Bins 1,0 give +1; 1,1,0 give -1; 1,1,1,0 give +2; and so on up to the range's ends.
    std::vector<int> values = {1, -1, 2, 0, 0, -26, 25, 3, -7, 0, 12};
    CabacRoundTrip trip(20, 2, 0);
    int last = 0;
    for (int v : values) {
        // Positive deltas map to odd numbers and the rest to even ones: 25 becomes 49, -26 becomes
        // 52 and 0 stays 0.
        const int mapped = v > 0 ? 2 * v - 1 : -2 * v;
        // Bin 0 depends on whether the previous delta was nonzero. In the run 2, 0, 0 the first
        // zero is written on 61 and the second on 60.
        WriteUnary(trip, mapped, 60 + (last != 0 ? 1 : 0), 62, 63);
        last = v;
    }
    trip.StartReading();
    trip.parser.LoadWindow(trip.reader);
    for (int v : values) {
        ASSERT_EQ(trip.parser.DecodeMbQpDelta(), v);
        EXPECT_EQ(trip.parser.LastQpDelta(), v);
    }
    EXPECT_TRUE(trip.EndsExactly());
    EXPECT_FALSE(trip.parser.CodeOverrun());
}

// Damaged data: unary codes and Exp-Golomb prefixes far longer than any value a stream can carry end
// after a bounded number of bins and report it.
TEST(CabacDamagedCodes, LongCodesEndBoundedAndAreReported) {
    {
        CabacRoundTrip trip(26, 0, 0);
        WriteUnary(trip, 5000, 54, 58, 59);
        trip.StartReading();
        trip.parser.LoadWindow(trip.reader);
        std::array<int8_t, kCacheCells> refIdx{};
        std::array<uint8_t, kCacheCells> direct{};
        const int value = trip.parser.DecodeRefIdx(0, refIdx.data(), direct.data(), 0);
        EXPECT_LE(value, 70);
        EXPECT_TRUE(trip.parser.CodeOverrun());
    }
    {
        CabacRoundTrip trip(26, 0, 0);
        WriteUnary(trip, 5000, 54, 58, 59);
        trip.StartReading();
        std::array<int8_t, kCacheCells> refIdx{};
        std::array<uint8_t, kCacheCells> direct{};
        EXPECT_LE(trip.parser.DecodeStreamRefIdx(0, refIdx.data(), direct.data(), trip.reader, 0), 40);
        EXPECT_TRUE(trip.parser.CodeOverrun());
    }
    {
        CabacRoundTrip trip(26, 0, 0);
        // Negative deltas map to twice their magnitude, so 120 ones stand for -60, well outside
        // the -26 to 25 used above.
        WriteUnary(trip, 2 * 60, 60, 62, 63);  // mb_qp_delta -60
        trip.StartReading();
        trip.parser.LoadWindow(trip.reader);
        trip.parser.DecodeMbQpDelta();
        EXPECT_TRUE(trip.parser.CodeOverrun());
    }
    {
        CabacRoundTrip trip(26, 0, 0);
        for (int i = 0; i < 2000; ++i)
            trip.writer.Bypass(1);
        trip.StartReading();
        trip.parser.LoadWindow(trip.reader);
        trip.parser.DecodeExpGolombBypass(0);
        EXPECT_TRUE(trip.parser.CodeOverrun());
        EXPECT_LT(BitsConsumed(trip.reader), 8 * 64);  // stopped long before the written run ends
        trip.parser.ClearCodeOverrun();
        EXPECT_FALSE(trip.parser.CodeOverrun());
    }
}

TEST(CabacCodedBlockPattern, BinsUseTheNeighbourAndEarlierBinContexts) {
    std::mt19937 rng(9);
    struct Case {
        // In left and above, a set low bit means that 8x8 block has no coefficients, the opposite
        // of cbp's own bits. Bits 4 and 5 hold the chroma value, 0 to 2.
        uint32_t left;
        uint32_t above;
        int cbp;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 400; ++i)
        cases.push_back({static_cast<uint32_t>(rng() % 16 | (rng() % 3) << 4),
                         static_cast<uint32_t>(rng() % 16 | (rng() % 3) << 4), static_cast<int>(rng() % 48)});
    CabacRoundTrip trip(35, 0, 2);
    for (const Case& c : cases) {
        // condTermFlagN of 8x8 block b (clause 9.3.3.1.1.4): 1 when block N of the neighbour or of this
        // macroblock has no coded coefficients.
        auto blockCond = [&](int b8, bool leftSide) -> int {
            // In each pair one entry is -1. Block 1 looks left to block 0 of this macroblock,
            // block 2 to block 3 of the left one. Own blocks named here come earlier in the order,
            // so their bits are already decoded.
            static const int kLeft[4][2] = {
                {-1, 1}, {0, -1}, {-1, 3}, {2, -1}};  // {own block, left-MB block}
            static const int kAbove[4][2] = {{-1, 2}, {-1, 3}, {0, -1}, {1, -1}};
            const int* n = leftSide ? kLeft[b8] : kAbove[b8];
            if (n[0] >= 0) return (c.cbp >> n[0]) & 1 ? 0 : 1;
            return static_cast<int>(((leftSide ? c.left : c.above) >> n[1]) & 1);
        };
        for (int b8 = 0; b8 < 4; ++b8)
            trip.Bin(73 + blockCond(b8, true) + 2 * blockCond(b8, false), (c.cbp >> b8) & 1);
        const int chroma = c.cbp >> 4;
        const int cl = static_cast<int>(c.left >> 4 & 3);
        const int ca = static_cast<int>(c.above >> 4 & 3);
        // The first chroma bin asks whether the neighbours have any chroma coefficients, the
        // second whether their value is 2. With left 2 and above 1 they go on 77 + 1 + 2 = 80 and
        // 81 + 1 = 82.
        trip.Bin(77 + (cl > 0) + 2 * (ca > 0), chroma > 0);
        if (chroma) trip.Bin(81 + (cl == 2) + 2 * (ca == 2), chroma == 2);
    }
    trip.StartReading();
    trip.parser.LoadWindow(trip.reader);
    for (const Case& c : cases) {
        // Set afresh for each case, since a zero left by an earlier cbp of 0 would hide whether
        // this call resets it.
        trip.parser.SetLastQpDelta(3);
        ASSERT_EQ(trip.parser.DecodeCodedBlockPattern(c.left, c.above), c.cbp);
        EXPECT_EQ(trip.parser.LastQpDelta(), c.cbp ? 3 : 0);  // no mb_qp_delta follows a cbp of 0
    }
    EXPECT_TRUE(trip.EndsExactly());
}

TEST(CabacIntraElements, PredictionModesChromaModeAndTransformFlag) {
    std::mt19937 rng(13);
    struct Case {
        int kind;  // 0 intra 4x4/8x8 mode, 1 chroma mode, 2 transform_size_8x8_flag
        int a;
        int b;
        int value;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 500; ++i) {
        const int kind = static_cast<int>(rng() % 3);
        // Kind 0 gives -1 to 7: -1 is a lone 1 bin on 68, and 0 to 7 is a 0 bin followed by three
        // bits, so 6 is sent as 0, 1, 1.
        const int value = kind == 0   ? static_cast<int>(rng() % 9) - 1
                          : kind == 1 ? static_cast<int>(rng() % 4)
                                      : static_cast<int>(rng() % 2);
        cases.push_back({kind, static_cast<int>(rng() % 2), static_cast<int>(rng() % 2), value});
    }
    CabacRoundTrip trip(18, 0, 2);
    for (const Case& c : cases) {
        if (c.kind == 0) {
            trip.Bin(68, c.value < 0);
            if (c.value >= 0)
                for (int i = 0; i < 3; ++i)
                    trip.Bin(69, (c.value >> i) & 1);  // FL, least significant bin first
        } else if (c.kind == 1) {
            // TU with cMax 3: bin 0 on 64 + a + b, bins 1 and 2 on 67.
            trip.Bin(64 + c.a + c.b, c.value > 0);
            // Value 1 ends with a zero here, value 2 writes 1, 1, 0, and value 3 writes three ones
            // with no zero, being the maximum.
            if (c.value > 0) trip.Bin(67, c.value > 1);
            if (c.value > 1) trip.Bin(67, c.value > 2);
        } else {
            trip.Bin(399 + c.a + c.b, c.value);
        }
    }
    trip.StartReading();
    trip.parser.LoadWindow(trip.reader);
    for (const Case& c : cases) {
        const int got = c.kind == 0   ? trip.parser.DecodeIntra4x4PredMode()
                        : c.kind == 1 ? trip.parser.DecodeIntraChromaPredMode(c.a, c.b)
                                      : trip.parser.DecodeTransformSize8x8Flag(c.a, c.b);
        ASSERT_EQ(got, c.value) << c.kind;
    }
    EXPECT_TRUE(trip.EndsExactly());
}

}  // namespace
