/*
 * Turns written-out prefix codes into lookup tables for the slice layer and holds the constant
 * scan, weight and scale arrays. Each code list becomes a VlcTable, which groups codes by their
 * number of leading zeros and indexes each group by the bits after the first 1. The accessor
 * functions build their table on first use and return the same object from then on. The two
 * coefficient code lists go through a further step, CoefficientVlc, which resolves short codes
 * together with their sign in one access. An entry of length 0 means that no code matches, and the
 * decoder treats it as a fault.
 */
#include "playback/mpeg/MpegVlc.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace mpeg {
namespace {

// Keeps only the digits, so codes can be written in groups: "0010 1" becomes 00101. Lengths must
// be taken from this result and not from the text as written.
std::string Compact(std::string_view bits) {
    std::string text;
    for (char c : bits)
        if (c == '0' || c == '1') text += c;
    return text;
}

}  // namespace

// Runs over the codes twice: the first pass finds how many bits each level needs, the second fills
// the levels sized from that. Bad lists throw std::logic_error, and since the tables are built on
// first use, a mistake in one shows up at its first lookup and not at program start.
VlcTable::VlcTable(std::vector<VlcCode> codes) : m_codes(std::move(codes)) {
    for (const VlcCode& code : m_codes) {
        const std::string bits = Compact(code.bits);
        // For a code without a 1, find returns npos, which turns into -1 here; both passes use a
        // negative count to recognise the all-zero code.
        const auto zeros = static_cast<int>(bits.find('1'));
        if (bits.empty() || zeros >= 16 || bits.size() > 17) throw std::logic_error("bad VLC code " + bits);
        if (zeros < 0) continue;  // all zeros: filled in below
        // A level is as wide as its longest code. Among the motion codes with four leading zeros,
        // 000011 has one bit after its first 1 and 0000101 has two, so that level gets restBits 2
        // and four entries.
        m_levels[zeros].restBits =
            std::max(m_levels[zeros].restBits, static_cast<int>(bits.size()) - zeros - 1);
    }
    // Entries begin with length 0. Those that no code claims keep it, which tells callers that the
    // bits are invalid.
    for (Level& level : m_levels)
        level.entries.assign(std::size_t{1} << level.restBits, VlcEntry{});
    for (const VlcCode& code : m_codes) {
        const std::string bits = Compact(code.bits);
        const auto zeros = static_cast<int>(bits.find('1'));
        // The length counts the code bits alone. For coefficients the sign bit that follows is not
        // included, so the reader has to consume it separately.
        const VlcEntry coded{static_cast<std::int16_t>(code.value), static_cast<std::uint8_t>(code.run),
                             static_cast<std::uint8_t>(bits.size())};
        if (zeros < 0) {
            // A code of only zeros begins every bit string with at least that many leading zeros.
            if (m_zeroRun.length) throw std::logic_error("VLC table is not prefix-free");
            m_zeroRun = coded;
            // With "00" as a code, as in the luma size table, the levels for two and more leading
            // zeros all answer with it, whatever bits come after.
            for (std::size_t z = bits.size(); z < m_levels.size(); ++z)
                for (VlcEntry& entry : m_levels[z].entries) {
                    if (entry.length) throw std::logic_error("VLC table is not prefix-free");
                    entry = coded;
                }
            continue;
        }
        Level& level = m_levels[zeros];
        const int restLength = static_cast<int>(bits.size()) - zeros - 1;
        std::uint32_t rest = 0;
        for (int i = 0; i < restLength; ++i)
            rest = (rest << 1) | (bits[zeros + 1 + i] == '1' ? 1u : 0u);
        // A code shorter than its level fills each slot that starts with its bits. In the motion
        // level with restBits 2, 000011 has rest 1, so first is 1 << 1 = 2 and count is 2: slots 2
        // and 3. The codes 0000101 and 0000100 take slots 1 and 0.
        const std::uint32_t first = rest << (level.restBits - restLength);
        const std::uint32_t count = 1u << (level.restBits - restLength);
        for (std::uint32_t i = 0; i < count; ++i) {
            VlcEntry& entry = level.entries[first + i];
            // A slot already taken means that one code is a duplicate or the beginning of another,
            // so decoding would be ambiguous.
            if (entry.length) throw std::logic_error("VLC table is not prefix-free");
            entry = coded;
        }
    }
}

