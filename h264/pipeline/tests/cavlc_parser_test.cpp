// The CAVLC residual decoder: the code tables checked for their structure (prefix-free, and as full as the
// standard's), every code decoded back through the two-level lookup, random blocks written by an encoder's
// rules and read back, the edge cases of clause 9.2, and damaged blocks that would land outside their block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ScanTables.h"
#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/pipeline/CavlcParser.h"
#include "h264/pipeline/CavlcTables.h"
#include "h264/pipeline/VlcTable.h"
#include "h264/pipeline/tests/support/CavlcBlockWriter.h"

namespace {

struct NamedSource {
    const char* name;
    VlcSource source;
    int width;
    // The bit patterns of the standard's table that start no code, as (length, value).
    std::vector<std::pair<int, uint32_t>> unused;
};

using Unused = std::vector<std::pair<int, uint32_t>>;

std::vector<NamedSource> AllSources() {
    // Table 9-5 leaves one all-zero pattern unused in each VLC column (15, 13 and 10 bits) and the 6-bit
    // codes 000010 and 000111 in the fixed-length column; Table 9-7 leaves 000000000 for tzVlcIndex 1. The
    // other tables are complete.
    std::vector<NamedSource> all = {{"coeff_token nC 0..1", CoeffTokenSource(0), 8, {{15, 0}}},
                                    {"coeff_token nC 2..3", CoeffTokenSource(1), 8, {{13, 0}}},
                                    {"coeff_token nC 4..7", CoeffTokenSource(2), 8, {{10, 0}}},
                                    {"coeff_token nC >= 8", CoeffTokenSource(3), 8, {{6, 2}, {6, 7}}},
                                    {"coeff_token chroma DC", CoeffTokenSource(4), 8, {}}};
    static const char* kTz[] = {"tz1", "tz2",  "tz3",  "tz4",  "tz5",  "tz6",  "tz7", "tz8",
                                "tz9", "tz10", "tz11", "tz12", "tz13", "tz14", "tz15"};
    for (int i = 1; i <= 15; ++i)
        all.push_back({kTz[i - 1], TotalZerosSource(i), 9, i == 1 ? Unused{{9, 0}} : Unused{}});
    static const char* kDc[] = {"dc tz1", "dc tz2", "dc tz3"};
    for (int i = 1; i <= 3; ++i)
        all.push_back({kDc[i - 1], ChromaDcTotalZerosSource(i), 3, {}});
    static const char* kRun[] = {"run zl1", "run zl2", "run zl3", "run zl4",
                                 "run zl5", "run zl6", "run zl>6"};
    // Above 6, run_before stops at 14: eleven zero bits start no code.
    for (int i = 1; i <= 7; ++i)
        all.push_back({kRun[i - 1], RunBeforeSource(i), 3, i < 7 ? Unused{} : Unused{{11, 0}}});
    return all;
}

TEST(CavlcTables, CodesArePrefixFreeAndFillTheCodeSpaceAsTheStandardDoes) {
    for (const NamedSource& named : AllSources()) {
        SCOPED_TRACE(named.name);
        const VlcSource& s = named.source;
        uint64_t used = 0;  // code space in units of 2^-16
        for (int a = 0; a < s.count; ++a) {
            if (s.length[a] == 0) continue;
            ASSERT_LE(s.length[a], 16);
            ASSERT_LT(s.code[a], 1u << s.length[a]);
            used += uint64_t{1} << (16 - s.length[a]);
            for (int b = 0; b < s.count; ++b) {
                if (b == a || s.length[b] == 0 || s.length[b] < s.length[a]) continue;
                EXPECT_NE(s.code[b] >> (s.length[b] - s.length[a]), s.code[a])
                    << "symbol " << a << " prefixes " << b;
            }
        }
        for (const auto& [length, value] : named.unused) {
            used += uint64_t{1} << (16 - length);
            BitWriter w;
            w.Bits(value, length);
            w.Bits(0xFFFF, 16);
            BitReader reader;
            InitBitReader(reader, w.Bytes().data(), static_cast<int32_t>(w.Bytes().size()));
            EXPECT_EQ(VlcTable(s, named.width).Decode(reader), -1);
        }
        EXPECT_EQ(used, uint64_t{1} << 16);
    }
}

// Every symbol of every table, written alone and followed by other bits, decodes to itself and takes
// exactly its code's bits.
TEST(CavlcTables, EveryCodeDecodesThroughTheLookupTable) {
    for (const NamedSource& named : AllSources()) {
        SCOPED_TRACE(named.name);
        const VlcTable table(named.source, named.width);
        for (int symbol = 0; symbol < named.source.count; ++symbol) {
            if (named.source.length[symbol] == 0) continue;
            for (const uint32_t filler : {0x0000u, 0xFFFFu, 0xA5A5u}) {
                BitWriter w;
                WriteVlc(w, named.source, symbol);
                w.Bits(filler, 16);
                w.Trailing();
                BitReader reader;
                InitBitReader(reader, w.Bytes().data(), static_cast<int32_t>(w.Bytes().size()));
                EXPECT_EQ(table.Decode(reader), symbol);
                EXPECT_EQ(BitsConsumed(reader), named.source.length[symbol]);
            }
        }
    }
}

struct Block {
    std::array<int16_t, 64> coefficients{};
    int totalCoeff = 0;
    BitReader reader{};
};

// The decoder reads a block far from the end of its bytes by whole 8-byte loads, and near the end byte by
// byte: blocks are decoded as the last bytes and again followed by this many other bytes.
constexpr std::array<int, 2> kPaddings = {0, 160};

// Decodes `bits` (followed by a stop bit and `padding` bytes of other data) as one block.
Block Decode(const BitWriter& written, int nC, int maxNumCoeff, CavlcMode mode, const uint8_t* scan,
             const int32_t* scale, std::vector<uint8_t>& storage, int padding = 0) {
    static const CAVLC_Parser parser;
    BitWriter w = written;
    w.Trailing();
    storage = w.Bytes();
    storage.insert(storage.end(), static_cast<std::size_t>(padding), uint8_t{0xA5});
    Block block;
    InitBitReader(block.reader, storage.data(), static_cast<int32_t>(storage.size()));
    block.totalCoeff = parser.DecodeResidualBlock(block.reader, nC, maxNumCoeff, mode,
                                                  block.coefficients.data(), scan, scale);
    return block;
}

int TokenTableOf(int nC) {
    return nC < 2 ? 0 : nC < 4 ? 1 : nC < 8 ? 2 : 3;
}

constexpr std::array<uint8_t, 16> kIdentityScan = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Random blocks in every nC range and block size, mostly small levels with some needing the escape
// prefixes 15, 16 and more, read back position by position.
TEST(CavlcParser, RandomBlocksReadBackAsWritten) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 4000; ++round) {
        const int shape = round % 4;  // 16 coefficients, AC (15), chroma DC (4), luma DC (16)
        const int maxNumCoeff = shape == 1 ? 15 : shape == 2 ? 4 : 16;
        const int nC = shape == 2 ? -1 : static_cast<int>(random() % 17);
        std::vector<int> levels(static_cast<size_t>(maxNumCoeff), 0);
        const int density = static_cast<int>(random() % 5);
        for (int& level : levels) {
            if (static_cast<int>(random() % 4) > density) continue;
            const int magnitude = random() % 10 < 7 ? 1 + static_cast<int>(random() % 3)
                                  : random() % 4    ? 1 + static_cast<int>(random() % 200)
                                                    : 1 + static_cast<int>(random() % 30000);
            level = random() % 2 ? magnitude : -magnitude;
        }
        BitWriter w;
        WriteCavlcBlock(w, levels, shape == 2 ? 4 : TokenTableOf(nC));
        const CavlcMode mode = shape == 2 ? CavlcMode::kChromaDc : CavlcMode::kLumaDc;
        std::vector<uint8_t> storage;
        const uint8_t* scan = shape == 1 ? kIdentityScan.data() + 1 : kIdentityScan.data();
        SCOPED_TRACE(::testing::PrintToString(levels) + " nC " + std::to_string(nC));
        const int expectedCount =
            static_cast<int>(std::count_if(levels.begin(), levels.end(), [](int v) { return v != 0; }));
        for (const int padding : kPaddings) {
            SCOPED_TRACE(padding);
            const Block block = Decode(w, nC, maxNumCoeff, mode, scan, nullptr, storage, padding);
            ASSERT_EQ(block.totalCoeff, expectedCount);
            for (int k = 0; k < maxNumCoeff; ++k)
                ASSERT_EQ(block.coefficients[static_cast<size_t>(scan[k])], levels[static_cast<size_t>(k)])
                    << "scan " << k;
            EXPECT_EQ(BitsConsumed(block.reader), w.BitCount());
        }
    }
}

