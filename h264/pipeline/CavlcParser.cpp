#include "h264/pipeline/CavlcParser.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace {

// suffixLength grows when |level| exceeds the threshold of the current suffixLength (9.2.2.1).
constexpr std::array<int32_t, 7> kSuffixThreshold = {0, 3, 6, 12, 24, 48, 32768};
// level_suffix takes level_prefix - 3 bits from prefix 15 on; levels that long exceed every bit depth this
// decoder supports, so a longer prefix marks a damaged block.
constexpr int kMaxLevelPrefix = 19;
// Above six zeros left, run_before 7..14 is a run of 3..10 zero bits and a 1; eleven zeros start no code.
constexpr int kMaxRunZeros = 10;

// The payload bits from bit `position` on, the next one in bit 63: at least 57 valid. Bytes at or past the
// reader's limit read as zeros; without kNearEnd the caller has made sure that none lies within reach.
template <bool kNearEnd>
uint64_t Peek(const BitReader& reader, int64_t position) {
    const auto byte = static_cast<int32_t>(position >> 3);
    uint64_t value = 0;
    if constexpr (kNearEnd) {
        for (int k = 0; k < 8; ++k)
            value = value << 8 | bit_reader_detail::LoadByte(reader, byte + k);
    } else {
        std::memcpy(&value, reader.start + byte, sizeof value);
        if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    }
    return value << (position & 7);
}

// The bits of one block from a starting position: a peek serves the codes that follow it until fewer bits
// than the next code may need remain valid.
template <bool kNearEnd>
class BlockBits {
  public:
    BlockBits(const BitReader& reader, int64_t position)
        : reader_(reader), position_(position), bits_(Peek<kNearEnd>(reader, position)) {}

    // The next bits, the first in bit 63, with at least `need` (at most 57) of them valid.
    template <int kNeed>
    uint64_t Next() {
        static_assert(kNeed <= 57);
        if (used_ > 57 - kNeed) {
            position_ += used_;
            used_ = 0;
            bits_ = Peek<kNearEnd>(reader_, position_);
        }
        return bits_ << used_;
    }
    void Skip(int count) { used_ += count; }
    int64_t Position() const { return position_ + used_; }

  private:
    const BitReader& reader_;
    int64_t position_;  // of bits_
    uint64_t bits_;
    int used_ = 0;
};

// The `size` (0..16) bits after the first `skip` (at most 40) bits of `bits`.
constexpr uint32_t BitsAfter(uint64_t bits, int skip, int size) {
    return static_cast<uint32_t>(((bits << skip) >> 1) >> (63 - size));
}

// The levels of three trailing ones by their sign bits, the first in bit 2 (a fourth entry pads the row to
// one vector copy).
constexpr std::array<std::array<int32_t, 4>, 8> kTrailingOnes = {{{1, 1, 1, 0},
                                                                  {1, 1, -1, 0},
                                                                  {1, -1, 1, 0},
                                                                  {1, -1, -1, 0},
                                                                  {-1, 1, 1, 0},
                                                                  {-1, 1, -1, 0},
                                                                  {-1, -1, 1, 0},
                                                                  {-1, -1, -1, 0}}};

struct Level {
    int32_t value;
    int length;            // of level_prefix and level_suffix
    int nextSuffixLength;  // suffixLength for the next level
};

// 9.2.2.1: levelVal from level_prefix (the `prefix` leading zeros of `bits`, at most kMaxLevelPrefix) and
// level_suffix; bump is 2 for the first level after fewer than three trailing ones.
constexpr Level DecodeLevel(uint64_t bits, int prefix, int suffixLength, int32_t bump) {
    int suffixSize = suffixLength;
    int32_t levelCode = 0;
    if (prefix < 14) {
        levelCode = (prefix << suffixLength) + static_cast<int32_t>(BitsAfter(bits, prefix + 1, suffixSize));
    } else {
        suffixSize = prefix == 14 && suffixLength == 0 ? 4 : prefix >= 15 ? prefix - 3 : suffixLength;
        levelCode = ((prefix < 15 ? prefix : 15) << suffixLength) +
                    static_cast<int32_t>(BitsAfter(bits, prefix + 1, suffixSize));
        if (prefix >= 15 && suffixLength == 0) levelCode += 15;
        if (prefix >= 16) levelCode += (1 << (prefix - 3)) - 4096;
    }
    levelCode += bump;
    // Even codes are positive: (levelCode + 2) / 2; odd ones negative: -(levelCode + 1) / 2.
    const int32_t magnitude = (levelCode + 2) >> 1;
    const int32_t negative = -(levelCode & 1);
    int next = suffixLength == 0 ? 1 : suffixLength;
    if (magnitude > kSuffixThreshold[static_cast<std::size_t>(next)] && next < 6) ++next;
    return {(magnitude ^ negative) - negative, prefix + 1 + suffixSize, next};
}