// Covers increments 1 to 33. Stuffing and escape are absent because ReadAddressIncrement consumes
// them first; its lower bound of 24 is the last code here, so a change to either has to match the
// other.
const VlcTable& AddressIncrementTable() {
    static const VlcTable table({{"1", 1},
                                 {"011", 2},
                                 {"010", 3},
                                 {"0011", 4},
                                 {"0010", 5},
                                 {"00011", 6},
                                 {"00010", 7},
                                 {"0000111", 8},
                                 {"0000110", 9},
                                 {"00001011", 10},
                                 {"00001010", 11},
                                 {"00001001", 12},
                                 {"00001000", 13},
                                 {"00000111", 14},
                                 {"00000110", 15},
                                 {"0000010111", 16},
                                 {"0000010110", 17},
                                 {"0000010101", 18},
                                 {"0000010100", 19},
                                 {"0000010011", 20},
                                 {"0000010010", 21},
                                 {"00000100011", 22},
                                 {"00000100010", 23},
                                 {"00000100001", 24},
                                 {"00000100000", 25},
                                 {"00000011111", 26},
                                 {"00000011110", 27},
                                 {"00000011101", 28},
                                 {"00000011100", 29},
                                 {"00000011011", 30},
                                 {"00000011010", 31},
                                 {"00000011001", 32},
                                 {"00000011000", 33}});
    return table;
}

// Intra pictures have two types, differing only in whether a new quantiser scale follows. Bits
// starting with 00 match nothing.
const VlcTable& IntraMbTypeTable() {
    static const VlcTable table({{"1", kMbIntra}, {"01", kMbQuant | kMbIntra}});
    return table;
}

// A type may carry a pattern without kMbForward, as "01" does. No vector is then read, and
// DecodeBlocks supplies a zero one.
const VlcTable& PredictedMbTypeTable() {
    static const VlcTable table({{"1", kMbForward | kMbPattern},
                                 {"01", kMbPattern},
                                 {"001", kMbForward},
                                 {"00011", kMbIntra},
                                 {"00010", kMbQuant | kMbForward | kMbPattern},
                                 {"00001", kMbQuant | kMbPattern},
                                 {"000001", kMbQuant | kMbIntra}});
    return table;
}

// In the six shortest codes the last bit tells whether coded blocks follow: "10" predicts from
// both directions without a residual, "11" does the same with one.
const VlcTable& BidirectionalMbTypeTable() {
    static const VlcTable table({{"10", kMbForward | kMbBackward},
                                 {"11", kMbForward | kMbBackward | kMbPattern},
                                 {"010", kMbBackward},
                                 {"011", kMbBackward | kMbPattern},
                                 {"0010", kMbForward},
                                 {"0011", kMbForward | kMbPattern},
                                 {"00011", kMbIntra},
                                 {"00010", kMbQuant | kMbForward | kMbBackward | kMbPattern},
                                 {"000011", kMbQuant | kMbForward | kMbPattern},
                                 {"000010", kMbQuant | kMbBackward | kMbPattern},
                                 {"000001", kMbQuant | kMbIntra}});
    return table;
}

