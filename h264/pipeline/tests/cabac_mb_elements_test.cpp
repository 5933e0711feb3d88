// The CABAC decoders of mb_type, sub_mb_type, mb_skip_flag and mb_field_decoding_flag: every value written
// with the bin strings of Tables 9-36 to 9-38 of ISO/IEC 14496-10 on the ctxIdx that Table 9-39 and clause
// 9.3.3.1 assign to each bin, in random order and with random neighbour conditions, comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "h264/pipeline/tests/support/CabacRoundTrip.h"

namespace {

// Negative, so it cannot collide with a real ctxIdx. WriteBins codes such a bin with the
// terminating procedure, which uses no adaptive context.
constexpr int kTerminate = -1;
// ctxIdx of bin binIdx given the bins before it ("0"/"1"; 'T'/'t' stand for terminating bins 1/0).
using ContextRule = std::function<int(int binIdx, const std::string& bins)>;

// The rule sees only the bins before the current one, as a decoder would. It must return
// kTerminate exactly where the string has 'T' or 't', because other characters are converted as
// digits.
void WriteBins(CabacRoundTrip& trip, const std::string& bins, const ContextRule& rule) {
    for (size_t i = 0; i < bins.size(); ++i) {
        const int ctxIdx = rule(static_cast<int>(i), bins.substr(0, i));
        if (ctxIdx == kTerminate) {
            trip.writer.Terminate(bins[i] == 'T' ? 1 : 0);
        } else {
            trip.Bin(ctxIdx, bins[i] - '0');
        }
    }
}

// Most significant bit first: Bits(2, 2) is "10".
std::string Bits(int value, int count) {
    std::string s;
    for (int i = count - 1; i >= 0; --i)
        s += (value >> i) & 1 ? '1' : '0';
    return s;
}

// Table 9-36: mb_type of I slices (also the suffix of intra types in P and B slices).
std::string IntraMbTypeBins(int mbType) {
    if (mbType == 0) return "0";
    if (mbType == 25) return "1T";
    // The value packs pred + 4 * chroma + 12 * luma. For mbType 18, v is 17, which gives pred 1,
    // chroma 1 and luma 1, hence the bins "1t11001".
    const int v = mbType - 1;
    const int pred = v % 4;
    const int chroma = v / 4 % 3;
    const int luma = v / 12;
    std::string s = "1t";
    s += luma ? '1' : '0';
    s += chroma ? '1' : '0';
    // The second chroma bin exists only if the first is 1, so the two prediction bins that follow
    // start at bin 4 or bin 5.
    if (chroma) s += chroma == 2 ? '1' : '0';
    return s + Bits(pred, 2);
}

// Table 9-39 for mb_type of I slices (ctxIdxOffset 3) and for the intra suffix (offsets 17 and 32).
int IntraRule(int offset, bool prefixOfISlice, int condTerms, int binIdx, const std::string& b) {
    // Bin 3 tells whether a second chroma bin follows, and so whether bin 4 belongs to chroma or
    // to the prediction mode. It reads as false until bin 3 is known.
    const bool b3 = b.size() > 3 && b[3] == '1';
    if (binIdx == 1) return kTerminate;
    if (prefixOfISlice) {
        // The leading zeros keep the array indexed by binIdx; bins 0 and 1 are decided by the
        // tests around it. For mbType 18 with no condTerm set, the contexts are 3, terminate, 6,
        // 7, 8, 9, 10.
        static const int kLater[] = {0, 0, 3, 4};
        if (binIdx == 0) return offset + condTerms;
        if (binIdx < 4) return offset + kLater[binIdx];
        if (binIdx == 4) return offset + (b3 ? 5 : 6);
        if (binIdx == 5) return offset + (b3 ? 6 : 7);
        return offset + 7;
    }
    // The suffix form ignores the neighbours and has fewer contexts: from offset 17, mbType 18
    // uses 17, terminate, 18, 19, 19, 20, 20.
    if (binIdx == 0) return offset;
    if (binIdx == 2) return offset + 1;
    if (binIdx == 3) return offset + 2;
    if (binIdx == 4) return offset + (b3 ? 2 : 3);
    return offset + 3;
}

// Table 9-37: the bin strings of B-slice mb_type 0..22 and the prefix of intra types.
const std::vector<std::string> kBMbTypeBins = {
    "0",       "100",     "101",     "110000",  "110001",  "110010",  "110011",  "110100",
    "110101",  "110110",  "110111",  "111110",  "1110000", "1110001", "1110010", "1110011",
    "1110100", "1110101", "1110110", "1110111", "1111000", "1111001", "111111"};
// Differs from every string in the table above within its six bins, so a decoder knows that an
// intra suffix follows.
const std::string kBIntraPrefix = "111101";
// Table 9-37: P-slice mb_type 0..3 (P_8x8ref0 is not coded in CABAC).
const std::vector<std::string> kPMbTypeBins = {"000", "011", "010", "001"};
// Table 9-38.
const std::vector<std::string> kPSubMbTypeBins = {"1", "00", "011", "010"};
const std::vector<std::string> kBSubMbTypeBins = {"0",      "100",   "101",    "11000",  "11001",
                                                  "11010",  "11011", "111000", "111001", "111010",
                                                  "111011", "11110", "11111"};

struct MbTypeCase {
    int value;
    int condA;
    int condB;
};

// Slice types are 0 for P, 1 for B and 2 for I. Inter types use their table strings; intra types
// in P and B slices are a prefix followed by the I-slice bins, with the value rebased to 0.
void WriteMbType(CabacRoundTrip& trip, int sliceType, const MbTypeCase& c) {
    const int cond = c.condA + c.condB;
    if (sliceType == 2) {
        WriteBins(trip, IntraMbTypeBins(c.value),
                  [&](int i, const std::string& b) { return IntraRule(3, true, cond, i, b); });
        return;
    }
    if (sliceType == 0) {
        if (c.value < 6) {
            // P values start at 1, hence the index minus one: value 2 is "011" on contexts 14, 15
            // and 17. Value 5 must not get here, as index 4 is behind the last string.
            WriteBins(trip, kPMbTypeBins[static_cast<size_t>(c.value - 1)], [](int i, const std::string& b) {
                if (i == 0) return 14;
                if (i == 1) return 15;
                return b[1] != '1' ? 16 : 17;
            });
            return;
        }
        // Value 6 becomes the prefix 1 on context 14 and the suffix "0" on context 17.
        trip.Bin(14, 1);
        WriteBins(trip, IntraMbTypeBins(c.value - 6),
                  [](int i, const std::string& b) { return IntraRule(17, false, 0, i, b); });
        return;
    }
    // The third bin's context depends on the second bin. With cond 1, "1110000" uses 28, 30, 31
    // and then 32 four times, while "100" uses 28, 30, 32.
    const auto prefixRule = [cond](int i, const std::string& b) {
        if (i == 0) return 27 + cond;
        if (i == 1) return 30;
        if (i == 2) return b[1] != '0' ? 31 : 32;
        return 32;
    };
    if (c.value < 23) {
        WriteBins(trip, kBMbTypeBins[static_cast<size_t>(c.value)], prefixRule);
        return;
    }
    WriteBins(trip, kBIntraPrefix, prefixRule);
    WriteBins(trip, IntraMbTypeBins(c.value - 23),
              [](int i, const std::string& b) { return IntraRule(32, false, 0, i, b); });
}

// One past the largest value: I 0..25, P 1..31, B 0..48; the largest is I_PCM.
int ValueEnd(int sliceType) {
    return sliceType == 2 ? 26 : sliceType == 0 ? 32 : 49;
}

class CabacMbType : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CabacMbType, EveryValueRoundTrips) {
    const auto [sliceType, idc] = GetParam();
    // Gives each parameter pair its own fixed sequence, for example seed 12 for slice type 1 with
    // idc 2, so a failure can be repeated.
    std::mt19937 rng(static_cast<uint32_t>(sliceType * 10 + idc));
    std::vector<MbTypeCase> cases;
    for (int round = 0; round < 6; ++round) {
        for (int v = sliceType == 0 ? 1 : 0; v < ValueEnd(sliceType); ++v)
            if (!(sliceType == 0 && v == 5))  // P_8x8ref0 has no CABAC code
                cases.push_back({v, static_cast<int>(rng() % 2), static_cast<int>(rng() % 2)});
    }
    // Shuffling makes each value meet contexts adapted by different predecessors, so a bin coded
    // on a wrong context is likely to upset later values too.
    std::shuffle(cases.begin(), cases.end(), rng);
    CabacRoundTrip trip(static_cast<int>(rng() % 52), idc, sliceType);
    const int pcm = ValueEnd(sliceType) - 1;
    for (const MbTypeCase& c : cases) {
        WriteMbType(trip, sliceType, c);
        if (c.value == pcm) {  // I_PCM: the engine starts again after the (here absent) samples
            // Only the engine restarts here. The contexts keep their adapted states, and the
            // reading loop does the same.
            while (trip.writer.Raw().BitCount() % 8)
                trip.writer.Raw().Bit(0);
            trip.writer.StartEngine();
        }
    }
    trip.StartReading();
    for (const MbTypeCase& c : cases) {
        // The conditions must be the ones used in writing, since they choose the context of the
        // first bin.
        ASSERT_EQ(trip.parser.DecodeMbType(c.condA, c.condB, trip.reader, sliceType), c.value);
        if (c.value == pcm) trip.parser.InitDecodingEngine(trip.reader);
    }
    EXPECT_TRUE(trip.EndsExactly());
}

