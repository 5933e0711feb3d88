// CABAC residual blocks: random blocks of every category, frame and field coded, written by the
// residual_block_cabac syntax with the ctxIdx rules of clause 9.3.3.1.3 of ISO/IEC 14496-10 (Table 9-43 for
// 8x8 blocks) come back at their storage positions, the DC categories as levels and the others dequantised.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "h264/pipeline/tests/support/CabacRoundTrip.h"

namespace {

// Checks CABAC residual decoding by coding blocks with a small encoder built from the tables here
// and reading them back through the parser. WriteBlock turns a Block into bins, while
// ExpectedCoefficients works out separately what the parser has to store. The round-trip tests
// code all their blocks or flags into one CabacRoundTrip, call StartReading and then LoadWindow,
// and decode in the order of writing. That order matters because the arithmetic code and its
// adaptive contexts carry over from one block to the next. The six-entry arrays are indexed by
// block category, 0 to 5.
constexpr std::array<int, 6> kMaxNumCoeff = {16, 15, 16, 4, 15, 64};
// ctxIdxBlockCatOffset of Table 9-40 for significance/last and for coeff_abs_level_minus1.
constexpr std::array<int, 6> kMapCatOffset = {0, 15, 29, 44, 47, 0};
// Category 3 takes nine level contexts where the others take ten, so category 4 starts at 39, not
// 40. Category 5 has offset 0 because WriteBlock gives it a base of its own.
constexpr std::array<int, 6> kLevelCatOffset = {0, 10, 20, 30, 39, 0};

// Table 9-43, written out row by row as the standard prints it (levelListIdx 0..62).
constexpr std::array<int, 63> kSigFrame8x8 = {0,  1,  2,  3,  4,  5,  5,  4, 4,  3,  3,  4,  4,  4,  5, 5,
                                              4,  4,  4,  4,  3,  3,  6,  7, 7,  7,  8,  9,  10, 9,  8, 7,
                                              7,  6,  11, 12, 13, 11, 6,  7, 8,  9,  14, 10, 9,  8,  6, 11,
                                              12, 13, 11, 6,  9,  14, 10, 9, 11, 12, 13, 11, 14, 10, 12};
// Field blocks differ from frame blocks in these significance increments; the increments of
// LastInc8x8 serve both.
constexpr std::array<int, 63> kSigField8x8 = {0, 1,  1,  2,  2,  3,  3,  4,  5,  6,  7,  7,  7,  8,  4,  5,
                                              6, 9,  10, 10, 8,  11, 12, 11, 9,  9,  10, 10, 8,  11, 12, 11,
                                              9, 9,  10, 10, 8,  11, 12, 11, 9,  9,  10, 10, 8,  13, 13, 9,
                                              9, 10, 10, 8,  13, 13, 9,  9,  10, 10, 14, 14, 14, 14, 14};

int LastInc8x8(int l) {
    // Table 9-43's last_significant_coeff_flag column: 0; 1 for 1..15; 2 for 16..31; then runs of 8 and 4.
    if (l == 0) return 0;
    if (l < 16) return 1;
    if (l < 32) return 2;
    if (l < 40) return 3;
    if (l < 48) return 4;
    // 48 to 51 give 5, 52 to 55 give 6, 56 to 59 give 7, and 60 to 62 give 8.
    return 5 + (l - 48) / 4;
}

TEST(CabacResidualTables, Table943HasItsShape) {
    for (int l = 0; l < 63; ++l) {
        // Increments up to 14 keep frame significance flags in 402..416, just below the last flags
        // at 417. The field range 436..450 likewise ends just below 451.
        EXPECT_LE(kSigFrame8x8[static_cast<size_t>(l)], 14);
        EXPECT_LE(kSigField8x8[static_cast<size_t>(l)], 14);
        // The largest increment, 8, gives frame context 425, the last one before the level
        // contexts at 426.
        EXPECT_LE(LastInc8x8(l), 8);
    }
    EXPECT_EQ(LastInc8x8(62), 8);
}

// levels has kMaxNumCoeff[cat] entries, and at least one must be nonzero before the block goes to
// WriteBlock.
struct Block {
    int cat;
    int field;
    std::vector<int> levels;  // in scan order
    // Storage position of each scan index: levels[l] is stored at scan[l].
    std::vector<uint8_t> scan;
    // Indexed by storage position, not by scan index.
    std::vector<int32_t> scale;
};

// Writes the significance map forwards, then the magnitudes and signs backwards from the last
// nonzero level. An all-zero block must not come here: the search for that level has no lower
// bound.
void WriteBlock(CabacRoundTrip& trip, const Block& b) {
    const int max = kMaxNumCoeff[static_cast<size_t>(b.cat)];
    const bool b8 = b.cat == 5;
    const int sigOffset = b8 ? (b.field ? 436 : 402) : (b.field ? 277 : 105);
    const int lastOffset = b8 ? (b.field ? 451 : 417) : (b.field ? 338 : 166);
    // Levels share their contexts between frame and field blocks, unlike the two maps.
    const int levelOffset = b8 ? 426 : 227;
    int numCoeff = max;
    while (b.levels[static_cast<size_t>(numCoeff - 1)] == 0)
        --numCoeff;
    // Position max - 1 gets no flags. If no last flag of 1 was written before it, its coefficient
    // is implied: {7, 0, -300, 1} codes flags for positions 0 to 2 only.
    for (int l = 0; l < max - 1; ++l) {
        const int sigInc = b8           ? (b.field ? kSigField8x8 : kSigFrame8x8)[static_cast<size_t>(l)]
                           : b.cat == 3 ? std::min(l, 2)
                                        : l;
        const int lastInc = b8 ? LastInc8x8(l) : b.cat == 3 ? std::min(l, 2) : l;
        const int sig = b.levels[static_cast<size_t>(l)] != 0;
        // The map offsets are running sums of max - 1, the flags each category can need: 15, 14,
        // 15 and 3 lead to 15, 29, 44 and 47.
        trip.Bin(sigOffset + kMapCatOffset[static_cast<size_t>(b.cat)] + sigInc, sig);
        if (!sig) continue;
        const int last = l == numCoeff - 1;
        trip.Bin(lastOffset + kMapCatOffset[static_cast<size_t>(b.cat)] + lastInc, last);
        if (last) break;
    }
    int eq1 = 0;
    int gt1 = 0;
    for (int l = numCoeff - 1; l >= 0; --l) {
        const int level = b.levels[static_cast<size_t>(l)];
        if (!level) continue;
        const int v = std::abs(level) - 1;  // coeff_abs_level_minus1: UEG0, uCoff 14
        const int base = levelOffset + kLevelCatOffset[static_cast<size_t>(b.cat)];
        // The first bin's context counts the ones seen so far, until a larger magnitude pins it to
        // 0. For {7, 0, -300, 1}, read backwards, the increments are 1, 2 and 0.
        const int first = gt1 != 0 ? 0 : std::min(4, 1 + eq1);
        // Category 3 stops at 8 instead of 9, which keeps it inside its nine contexts.
        const int later = 5 + std::min(4 - (b.cat == 3 ? 1 : 0), gt1);
        // The prefix is v ones and a closing zero, cut at 14 bins: v = 3 gives 1, 1, 1, 0, while v
        // = 14 gives fourteen ones and no zero, so a suffix must follow.
        for (int i = 0; i <= std::min(v, 13); ++i)
            trip.Bin(base + (i == 0 ? first : later), i < std::min(v, 14) ? 1 : 0);
        if (v >= 14) trip.writer.ExpGolombBypass(static_cast<uint32_t>(v - 14), 0);
        trip.writer.Bypass(level < 0 ? 1 : 0);
        if (v == 0)
            ++eq1;
        else
            ++gt1;
    }
}

Block RandomBlock(std::mt19937& rng, int cat, int field) {
    Block b{cat, field, {}, {}, {}};
    const int max = kMaxNumCoeff[static_cast<size_t>(cat)];
    b.levels.assign(static_cast<size_t>(max), 0);
    // Between one and four eighths of the positions become nonzero, so sparse and dense maps both
    // occur.
    const int density = static_cast<int>(rng() % 4);
    for (int l = 0; l < max; ++l) {
        if (static_cast<int>(rng() % 8) > density) continue;
        // Six in ten magnitudes are 1, three are 2 to 14, and one is 15 to 3014, which needs the
        // Exp-Golomb suffix.
        const int kind = static_cast<int>(rng() % 10);
        int magnitude = kind < 6   ? 1
                        : kind < 9 ? 2 + static_cast<int>(rng() % 13)
                                   : 15 + static_cast<int>(rng() % 3000);
        b.levels[static_cast<size_t>(l)] = rng() % 2 ? -magnitude : magnitude;
    }
    if (rng() % 5 == 0) b.levels[static_cast<size_t>(max - 1)] = 1;  // the last position: no last flag
    if (std::all_of(b.levels.begin(), b.levels.end(), [](int v) { return v == 0; }))
        b.levels[rng() % static_cast<size_t>(max)] = -1;
    // Blocks of fewer than 16 levels still scatter over 16 storage cells; cells outside the scan
    // must stay zero.
    const int storage = cat == 5 ? 64 : 16;
    std::vector<uint8_t> order(static_cast<size_t>(storage));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    b.scan.assign(order.begin(), order.begin() + max);
    // With scales up to 400, the largest product, 3014 * 400, comes to 18838 after the shift by 6
    // and fits int16_t.
    for (int i = 0; i < storage; ++i)
        b.scale.push_back(static_cast<int32_t>(1 + rng() % 400));
    return b;
}

// Counts levels, not stored values, because a small level can dequantise to 0.
int NonzeroCount(const Block& b) {
    return static_cast<int>(std::count_if(b.levels.begin(), b.levels.end(), [](int v) { return v != 0; }));
}

// The block as stored: levels at their scan positions, the DC categories raw, the others dequantised.
std::vector<int16_t> ExpectedCoefficients(const Block& b) {
    std::vector<int16_t> expected(b.cat == 5 ? 64 : 16, 0);
    for (size_t l = 0; l < b.levels.size(); ++l) {
        if (!b.levels[l]) continue;
        const uint8_t r = b.scan[l];
        expected[r] = b.cat == 0 || b.cat == 3
                          ? static_cast<int16_t>(b.levels[l])
                          : static_cast<int16_t>((int64_t{b.levels[l]} * b.scale[r] + 32) >> 6);
    }
    return expected;
}

TEST(CabacResidual, RandomBlocksOfEveryCategoryRoundTrip) {
    std::mt19937 rng(17);
    std::vector<Block> blocks;
    for (int i = 0; i < 600; ++i)
        blocks.push_back(RandomBlock(rng, static_cast<int>(rng() % 6), static_cast<int>(rng() % 2)));
    CabacRoundTrip trip(29, 1, 0);
    for (const Block& b : blocks)
        WriteBlock(trip, b);
    trip.StartReading();
    trip.parser.LoadWindow(trip.reader);
    for (const Block& b : blocks) {
        std::vector<int16_t> coefficients(b.cat == 5 ? 64 : 16, 0);
        const int count =
            trip.parser.DecodeResidualBlock(b.cat, b.field, coefficients.data(), b.scan.data(),
                                            b.cat == 0 || b.cat == 3 ? nullptr : b.scale.data());
        ASSERT_EQ(count, NonzeroCount(b)) << "category " << b.cat;
        ASSERT_EQ(coefficients, ExpectedCoefficients(b)) << "category " << b.cat;
    }
    EXPECT_TRUE(trip.EndsExactly());
    EXPECT_FALSE(trip.parser.CodeOverrun());
}

TEST(CabacResidual, EdgeCasesOfMapsAndLevels) {
    std::vector<uint8_t> identity(64);
    std::iota(identity.begin(), identity.end(), 0);
    const std::vector<int32_t> scale(64, 16);
    std::vector<Block> blocks;
    // Up to position 14 no last flag: the last coefficient is at position 15.
    Block last{2, 0, std::vector<int>(16, 0), {identity.begin(), identity.begin() + 16}, scale};
    last.levels[3] = 2;
    // With scale 16 this level rounds to 0, yet it still counts towards the 2 coefficients
    // expected below.
    last.levels[15] = -1;
    blocks.push_back(last);
    // Fourteen 1 bins and an Exp-Golomb suffix of 0: magnitude 15.
    Block fifteen{2, 1, std::vector<int>(16, 0), last.scan, scale};
    fifteen.levels[0] = 15;
    blocks.push_back(fifteen);
    // A chroma DC block keeps its raw levels.
    Block dc{3, 0, {7, 0, -300, 1}, {identity.begin(), identity.begin() + 4}, scale};
    blocks.push_back(dc);
    CabacRoundTrip trip(26, 0, 2);
    for (const Block& b : blocks)
        WriteBlock(trip, b);
    trip.StartReading();
    trip.parser.LoadWindow(trip.reader);
    std::array<int16_t, 16> c{};
    EXPECT_EQ(trip.parser.DecodeResidualBlock(2, 0, c.data(), identity.data(), scale.data()), 2);
    EXPECT_EQ(c[3], (2 * 16 + 32) >> 6);
    EXPECT_EQ(c[15], (-16 + 32) >> 6);
    // Cleared so that values left by the previous block cannot be mistaken for decoded ones.
    c = {};
    EXPECT_EQ(trip.parser.DecodeResidualBlock(2, 1, c.data(), identity.data(), scale.data()), 1);
    EXPECT_EQ(c[0], (15 * 16 + 32) >> 6);
    c = {};
    EXPECT_EQ(trip.parser.DecodeResidualBlock(3, 0, c.data(), identity.data(), nullptr), 3);
    EXPECT_EQ(c[0], 7);
    // Scaling by 16 would have turned this into -75.
    EXPECT_EQ(c[2], -300);
    EXPECT_EQ(c[3], 1);
    EXPECT_TRUE(trip.EndsExactly());
}

TEST(CabacResidual, CodedBlockFlagsUseTheirCategoryGroups) {
    std::mt19937 rng(21);
    struct Flag {
        int cat;
        int inc;
        int bin;
    };
    std::vector<Flag> flags;
    for (int i = 0; i < 400; ++i)
        flags.push_back(
            {static_cast<int>(rng() % 5), static_cast<int>(rng() % 4), static_cast<int>(rng() % 4 != 0)});
    CabacRoundTrip trip(40, 2, 1);
    // Four contexts per category: category 3 with increment 2 uses 85 + 12 + 2 = 99.
    for (const Flag& f : flags)
        trip.Bin(85 + 4 * f.cat + f.inc, f.bin);  // ctxIdxBlockCatOffset 0, 4, 8, 12, 16
    trip.StartReading();
    trip.parser.LoadWindow(trip.reader);
    for (const Flag& f : flags)
        ASSERT_EQ(trip.parser.DecodeCodedBlockFlag(f.cat, f.inc), f.bin);
    EXPECT_TRUE(trip.EndsExactly());
}

// Runs of 4x4 blocks of the categories with a coded_block_flag: each flag's ctxIdxInc comes from the cells
// left of and above the block's, which earlier blocks of the run fill; a coded block follows its flag.
TEST(CabacResidual, BlockRunsDecodeEachFlagThenItsBlock) {
    std::mt19937 rng(5);
    std::array<int8_t, 16> cells{};  // a 4x4 grid of blocks in the 8-wide cache, in raster order
    // Cells 9..12, 17..20, 25..28 and 33..36 leave a border row above and a column to the left, so
    // cell - 8 and cell - 1 stay inside the 48-byte cache.
    for (size_t i = 0; i < 16; ++i)
        cells[i] = static_cast<int8_t>(9 + 8 * (i / 4) + i % 4);
    struct Run {
        int cat;
        int field;
        int count;
        std::vector<uint8_t> flags;  // the cache before the run
        std::vector<int> coded;
        std::vector<Block> blocks;
    };
    constexpr std::array<int, 3> kCategories = {1, 2, 4};
    std::vector<Run> runs;
    CabacRoundTrip trip(33, 0, 1);
    for (int n = 0; n < 150; ++n) {
        Run run{kCategories[rng() % 3],
                static_cast<int>(rng() % 2),
                1 + static_cast<int>(rng() % 16),
                {},
                {},
                {}};
        for (int c = 0; c < 48; ++c)
            run.flags.push_back(static_cast<uint8_t>(rng() % 2));
        // The writer updates a copy, since run.flags must reach the decoder as it was before the
        // run.
        std::vector<uint8_t> flags = run.flags;
        for (int i = 0; i < run.count; ++i) {
            // Drawn even if the block ends up uncoded, so blocks[0] can supply the run's scan and
            // scale.
            Block b = RandomBlock(rng, run.cat, run.field);
            if (i > 0) {  // one scan and scale for the run
                b.scan = run.blocks[0].scan;
                b.scale = run.blocks[0].scale;
            }
            const auto cell = static_cast<size_t>(cells[static_cast<size_t>(i)]);
            const int coded = rng() % 3 != 0;
            // Left counts 1 and above 2. Block 5 is cell 18, with neighbours 17 and 10; in
            // category 2, a set left flag alone gives 85 + 8 + 1 = 94.
            trip.Bin(85 + 4 * run.cat + flags[cell - 1] + 2 * flags[cell - 8], coded);
            flags[cell] = static_cast<uint8_t>(coded);
            if (coded) WriteBlock(trip, b);
            run.coded.push_back(coded);
            run.blocks.push_back(b);
        }
        runs.push_back(run);
    }
    trip.StartReading();
    trip.parser.LoadWindow(trip.reader);
    for (Run& run : runs) {
        // Blocks lie 16 apart even in the categories with 15 levels.
        std::vector<int16_t> coefficients(static_cast<size_t>(16 * run.count), 0);
        const Block& b0 = run.blocks[0];
        const uint32_t coded = trip.parser.DecodeCodedBlocks(
            {run.cat, run.field, cells.data(), run.count, b0.scan.data(), b0.scale.data()}, run.flags.data(),
            coefficients.data());
        for (int i = 0; i < run.count; ++i) {
            const auto at = static_cast<size_t>(i);
            // Bit i of the result belongs to block i of the run.
            ASSERT_EQ((coded >> i) & 1, static_cast<uint32_t>(run.coded[at])) << "block " << i;
            ASSERT_EQ(run.flags[static_cast<size_t>(cells[at])], run.coded[at]) << "block " << i;
            const std::vector<int16_t> block(coefficients.begin() + 16 * i,
                                             coefficients.begin() + 16 * (i + 1));
            // An uncoded block has to leave its 16 cells at zero.
            ASSERT_EQ(block,
                      run.coded[at] ? ExpectedCoefficients(run.blocks[at]) : std::vector<int16_t>(16, 0))
                << "block " << i;
        }
    }
    EXPECT_TRUE(trip.EndsExactly());
    EXPECT_FALSE(trip.parser.CodeOverrun());
}

}  // namespace