// The levels whose codes fit in the next 8 bits, by suffixLength 0..6 and those bits, with the given bump;
// length 0 where the code is longer.
struct ShortLevel {
    int16_t value = 0;
    uint8_t length = 0;
    uint8_t nextSuffixLength = 0;
};
using ShortLevelTable = std::array<std::array<ShortLevel, 256>, 7>;

constexpr ShortLevelTable MakeShortLevels(int32_t bump) {
    ShortLevelTable table{};
    for (int suffixLength = 0; suffixLength <= 6; ++suffixLength)
        for (uint32_t next8 = 1; next8 < 256; ++next8) {
            const uint64_t bits = uint64_t{next8} << 56;
            const int prefix = std::countl_zero(bits);
            if (prefix + 1 + suffixLength > 8) continue;
            const Level level = DecodeLevel(bits, prefix, suffixLength, bump);
            table[static_cast<std::size_t>(suffixLength)][next8] = {
                static_cast<int16_t>(level.value), static_cast<uint8_t>(level.length),
                static_cast<uint8_t>(level.nextSuffixLength)};
        }
    return table;
}
// By bump / 2: the table of every level but the first after fewer than three trailing ones, then that one's.
constexpr std::array<ShortLevelTable, 2> kShortLevels = {MakeShortLevels(0), MakeShortLevels(2)};

}  // namespace

CAVLC_Parser::CAVLC_Parser() {
    for (int table = 0; table < kCoeffTokenTables; ++table) {
        const auto t = static_cast<std::size_t>(table);
        coeffToken_[t] = VlcTable(CoeffTokenSource(table), 8);
        assert(coeffToken_[t].width() == 8 && coeffToken_[t].entries().size() >= coeffTokenFirst_[t].size());
        std::copy_n(coeffToken_[t].entries().begin(), coeffTokenFirst_[t].size(),
                    coeffTokenFirst_[t].begin());
    }
    const auto fillTotalZeros = [](const VlcTable& table, TotalZerosTable& flat) {
        for (uint32_t bits = 0; bits < flat.size(); ++bits) {
            const VlcEntry entry = table.Lookup(bits << 23);
            assert(entry.symbol < 16 && entry.length <= 9);
            if (entry.symbol >= 0) flat[bits] = static_cast<uint8_t>(entry.length << 4 | entry.symbol);
        }
    };
    for (int index = 1; index <= 15; ++index)
        fillTotalZeros(VlcTable(TotalZerosSource(index), 9),
                       totalZeros_[static_cast<std::size_t>(index - 1)]);
    for (int index = 1; index <= 3; ++index)
        fillTotalZeros(VlcTable(ChromaDcTotalZerosSource(index), 3),
                       dcTotalZeros_[static_cast<std::size_t>(index - 1)]);
    for (int zerosLeft = 1; zerosLeft <= 6; ++zerosLeft) {
        const VlcTable table(RunBeforeSource(zerosLeft), 3);
        for (uint32_t bits = 0; bits < 8; ++bits) {
            const VlcEntry entry = table.Lookup(bits << 29);
            assert(entry.symbol >= 0 && entry.symbol <= zerosLeft && entry.length <= 3);
            runBefore_[static_cast<std::size_t>(zerosLeft)][bits] =
                static_cast<uint8_t>(entry.length << 4 | entry.symbol);
        }
    }
    // Above six zeros left the three-bit codes 001..111 give run_before 6..0; 000 starts a longer code.
    for (std::size_t zerosLeft = 7; zerosLeft < runBefore_.size(); ++zerosLeft) {
        runBefore_[zerosLeft][0] = kLongRunBefore;
        for (uint32_t bits = 1; bits < 8; ++bits)
            runBefore_[zerosLeft][bits] = static_cast<uint8_t>(3 << 4 | (7 - bits));
    }
}