INSTANTIATE_TEST_SUITE_P(SliceTypesAndInitIdc, CabacMbType,
                         testing::Values(std::tuple{2, 0}, std::tuple{0, 0}, std::tuple{0, 1},
                                         std::tuple{0, 2}, std::tuple{1, 0}, std::tuple{1, 1},
                                         std::tuple{1, 2}));

// Contexts are written out by hand here, independent of the rules above. Context 17 serves both
// the third bin after 0,1 and the first bin of the intra suffix, so its adaptation carries over
// from one to the other.
TEST(CabacMbTypePrefix, EdgeCasesOfThePSlice) {
    // P: bins 0,0,0 give 1; 0,0,1 give 4; 0,1,1 give 2; 0,1,0 give 3; 1,0 give 6.
    const std::vector<std::pair<std::vector<std::pair<int, int>>, int>> cases = {
        {{{14, 0}, {15, 0}, {16, 0}}, 1}, {{{14, 0}, {15, 0}, {16, 1}}, 4}, {{{14, 0}, {15, 1}, {17, 1}}, 2},
        {{{14, 0}, {15, 1}, {17, 0}}, 3}, {{{14, 1}, {17, 0}}, 6},
    };
    CabacRoundTrip trip(26, 0, 0);
    for (const auto& c : cases)
        trip.Bins(c.first);
    trip.StartReading();
    for (const auto& c : cases)
        EXPECT_EQ(trip.parser.DecodeMbType(0, 0, trip.reader, 0), c.second);
    EXPECT_TRUE(trip.EndsExactly());
}

