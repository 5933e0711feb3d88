#include "h264/pipeline/CavlcParser.h"

#include <cstdlib>

namespace {

constexpr std::array<uint8_t, 17> kTokenTableOfNc = {0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3};
// suffixLength grows when |level| exceeds the threshold of the current suffixLength (9.2.2.1).
constexpr std::array<int32_t, 7> kSuffixThreshold = {0, 3, 6, 12, 24, 48, 32768};
// level_suffix takes level_prefix - 3 bits from prefix 15 on; a reader takes at most 16 bits at once, and
// levels that long exceed every bit depth this decoder supports.
constexpr int kMaxLevelPrefix = 19;

// level_prefix: the zero bits before the next 1 bit, which is consumed too; -1 beyond kMaxLevelPrefix.
int ReadLevelPrefix(BitReader& reader) {
    int zeros = 0;
    for (;;) {
        const int run = CountLeadingZeros(reader.window);
        zeros += run;
        if (zeros > kMaxLevelPrefix) return -1;
        GetBits(run < 16 ? run + 1 : 16, reader);
        if (run < 16) return zeros;
    }
}

// 9.2.2.1: levelVal from level_prefix and level_suffix; false for a prefix beyond the decoder's range.
bool ReadLevel(BitReader& reader, int& suffixLength, bool firstAfterFewOnes, int32_t& level) {
    const int prefix = ReadLevelPrefix(reader);
    if (prefix < 0) return false;
    const int suffixSize = prefix == 14 && suffixLength == 0 ? 4 : prefix >= 15 ? prefix - 3 : suffixLength;
    int32_t levelCode = ((prefix < 15 ? prefix : 15) << suffixLength) +
                        static_cast<int32_t>(suffixSize > 0 ? GetBits(suffixSize, reader) : 0);
    if (prefix >= 15 && suffixLength == 0) levelCode += 15;
    if (prefix >= 16) levelCode += (1 << (prefix - 3)) - 4096;
    if (firstAfterFewOnes) levelCode += 2;
    level = levelCode % 2 == 0 ? (levelCode + 2) >> 1 : (-levelCode - 1) >> 1;
    if (suffixLength == 0) suffixLength = 1;
    if (std::abs(level) > kSuffixThreshold[static_cast<std::size_t>(suffixLength)] && suffixLength < 6)
        ++suffixLength;
    return true;
}

}  // namespace

CAVLC_Parser::CAVLC_Parser() {
    for (int table = 0; table < kCoeffTokenTables; ++table)
        coeffToken_[static_cast<std::size_t>(table)] = VlcTable(CoeffTokenSource(table), 8);
    for (int index = 1; index <= 15; ++index)
        totalZeros_[static_cast<std::size_t>(index - 1)] = VlcTable(TotalZerosSource(index), 9);
    for (int index = 1; index <= 3; ++index)
        dcTotalZeros_[static_cast<std::size_t>(index - 1)] = VlcTable(ChromaDcTotalZerosSource(index), 3);
    for (int zerosLeft = 1; zerosLeft <= 7; ++zerosLeft)
        runBefore_[static_cast<std::size_t>(zerosLeft - 1)] = VlcTable(RunBeforeSource(zerosLeft), 3);
}

int CAVLC_Parser::DecodeResidualBlock(BitReader& reader, int nC, int maxNumCoeff, CavlcMode mode,
                                      int16_t* coefficients, const uint8_t* scan,
                                      const int32_t* scale) const {
    // All reading goes through a copy, written back only when the block is accepted.
    BitReader r = reader;
    const bool chromaDc = mode == CavlcMode::kChromaDc;
    const VlcTable& tokenTable = chromaDc
                                     ? coeffToken_[4]
                                     : coeffToken_[kTokenTableOfNc[static_cast<std::size_t>(nC < 0    ? 0
                                                                                            : nC > 16 ? 16
                                                                                                      : nC)]];
    const int token = tokenTable.Decode(r);
    const int totalCoeff = token < 0 ? -1 : token >> 2;
    if (totalCoeff < 0 || totalCoeff > maxNumCoeff) return 0;
    if (totalCoeff == 0) {
        reader = r;
        return 0;
    }
    const int trailingOnes = token & 3;

    // levels[0] is the lowest-frequency coefficient; decoding starts at the highest.
    std::array<int32_t, 16> levels;  // entries 0 .. totalCoeff - 1 are all written below
    int i = totalCoeff - 1;
    if (trailingOnes > 0) {
        const uint32_t signs = GetBits(trailingOnes, r);
        for (int k = 0; k < trailingOnes; ++k, --i)
            levels[static_cast<std::size_t>(i)] = (signs >> (trailingOnes - 1 - k)) & 1 ? -1 : 1;
    }
    int suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
    for (; i >= 0; --i) {
        const bool firstAfterFewOnes = i == totalCoeff - 1 - trailingOnes && trailingOnes < 3;
        if (!ReadLevel(r, suffixLength, firstAfterFewOnes, levels[static_cast<std::size_t>(i)]))
            return kCavlcDamaged;
    }

    int totalZeros = 0;
    if (totalCoeff < maxNumCoeff) {
        totalZeros = chromaDc ? dcTotalZeros_[static_cast<std::size_t>(totalCoeff - 1)].Decode(r)
                              : totalZeros_[static_cast<std::size_t>(totalCoeff - 1)].Decode(r);
        // A pattern of no code, or more zeros than the block has room for, would place levels outside it.
        if (totalZeros < 0 || totalZeros > maxNumCoeff - totalCoeff) return kCavlcDamaged;
    }

    // Scan positions, highest frequency first, before anything is written.
    std::array<int, 16> positions;  // likewise
    int index = totalZeros + totalCoeff - 1;
    int zerosLeft = totalZeros;
    for (int k = totalCoeff - 1; k >= 0; --k) {
        positions[static_cast<std::size_t>(k)] = index;
        if (k == 0) break;
        int run = 0;
        if (zerosLeft > 0) {
            run = runBefore_[static_cast<std::size_t>(zerosLeft < 7 ? zerosLeft - 1 : 6)].Decode(r);
            if (run < 0 || run > zerosLeft) return kCavlcDamaged;
            zerosLeft -= run;
        }
        index -= run + 1;
    }

    for (int k = 0; k < totalCoeff; ++k) {
        const uint8_t position = scan[positions[static_cast<std::size_t>(k)]];
        const int32_t level = levels[static_cast<std::size_t>(k)];
        coefficients[position] = mode == CavlcMode::kDequantise
                                     ? static_cast<int16_t>((int64_t{level} * scale[position] + 32) >> 6)
                                     : static_cast<int16_t>(level);
    }
    reader = r;
    return totalCoeff;
}