template <bool kNearEnd, bool kDequantise>
int CAVLC_Parser::DecodeCoefficients(BitReader& reader, int64_t position, int totalCoeff, int trailingOnes,
                                     int maxNumCoeff, const TotalZerosTable* totalZerosTables,
                                     int16_t* coefficients, const uint8_t* scan, const int32_t* scale) const {
    // levels[0] is the highest-frequency coefficient, the first decoded.
    std::array<int32_t, 16> levels;  // entries 0 .. totalCoeff - 1 are all written below
    BlockBits<kNearEnd> bits(reader, position);
    const uint64_t signs = bits.template Next<3>();
    // All three sign bits become levels by one copy, without a branch on their count; the levels loop below
    // overwrites those past trailingOnes.
    std::memcpy(levels.data(), kTrailingOnes[signs >> 61].data(), sizeof kTrailingOnes[0]);
    bits.Skip(trailingOnes);

    // Levels by count-leading-zeros on the bits; those of up to 8 bits (the most) by one lookup in the short
    // table of their bump. The first level after fewer than three trailing ones (bump 2) is read before the
    // loop, which then has none.
    int suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
    // The block's bits come in as a parameter: a closure holding them would use this file's local type.
    // The short codes ask for 8 valid bits only: the block's bits are then fetched again less often.
    const auto readLevel = [&](auto& blockBits, int k, const ShortLevelTable& shortLevels, int32_t bump) {
        if (const ShortLevel& known =
                shortLevels[static_cast<std::size_t>(suffixLength)][blockBits.template Next<8>() >> 56];
            known.length != 0) {
            levels[static_cast<std::size_t>(k)] = known.value;
            blockBits.Skip(known.length);
            suffixLength = known.nextSuffixLength;
            return true;
        }
        const uint64_t next = blockBits.template Next<kMaxLevelPrefix + 1 + 16>();
        const int prefix = std::countl_zero(next);
        if (prefix > kMaxLevelPrefix) return false;
        const Level level = DecodeLevel(next, prefix, suffixLength, bump);
        levels[static_cast<std::size_t>(k)] = level.value;
        blockBits.Skip(level.length);
        suffixLength = level.nextSuffixLength;
        return true;
    };
    int k = trailingOnes;
    if (k < totalCoeff) {
        const bool bumped = trailingOnes < 3;
        if (!readLevel(bits, k, kShortLevels[bumped ? 1 : 0], bumped ? 2 : 0)) return kCavlcDamaged;
        ++k;
    }
    for (; k < totalCoeff; ++k)
        if (!readLevel(bits, k, kShortLevels[0], 0)) return kCavlcDamaged;

    int totalZeros = 0;
    if (totalCoeff < maxNumCoeff) {
        const uint64_t next = bits.template Next<9>();
        const uint8_t entry = totalZerosTables[totalCoeff - 1][next >> 55];
        totalZeros = entry & 15;
        // A pattern of no code, or more zeros than the block has room for, would place levels outside it.
        if (entry == 0 || totalZeros > maxNumCoeff - totalCoeff) return kCavlcDamaged;
        bits.Skip(entry >> 4);
    }

    // Each level goes straight to its place, highest frequency first; the block was zero, so a damaged
    // run_before clears the scan positions from the last one written up.
    const int firstIndex = totalZeros + totalCoeff - 1;
    int index = firstIndex;
    const auto store = [&](int k) {
        const uint8_t place = scan[index];
        const int32_t level = levels[static_cast<std::size_t>(k)];
        if constexpr (kDequantise)
            coefficients[place] = static_cast<int16_t>((int64_t{level} * scale[place] + 32) >> 6);
        else
            coefficients[place] = static_cast<int16_t>(level);
    };
    const auto refuse = [&] {
        for (int i = index; i <= firstIndex; ++i)
            coefficients[scan[i]] = 0;
        return kCavlcDamaged;
    };
    // Once no zeros are left, the row of zerosLeft 0 reads run 0 from no bits: every level but the last
    // takes the same steps, and the loop ends by the count alone.
    int zerosLeft = totalZeros;
    for (k = 0; k < totalCoeff - 1; ++k) {
        store(k);
        const uint64_t next = bits.template Next<kMaxRunZeros + 1>();
        int run = 0;
        int length = 0;
        assert(zerosLeft >= 0 && zerosLeft < static_cast<int>(runBefore_.size()));
        if (const uint8_t entry = runBefore_[static_cast<std::size_t>(zerosLeft)][next >> 61];
            entry != kLongRunBefore) [[likely]] {
            run = entry & 15;
            length = entry >> 4;
        } else {
            const int zeros = std::countl_zero(next);
            if (zeros > kMaxRunZeros) return refuse();
            run = zeros + 4;
            length = zeros + 1;
            if (run > zerosLeft) return refuse();
        }
        bits.Skip(length);
        zerosLeft -= run;
        index -= run + 1;
    }
    store(totalCoeff - 1);
    SetBitPosition(reader, bits.Position());
    return totalCoeff;
}

template int CAVLC_Parser::DecodeCoefficients<false, false>(BitReader&, int64_t, int, int, int,
                                                            const TotalZerosTable*, int16_t*, const uint8_t*,
                                                            const int32_t*) const;
template int CAVLC_Parser::DecodeCoefficients<false, true>(BitReader&, int64_t, int, int, int,
                                                           const TotalZerosTable*, int16_t*, const uint8_t*,
                                                           const int32_t*) const;
template int CAVLC_Parser::DecodeCoefficients<true, false>(BitReader&, int64_t, int, int, int,
                                                           const TotalZerosTable*, int16_t*, const uint8_t*,
                                                           const int32_t*) const;
template int CAVLC_Parser::DecodeCoefficients<true, true>(BitReader&, int64_t, int, int, int,
                                                          const TotalZerosTable*, int16_t*, const uint8_t*,
                                                          const int32_t*) const;