// Dequantising mode: each level goes to its zig-zag position as (level x scale + 32) >> 6, in 16 bits.
TEST(CavlcParser, DequantisesAtTheScanPosition) {
    std::array<int32_t, 16> scale{};
    for (int i = 0; i < 16; ++i)
        scale[static_cast<size_t>(i)] = 16 * (i + 1) + 3;
    const std::vector<int> levels = {5, 0, -1, 1, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, -2};
    BitWriter w;
    WriteCavlcBlock(w, levels, 1);
    std::vector<uint8_t> storage;
    const Block block =
        Decode(w, 3, 16, CavlcMode::kDequantise, kZigZagScan4x4.data(), scale.data(), storage);
    ASSERT_EQ(block.totalCoeff, 5);
    for (int k = 0; k < 16; ++k) {
        const int position = kZigZagScan4x4[static_cast<size_t>(k)];
        EXPECT_EQ(block.coefficients[static_cast<size_t>(position)],
                  (levels[static_cast<size_t>(k)] * scale[static_cast<size_t>(position)] + 32) >> 6);
    }
}

// Edge cases of clause 9.2, each as bits written by hand.
TEST(CavlcParser, EdgeCasesOfTheStandard) {
    std::vector<uint8_t> storage;
    {  // nC >= 8: the 6-bit code 4 (TotalCoeff - 1) + TrailingOnes; TotalCoeff 1, one trailing one, sign -.
        BitWriter w;
        w.Pattern("000001 1");
        w.Pattern("111111111");  // total_zeros 0 (code 1), then bits of what follows
        const Block b = Decode(w, 8, 16, CavlcMode::kLumaDc, kIdentityScan.data(), nullptr, storage);
        EXPECT_EQ(b.totalCoeff, 1);
        EXPECT_EQ(b.coefficients[0], -1);
        EXPECT_EQ(BitsConsumed(b.reader), 8);
    }
    {  // TotalCoeff 16 in a 16-coefficient block: no total_zeros, no run_before; scan 15 down to 0.
        std::vector<int> levels(16);
        for (int k = 0; k < 16; ++k)
            levels[static_cast<size_t>(k)] = k + 2;
        BitWriter w;
        WriteCavlcBlock(w, levels, 0);
        const Block b = Decode(w, 0, 16, CavlcMode::kLumaDc, kIdentityScan.data(), nullptr, storage);
        EXPECT_EQ(b.totalCoeff, 16);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(b.coefficients[static_cast<size_t>(k)], k + 2);
        EXPECT_EQ(BitsConsumed(b.reader), w.BitCount());
    }
    {  // level_prefix 15 with suffixLength 0: a 12-bit suffix and 15 added.
        BitWriter w;
        w.Pattern("000101");                         // coeff_token nC 0: TotalCoeff 1, TrailingOnes 0
        w.Pattern("0000000000000001 000000000101");  // level_prefix 15, level_suffix 5
        w.Pattern("1");                              // total_zeros 0
        const Block b = Decode(w, 0, 16, CavlcMode::kLumaDc, kIdentityScan.data(), nullptr, storage);
        EXPECT_EQ(b.totalCoeff, 1);
        // levelCode = (15 << 0) + 5 + 15 + 2 (first level after fewer than three trailing ones) = 37: odd
        EXPECT_EQ(b.coefficients[0], -19);
    }
    {  // level_prefix 16: a 13-bit suffix and 4096 added to levelCode: 15 + 0 + 15 + 4096 + 2 = 4128 -> 2065.
        BitWriter w;
        w.Pattern("000101");
        w.Pattern("00000000000000001 0000000000000");
        w.Pattern("1");
        const Block b = Decode(w, 0, 16, CavlcMode::kLumaDc, kIdentityScan.data(), nullptr, storage);
        EXPECT_EQ(b.totalCoeff, 1);
        EXPECT_EQ(b.coefficients[0], 2065);
    }
    {  // Chroma DC with TotalCoeff 4: no total_zeros.
        const std::vector<int> levels = {3, 2, 2, 2};
        BitWriter w2;
        WriteCavlcBlock(w2, levels, 4);
        const Block b = Decode(w2, -1, 4, CavlcMode::kChromaDc, kIdentityScan.data(), nullptr, storage);
        EXPECT_EQ(b.totalCoeff, 4);
        EXPECT_EQ(BitsConsumed(b.reader), w2.BitCount());
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(b.coefficients[static_cast<size_t>(k)], levels[static_cast<size_t>(k)]);
    }
}