TEST(CabacSubMbType, EveryValueRoundTripsOnBothEngines) {
    for (int sliceType : {0, 1}) {
        std::mt19937 rng(static_cast<uint32_t>(sliceType));
        const auto& strings = sliceType == 0 ? kPSubMbTypeBins : kBSubMbTypeBins;
        std::vector<int> values;
        for (int round = 0; round < 8; ++round)
            for (int v = 0; v < static_cast<int>(strings.size()); ++v)
                values.push_back(v);
        std::shuffle(values.begin(), values.end(), rng);
        CabacRoundTrip trip(30, 1, sliceType);
        for (int v : values) {
            // P strings use one context for each bin position, 21 to 23. For B, "11011" uses 36,
            // 37, 38, 39, 39 and "101" uses 36, 37, 39.
            WriteBins(trip, strings[static_cast<size_t>(v)], [sliceType](int i, const std::string& b) {
                if (sliceType == 0) return 21 + i;
                if (i < 2) return 36 + i;
                if (i == 2) return b[1] != '0' ? 38 : 39;
                return 39;
            });
        }
        trip.StartReading();
        // Both forms, switching between them at random: the macroblock reader takes the window form.
        bool window = false;
        for (int v : values) {
            const bool useWindow = rng() % 2 == 0;
            // The hand-over happens only on a change of form, so one window may span several
            // values.
            if (useWindow && !window) trip.parser.LoadWindow(trip.reader);
            if (!useWindow && window) trip.parser.StoreWindow(trip.reader);
            window = useWindow;
            const int got = window ? trip.parser.DecodeSubMbType(sliceType)
                                   : trip.parser.DecodeSubMbType(trip.reader, sliceType);
            ASSERT_EQ(got, v) << sliceType << (window ? " window" : " stream");
        }
        // The reader has to have its bits back before the end of the stream is checked.
        if (window) trip.parser.StoreWindow(trip.reader);
        EXPECT_TRUE(trip.EndsExactly());
    }
}