// The values are six-bit masks with the first luma block in bit 5 and the last chroma block in bit
// 0. "1101" gives 4 (000100), the fourth luma block alone, and "01011" gives 1, the last chroma
// block alone.
const VlcTable& CodedBlockPatternTable() {
    static const VlcTable table({
        {"111", 60},       {"1101", 4},       {"1100", 8},       {"1011", 16},      {"1010", 32},
        {"10011", 12},     {"10010", 48},     {"10001", 20},     {"10000", 40},     {"01111", 28},
        {"01110", 44},     {"01101", 52},     {"01100", 56},     {"01011", 1},      {"01010", 61},
        {"01001", 2},      {"01000", 62},     {"001111", 24},    {"001110", 36},    {"001101", 3},
        {"001100", 63},    {"0010111", 5},    {"0010110", 9},    {"0010101", 17},   {"0010100", 33},
        {"0010011", 6},    {"0010010", 10},   {"0010001", 18},   {"0010000", 34},   {"00011111", 7},
        {"00011110", 11},  {"00011101", 19},  {"00011100", 35},  {"00011011", 13},  {"00011010", 49},
        {"00011001", 21},  {"00011000", 41},  {"00010111", 14},  {"00010110", 50},  {"00010101", 22},
        {"00010100", 42},  {"00010011", 15},  {"00010010", 51},  {"00010001", 23},  {"00010000", 43},
        {"00001111", 25},  {"00001110", 37},  {"00001101", 26},  {"00001100", 38},  {"00001011", 29},
        {"00001010", 45},  {"00001001", 53},  {"00001000", 57},  {"00000111", 30},  {"00000110", 46},
        {"00000101", 54},  {"00000100", 58},  {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
        {"000000100", 59}, {"000000011", 27}, {"000000010", 39}, {"000000001", 0},
    });
    return table;
}

// Holds magnitudes only. DecodeMotionComponent reads the sign after a nonzero code; for 0 there is
// neither a sign nor a residual, and the predictor is returned unchanged.
const VlcTable& MotionCodeTable() {
    static const VlcTable table({{"1", 0},
                                 {"01", 1},
                                 {"001", 2},
                                 {"0001", 3},
                                 {"000011", 4},
                                 {"0000101", 5},
                                 {"0000100", 6},
                                 {"0000011", 7},
                                 {"000001011", 8},
                                 {"000001010", 9},
                                 {"000001001", 10},
                                 {"0000010001", 11},
                                 {"0000010000", 12},
                                 {"0000001111", 13},
                                 {"0000001110", 14},
                                 {"0000001101", 15},
                                 {"0000001100", 16}});
    return table;
}

// The value is the number of bits in the DC difference that follows, not the difference itself;
// size 0 has no further bits. These codes leave no bit pattern unassigned.
const VlcTable& DcSizeLumaTable() {
    static const VlcTable table({{"100", 0},
                                 {"00", 1},
                                 {"01", 2},
                                 {"101", 3},
                                 {"110", 4},
                                 {"1110", 5},
                                 {"11110", 6},
                                 {"111110", 7},
                                 {"1111110", 8},
                                 {"11111110", 9},
                                 {"111111110", 10},
                                 {"111111111", 11}});
    return table;
}

// Small sizes are cheaper than for luma: 0 takes two bits here and three there. The tables cannot
// be swapped, as "00" means size 0 here and size 1 for luma.
const VlcTable& DcSizeChromaTable() {
    static const VlcTable table({{"00", 0},
                                 {"01", 1},
                                 {"10", 2},
                                 {"110", 3},
                                 {"1110", 4},
                                 {"11110", 5},
                                 {"111110", 6},
                                 {"1111110", 7},
                                 {"11111110", 8},
                                 {"111111110", 9},
                                 {"1111111110", 10},
                                 {"1111111111", 11}});
    return table;
}

namespace {

// The codes of 13 bits and more that tables B-14 and B-15 share (level, run).
void AppendLongCoefficientCodes(std::vector<VlcCode>& codes) {
    // The sign bit is not part of these strings. A 16-bit code therefore takes 17 bits from the
    // stream, which is why ReadCoefficients looks at 32 bits at once and takes the sign from the
    // bit after the code.
    const std::vector<VlcCode> shared = {
        {"0000 0000 1011 0", 6, 1},     {"0000 0000 1010 1", 7, 1},     {"0000 0000 1010 0", 5, 2},
        {"0000 0000 1001 1", 4, 3},     {"0000 0000 1001 0", 3, 5},     {"0000 0000 1000 1", 2, 9},
        {"0000 0000 1000 0", 2, 10},    {"0000 0000 1111 1", 1, 22},    {"0000 0000 1111 0", 1, 23},
        {"0000 0000 1110 1", 1, 24},    {"0000 0000 1110 0", 1, 25},    {"0000 0000 1101 1", 1, 26},
        {"0000 0000 0111 11", 16, 0},   {"0000 0000 0111 10", 17, 0},   {"0000 0000 0111 01", 18, 0},
        {"0000 0000 0111 00", 19, 0},   {"0000 0000 0110 11", 20, 0},   {"0000 0000 0110 10", 21, 0},
        {"0000 0000 0110 01", 22, 0},   {"0000 0000 0110 00", 23, 0},   {"0000 0000 0101 11", 24, 0},
        {"0000 0000 0101 10", 25, 0},   {"0000 0000 0101 01", 26, 0},   {"0000 0000 0101 00", 27, 0},
        {"0000 0000 0100 11", 28, 0},   {"0000 0000 0100 10", 29, 0},   {"0000 0000 0100 01", 30, 0},
        {"0000 0000 0100 00", 31, 0},   {"0000 0000 0011 000", 32, 0},  {"0000 0000 0010 111", 33, 0},
        {"0000 0000 0010 110", 34, 0},  {"0000 0000 0010 101", 35, 0},  {"0000 0000 0010 100", 36, 0},
        {"0000 0000 0010 011", 37, 0},  {"0000 0000 0010 010", 38, 0},  {"0000 0000 0010 001", 39, 0},
        {"0000 0000 0010 000", 40, 0},  {"0000 0000 0011 111", 8, 1},   {"0000 0000 0011 110", 9, 1},
        {"0000 0000 0011 101", 10, 1},  {"0000 0000 0011 100", 11, 1},  {"0000 0000 0011 011", 12, 1},
        {"0000 0000 0011 010", 13, 1},  {"0000 0000 0011 001", 14, 1},  {"0000 0000 0001 0011", 15, 1},
        {"0000 0000 0001 0010", 16, 1}, {"0000 0000 0001 0001", 17, 1}, {"0000 0000 0001 0000", 18, 1},
        {"0000 0000 0001 0100", 3, 6},  {"0000 0000 0001 1010", 2, 11}, {"0000 0000 0001 1001", 2, 12},
        {"0000 0000 0001 1000", 2, 13}, {"0000 0000 0001 0111", 2, 14}, {"0000 0000 0001 0110", 2, 15},
        {"0000 0000 0001 0101", 2, 16}, {"0000 0000 0001 1111", 1, 27}, {"0000 0000 0001 1110", 1, 28},
        {"0000 0000 0001 1101", 1, 29}, {"0000 0000 0001 1100", 1, 30}, {"0000 0000 0001 1011", 1, 31},
    };
    codes.insert(codes.end(), shared.begin(), shared.end());
}

// The 12-bit codes starting 0000 0001 that both tables share.
void AppendTwelveBitCoefficientCodes(std::vector<VlcCode>& codes) {
    // Only the common codes belong here. Others with the same prefix, such as 0000 0001 1101 for
    // level 8, run 0, are listed in TableZeroCodes, because table one gives that pair the shorter
    // code 1111 011.
    const std::vector<VlcCode> shared = {
        {"0000 0001 1100", 3, 3},  {"0000 0001 0010", 3, 4},  {"0000 0001 1110", 2, 6},
        {"0000 0001 0101", 2, 7},  {"0000 0001 0001", 2, 8},  {"0000 0001 1111", 1, 17},
        {"0000 0001 1010", 1, 18}, {"0000 0001 1001", 1, 19}, {"0000 0001 0111", 1, 20},
        {"0000 0001 0110", 1, 21},
    };
    codes.insert(codes.end(), shared.begin(), shared.end());
}

std::vector<VlcCode> TableZeroCodes() {
    // The order within a list does not matter to VlcTable. Here "10" ends a block and "11" is
    // level 1, run 0. A non-intra block cannot open with an end of block, so ReadCoefficients
    // takes a leading 1 there as the short form of that coefficient before it consults this table.
    std::vector<VlcCode> codes = {
        {"10", 0, kRunEndOfBlock},
        {"000001", 0, kRunEscape},
        {"11", 1, 0},
        {"011", 1, 1},
        {"0100", 2, 0},
        {"0101", 1, 2},
        {"0010 1", 3, 0},
        {"0011 1", 1, 3},
        {"0011 0", 1, 4},
        {"0001 10", 2, 1},
        {"0001 11", 1, 5},
        {"0001 01", 1, 6},
        {"0001 00", 1, 7},
        {"0000 110", 4, 0},
        {"0000 100", 2, 2},
        {"0000 111", 1, 8},
        {"0000 101", 1, 9},
        {"0010 0110", 5, 0},
        {"0010 0001", 6, 0},
        {"0010 0101", 3, 1},
        {"0010 0100", 2, 3},
        {"0010 0111", 1, 10},
        {"0010 0011", 1, 11},
        {"0010 0010", 1, 12},
        {"0010 0000", 1, 13},
        {"0000 0010 10", 7, 0},
        {"0000 0011 00", 4, 1},
        {"0000 0010 11", 3, 2},
        {"0000 0011 11", 2, 4},
        {"0000 0010 01", 2, 5},
        {"0000 0011 10", 1, 14},
        {"0000 0011 01", 1, 15},
        {"0000 0010 00", 1, 16},
        {"0000 0001 1101", 8, 0},
        {"0000 0001 1000", 9, 0},
        {"0000 0001 0011", 10, 0},
        {"0000 0001 0000", 11, 0},
        {"0000 0001 1011", 5, 1},
        {"0000 0001 0100", 4, 2},
        {"0000 0000 1101 0", 12, 0},
        {"0000 0000 1100 1", 13, 0},
        {"0000 0000 1100 0", 14, 0},
        {"0000 0000 1011 1", 15, 0},
    };
    AppendTwelveBitCoefficientCodes(codes);
    AppendLongCoefficientCodes(codes);
    return codes;
}

std::vector<VlcCode> TableOneCodes() {
    // Used for MPEG-2 intra blocks when intraVlcFormat is set. "10" is level 1, run 0 here and the
    // end of block is "0110", so a block read with the wrong table would go astray from its first
    // codes.
    std::vector<VlcCode> codes = {
        {"0110", 0, kRunEndOfBlock},
        {"000001", 0, kRunEscape},
        {"10", 1, 0},
        {"010", 1, 1},
        {"110", 2, 0},
        {"0010 1", 1, 2},
        {"0111", 3, 0},
        {"0011 1", 1, 3},
        {"0001 10", 1, 4},
        {"0011 0", 2, 1},
        {"0001 11", 1, 5},
        {"0000 110", 1, 6},
        {"0000 100", 1, 7},
        {"1110 0", 4, 0},
        {"0000 111", 2, 2},
        {"0000 101", 1, 8},
        {"1111 000", 1, 9},
        {"1110 1", 5, 0},
        {"0001 01", 6, 0},
        {"1111 001", 3, 1},
        {"0010 0110", 2, 3},
        {"1111 010", 1, 10},
        {"0010 0001", 1, 11},
        {"0010 0101", 1, 12},
        {"0010 0100", 1, 13},
        {"0001 00", 7, 0},
        {"0010 0111", 4, 1},
        {"1111 1100", 3, 2},
        {"1111 1101", 2, 4},
        {"0000 0010 0", 2, 5},
        {"0000 0010 1", 1, 14},
        {"0000 0011 1", 1, 15},
        {"0000 0011 01", 1, 16},
        {"1111 011", 8, 0},
        {"1111 100", 9, 0},
        {"0010 0011", 10, 0},
        {"0010 0010", 11, 0},
        {"0010 0000", 5, 1},
        {"0000 0011 00", 4, 2},
        {"1111 1010", 12, 0},
        {"1111 1011", 13, 0},
        {"1111 1110", 14, 0},
        {"1111 1111", 15, 0},
    };
    AppendTwelveBitCoefficientCodes(codes);
    AppendLongCoefficientCodes(codes);
    return codes;
}

}  // namespace

const VlcTable& CoefficientTableZero() {
    static const VlcTable table(TableZeroCodes());
    return table;
}

const VlcTable& CoefficientTableOne() {
    static const VlcTable table(TableOneCodes());
    return table;
}

// Takes each possible window of kFastBits bits, pads it with zeros to the 16 bits that Lookup
// expects, and stores the signed result. Later decoding then needs one array access for a short
// code, its sign included.
CoefficientVlc::CoefficientVlc(const VlcTable& vlc) : table(vlc) {
    for (std::uint32_t index = 0; index < fast.size(); ++index) {
        const VlcEntry entry = table.Lookup(index << (16 - kFastBits));
        if (!entry.length) continue;
        const bool marker = entry.run == kRunEndOfBlock || entry.run == kRunEscape;
        // End of block and escape have no sign bit; other codes need one more bit. "011" (level 1,
        // run 1) thus counts as four bits.
        const int length = entry.length + (marker ? 0 : 1);
        // A code that does not fit, sign included, is passed over, as its match rests partly on
        // the padding zeros. ReadCoefficients resolves such codes through the full table.
        if (length > kFastBits) continue;
        // Picks the last of the length bits, which is the sign: windows starting 0110 give level
        // 1, those starting 0111 give -1.
        const bool negative = !marker && ((index >> (kFastBits - length)) & 1);
        fast[index] = {static_cast<std::int16_t>(negative ? -entry.value : entry.value), entry.run,
                       static_cast<std::uint8_t>(length)};
    }
}

const CoefficientVlc& FastCoefficientTableZero() {
    static const CoefficientVlc table(CoefficientTableZero());
    return table;
}

const CoefficientVlc& FastCoefficientTableOne() {
    static const CoefficientVlc table(CoefficientTableOne());
    return table;
}

// Maps the order of coefficients in the stream to positions in the block, counted row by row:
// index 2 maps to 8, the first column of the second row. Each position occurs once, so no
// coefficient overwrites another.
const std::array<std::uint8_t, 64> kZigzagScan = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Runs down the columns earlier than the zigzag: indices 0 to 3 are the first column of rows 0 to
// 3. ReadCoefficients uses it only for MPEG-2 with alternateScan set.
const std::array<std::uint8_t, 64> kAlternateScan = {
    0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
    4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
    52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};

// Stored row by row, not in scan order, with weights that grow toward the high frequencies.
// ReadCoefficients looks up its weights by block position as well.
const std::array<std::uint8_t, 64> kDefaultIntraMatrix = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Steps of 1 up to 8, then 2 up to 24, 4 up to 56 and 8 up to 112. Compared with doubling the
// code, this is finer at the low end and reaches further: code 4 gives 4 instead of 8, code 31
// gives 112 instead of 62.
const std::array<std::uint8_t, 32> kNonLinearQuantiserScale = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10, 12,
                                                               14, 16, 18, 20, 22, 24, 28, 32, 36,  40, 44,
                                                               48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

}  // namespace mpeg
