// Variable-length code tables of MPEG-1/2 video (macroblock addressing, types, patterns, motion codes, DC
// sizes and DCT coefficients) and the fixed scans and matrices, with a lookup by leading zeros.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mpeg {

// One code of a table: its bits as '0'/'1' text (spaces allowed) and what it stands for. For coefficient
// tables `value` is the level and `run` the run; the sign bit that follows such a code is not part of it.
struct VlcCode {
    std::string_view bits;
    int value = 0;
    int run = 0;
};

struct VlcEntry {
    std::int16_t value = 0;
    std::uint8_t run = 0;
    std::uint8_t length = 0;  // 0: no code starts with these bits
};

// Decodes by the count of leading zeros of the next 16 bits and a sub-table for the bits after the first one.
class VlcTable {
  public:
    explicit VlcTable(std::vector<VlcCode> codes);

    // The entry whose code begins the 16 bits (most significant first); length 0 when none does.
    VlcEntry Lookup(std::uint32_t next16) const {
        const std::uint32_t bits = next16 & 0xFFFF;
        const int zeros = std::countl_zero(static_cast<std::uint16_t>(bits));
        if (zeros >= 16) return m_zeroRun;
        const Level& level = m_levels[zeros];
        const std::uint32_t rest = (bits << (zeros + 1)) & 0xFFFF;
        return level.entries[rest >> (16 - level.restBits)];
    }

    const std::vector<VlcCode>& Codes() const { return m_codes; }

  private:
    struct Level {
        int restBits = 0;
        std::vector<VlcEntry> entries{VlcEntry{}};
    };
    std::vector<VlcCode> m_codes;
    std::array<Level, 16> m_levels;
    VlcEntry m_zeroRun;  // the code of only zeros, when the table has one
};

// A coefficient table with a direct lookup of its short codes: the next 10 bits (the sign bit included)
// give run, signed level and the whole length of every code of up to 9 bits, and of the escape prefix.
struct FastCoefficient {
    std::int16_t level = 0;
    std::uint8_t run = 0;
    std::uint8_t length = 0;  // 0: a longer code, decode it through the table
};

class CoefficientVlc {
  public:
    static constexpr int kFastBits = 10;
    explicit CoefficientVlc(const VlcTable& table);
    const VlcTable& table;
    std::array<FastCoefficient, 1 << kFastBits> fast{};
};

// Special runs of the coefficient tables.
inline constexpr int kRunEndOfBlock = 255;
inline constexpr int kRunEscape = 254;

// Macroblock type flags as the slice loop keeps them.
inline constexpr int kMbIntra = 1;
inline constexpr int kMbPattern = 2;
inline constexpr int kMbBackward = 4;
inline constexpr int kMbForward = 8;
inline constexpr int kMbQuant = 16;

const VlcTable& AddressIncrementTable();           // B-1 (without stuffing and escape)
const VlcTable& IntraMbTypeTable();                // B-2
const VlcTable& PredictedMbTypeTable();            // B-3
const VlcTable& BidirectionalMbTypeTable();        // B-4
const VlcTable& CodedBlockPatternTable();          // B-9
const VlcTable& MotionCodeTable();                 // B-10 (value without its sign bit, which follows)
const VlcTable& DcSizeLumaTable();                 // B-12
const VlcTable& DcSizeChromaTable();               // B-13
const VlcTable& CoefficientTableZero();            // B-14 (the '11' form of run 0 level 1)
const VlcTable& CoefficientTableOne();             // B-15
const CoefficientVlc& FastCoefficientTableZero();  // B-14 with its direct lookup
const CoefficientVlc& FastCoefficientTableOne();   // B-15 with its direct lookup

// Raster position of each scan index.
extern const std::array<std::uint8_t, 64> kZigzagScan;
extern const std::array<std::uint8_t, 64> kAlternateScan;
// Default intra weighting matrix in raster order.
extern const std::array<std::uint8_t, 64> kDefaultIntraMatrix;
// quantiser_scale by quantiser_scale_code with q_scale_type 1 (code 0 is forbidden and gives 0).
extern const std::array<std::uint8_t, 32> kNonLinearQuantiserScale;

}  // namespace mpeg
