// The tables of ATSC A/52 the AC-3 decoder needs: frame sizes (Table 5.18), the parametric bit allocation
// (Tables 7.6 to 7.16) and the IMDCT window (Table 7.33).
#pragma once

#include <array>
#include <cstdint>

namespace ac3 {

inline constexpr int kFrameSizeCodes = 38;

// Frame size in 16-bit words for a sample-rate code 0..2 and a frame-size code 0..37; 0 for anything else.
int FrameSizeWords(int fscod, int frmsizecod);
// Bit rate in kbit/s of a frame-size code 0..37.
int BitRateKbps(int frmsizecod);

inline constexpr std::array<int, 4> kSlowDecay = {0x0f, 0x11, 0x13, 0x15};
inline constexpr std::array<int, 4> kFastDecay = {0x3f, 0x53, 0x67, 0x7b};
inline constexpr std::array<int, 4> kSlowGain = {0x540, 0x4d8, 0x478, 0x410};
inline constexpr std::array<int, 4> kDbPerBit = {0x000, 0x700, 0x900, 0xb00};
inline constexpr std::array<int, 8> kFloor = {0x2f0, 0x2b0, 0x270, 0x230, 0x1f0, 0x170, 0x0f0, -0x800};
inline constexpr std::array<int, 8> kFastGain = {0x080, 0x100, 0x180, 0x200, 0x280, 0x300, 0x380, 0x400};

inline constexpr int kBands = 50;
// First bin and width of each of the 50 bit-allocation bands.
extern const std::array<std::uint8_t, kBands> kBandStart;
extern const std::array<std::uint8_t, kBands> kBandSize;
// The band of each of the 256 bins.
extern const std::array<std::uint8_t, 256> kBinToBand;
// Log-addition table.
extern const std::array<std::uint8_t, 256> kLogAdd;
// Hearing threshold per sample-rate code and band.
extern const std::array<std::array<std::uint16_t, kBands>, 3> kHearingThreshold;
extern const std::array<std::uint8_t, 64> kBitAllocPointer;
// The 256 rising values of the KBD window (alpha 5) of the 512-sample transform.
extern const std::array<double, 256> kImdctWindow;

}  // namespace ac3