TEST(CabacMbFlags, SkipAndFieldFlagsUseTheirNeighbourContexts) {
    struct Flag {
        int kind;  // 0 skip P, 1 skip B, 2 field
        int a;
        int b;
        int bin;
    };
    std::mt19937 rng(11);
    std::vector<Flag> flags;
    // The bin is 1 in a third of the cases, so the contexts drift away from an even split.
    for (int i = 0; i < 300; ++i)
        flags.push_back({static_cast<int>(rng() % 3), static_cast<int>(rng() % 2),
                         static_cast<int>(rng() % 2), static_cast<int>(rng() % 3 == 0)});
    // One stream set up as a B slice holds all three kinds; the slice type passed to each skip
    // decode selects base 11 or 24.
    CabacRoundTrip trip(22, 2, 1);
    // The neighbour terms are added to the base: a B skip flag with both set uses context 26.
    for (const Flag& f : flags)
        trip.Bin((f.kind == 0 ? 11 : f.kind == 1 ? 24 : 70) + f.a + f.b, f.bin);
    trip.StartReading();
    for (const Flag& f : flags) {
        const int got = f.kind == 2
                            ? trip.parser.DecodeMbFieldDecodingFlag(f.a, f.b, trip.reader)
                            : trip.parser.DecodeMbSkipFlag(f.a, f.b, trip.reader, f.kind == 0 ? 0 : 1);
        ASSERT_EQ(got, f.bin);
    }
    EXPECT_TRUE(trip.EndsExactly());
}

// Takes a snapshot, peeks, compares everything with the snapshot and then decodes for real. With
// bottomSkipped set no field flag is in the stream, and field only varies the inferred value.
TEST(CabacMbFlags, PeekingTheFieldFlagLeavesEverythingAsItWas) {
    for (int bottomSkipped : {0, 1}) {
        for (int field : {0, 1}) {
            CabacRoundTrip trip(28, 0, 0);
            trip.Bin(11 + 1, bottomSkipped);  // bottom macroblock's mb_skip_flag, one condTerm set
            if (!bottomSkipped) trip.Bin(70 + 2, field);  // its mb_field_decoding_flag, both condTerms set
            trip.StartReading();
            const BitReader before = trip.reader;
            // Declared without a reference, so this is a copy of the states before the peek and
            // not a view of the live ones.
            const auto contexts = trip.parser.Contexts();
            const uint32_t range = trip.parser.Range();
            const uint32_t offset = trip.parser.Offset();
            // The opposite of the coded flag, so that returning the inferred value by mistake
            // cannot pass when the bottom macroblock is not skipped.
            const int inferred = 1 - field;
            // The neighbour terms 1, 0 and 1, 1 match the contexts written above, 12 for the skip
            // flag and 72 for the field flag, and those of the real decoding below.
            const int peeked = trip.parser.PeekMbFieldDecodingFlag(0, inferred, 1, 0, 1, 1, trip.reader);
            EXPECT_EQ(peeked, bottomSkipped ? inferred : field);
            EXPECT_EQ(BitsConsumed(trip.reader), BitsConsumed(before));
            EXPECT_EQ(trip.parser.Range(), range);
            EXPECT_EQ(trip.parser.Offset(), offset);
            for (int slot = 0; slot < kCabacSlots; ++slot)
                ASSERT_EQ(trip.parser.Contexts()[static_cast<size_t>(slot)].state,
                          contexts[static_cast<size_t>(slot)].state);
            // Decoding for real then reads the same bins.
            EXPECT_EQ(trip.parser.DecodeMbSkipFlag(1, 0, trip.reader, 0), bottomSkipped);
            // A skipped bottom macroblock has no field flag in the stream, so reading one would
            // run into the end of it.
            if (!bottomSkipped) {
                EXPECT_EQ(trip.parser.DecodeMbFieldDecodingFlag(1, 1, trip.reader), field);
            }
            EXPECT_TRUE(trip.EndsExactly());
        }
    }
}

}  // namespace
