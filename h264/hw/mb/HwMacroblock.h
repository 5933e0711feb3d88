// The per-macroblock state of the hardware path from which the command records are written: the flag word
// (HwMbFlags), the sub-macroblock bytes (HwSubMbTypes), the coded pattern (HwCodedPattern) and the intra
// prediction state, with the bit meanings the records and the accelerator share.
#pragma once

#include <array>
#include <cstdint>

namespace h264_hw {

// HwMbFlags bits.
inline constexpr uint32_t kFlagIntraNxN = 1u << 0;
inline constexpr uint32_t kFlagIntra16x16 = 1u << 1;
inline constexpr uint32_t kFlagIpcm = 1u << 2;
inline constexpr uint32_t kFlag16x16 = 1u << 3;
inline constexpr uint32_t kFlag16x8 = 1u << 4;
inline constexpr uint32_t kFlag8x16 = 1u << 5;
inline constexpr uint32_t kFlag8x8 = 1u << 6;
inline constexpr uint32_t kFlagField = 1u << 7;
inline constexpr uint32_t kFlagDirect = 1u << 8;
inline constexpr uint32_t kFlagP8x8Ref0 = 1u << 9;
inline constexpr uint32_t kFlagTransform8x8 = 1u << 10;
inline constexpr uint32_t kFlagSkipped = 1u << 11;
inline constexpr uint32_t kIntraFlags = kFlagIntraNxN | kFlagIntra16x16 | kFlagIpcm;
constexpr uint32_t ListBit(int list, int quadrant) {
    return 1u << (12 + 4 * list + quadrant);
}
constexpr uint32_t SingleVectorBit(int quadrant) {
    return 1u << (20 + quadrant);
}
inline constexpr uint32_t kAllSingleVectors = 0xF00000;

// HwSubMbTypes byte bits (one byte per quadrant).
inline constexpr uint8_t kSubByteDirect = 1u << 0;
inline constexpr uint8_t kSubByte8x8 = 1u << 1;
inline constexpr uint8_t kSubByte8x4 = 1u << 2;
inline constexpr uint8_t kSubByte4x8 = 1u << 3;
inline constexpr uint8_t kSubByte4x4 = 1u << 4;
inline constexpr uint8_t kSubByteL0 = 1u << 5;
inline constexpr uint8_t kSubByteL1 = 1u << 6;
// B_Skip and B_Direct_16x16: every quadrant direct, no size bits.
inline constexpr uint32_t kAllQuadrantsDirect = 0x01010101;

// HwCodedPattern of an I_PCM macroblock parsed with CAVLC, and with CABAC (which adds the coded flags of the
// three DC blocks, bits 6 to 8); the records read only bits 0 to 5, the same in both.
inline constexpr uint32_t kIpcmCodedPatternCavlc = 0x2F;
inline constexpr uint32_t kIpcmCodedPatternCabac = 0x1EF;

struct HwMacroblock {
    int32_t mbX = 0, mbY = 0;   // column and row in the rows of the picture structure
    uint32_t flags = 0;         // HwMbFlags
    uint32_t subMbTypes = 0;    // HwSubMbTypes, 0 unless kFlag8x8
    uint32_t codedPattern = 0;  // HwCodedPattern
    uint32_t codedBlocks = 0;   // luma bit 4y + x, Cb bit 16 + 2y + x, Cr bit 20 + 2y + x
    uint8_t chromaPredMode = 0;
    // Intra4x4PredMode (or the 8x8 mode in its four entries) in raster order; entry 0 Intra16x16PredMode.
    std::array<uint8_t, 16> intraModes = {};
    // Bit 15 - luma4x4BlkIdx: the samples on that side may be used for intra prediction.
    uint16_t availLeft = 0, availTop = 0, availTopRight = 0, availTopLeft = 0;
};

inline bool IsIntra(const HwMacroblock& mb) {
    return (mb.flags & kIntraFlags) != 0;
}

inline uint8_t SubMbByte(const HwMacroblock& mb, int quadrant) {
    return static_cast<uint8_t>(mb.subMbTypes >> (8 * quadrant));
}

}  // namespace h264_hw