// Blocks that must be refused without a coefficient written or a bit consumed.
TEST(CavlcParser, RefusedBlocksLeaveReaderAndBlockUntouched) {
    struct Case {
        const char* name;
        const char* bits;
        int nC;
        int maxNumCoeff;
        int expected;
    };
    const Case cases[] = {
        // An AC block whose coeff_token says 16 coefficients (nC >= 8: 4 x 15 + 0 = 111100).
        {"sixteen in an AC block", "111100 0000000000000001 1", 8, 15, 0},
        // A coeff_token pattern that starts no code (15 zero bits in the nC 0..1 table).
        {"no coeff_token", "000000000000000 1", 0, 16, 0},
        // AC block, TotalCoeff 1, total_zeros 15: the level would land on scan index 15 of a 15-entry scan.
        {"total_zeros beyond an AC block", "000101 1 000000001", 0, 15, kCavlcDamaged},
        // TotalCoeff 1 (one trailing one, 01), its sign, then nine zero bits: no total_zeros code of
        // tzVlcIndex 1 starts so.
        {"total_zeros pattern of no code", "01 1 000000000 1", 0, 16, kCavlcDamaged},
        // TotalCoeff 2 (two trailing ones), total_zeros 8 (tzVlcIndex 2: 0010), then with zerosLeft 8 a
        // run_before of 9 (000001): the second level would go below scan index 0.
        {"run_before beyond zerosLeft", "001 00 0010 000001", 0, 16, kCavlcDamaged},
        // level_prefix beyond what any bit depth needs.
        {"endless level_prefix", "000101 0000000000000000000000001 1", 0, 16, kCavlcDamaged},
    };
    for (const Case& c : cases)
        for (const int padding : kPaddings) {
            SCOPED_TRACE(std::string(c.name) + ", padding " + std::to_string(padding));
            BitWriter w;
            w.Pattern(c.bits);
            std::vector<uint8_t> storage;
            const Block b = Decode(w, c.nC, c.maxNumCoeff, CavlcMode::kLumaDc,
                                   kIdentityScan.data() + (c.maxNumCoeff == 15), nullptr, storage, padding);
            EXPECT_EQ(b.totalCoeff, c.expected);
            EXPECT_EQ(BitsConsumed(b.reader), 0);
            for (const int16_t v : b.coefficients)
                EXPECT_EQ(v, 0);
        }
}

}  // namespace
