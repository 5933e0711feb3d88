// The decoded state of one macroblock, kept for the whole picture: the macroblock loop and the syntax readers
// fill it, reconstruction, intra and direct prediction, deblocking and the readers of later macroblocks read
// it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Macroblock kinds after the mb_type interpretation: inter kinds are 1..8, intra kinds above 8.
enum MbKind : int32_t {
    kMbSkipOrDirect = 0,  // P_Skip, B_Skip, B_Direct_16x16
    kMb16x16 = 1,
    kMb16x8 = 2,
    kMb8x16 = 3,
    kMb8x8 = 8,  // P_8x8, P_8x8ref0, B_8x8
    kMbIntra4x4 = 9,
    kMbIntra16x16 = 10,
    kMbIntra8x8 = 12,  // I_NxN with transform_size_8x8_flag 1
    kMbIPCM = 13,
};

// Shapes of the 8x8 blocks in MbInfo::subKind: the unsplit kinds 0..3 are copied, sub-macroblocks give 4..7.
enum SubMbKind : uint8_t {
    kSubDirect = 0,
    kSub8x8 = 4,
    kSub8x4 = 5,
    kSub4x8 = 6,
    kSub4x4 = 7,
    kSubIntra = 11,
};

// Prediction directions in MbInfo::predFlags.
enum PredFlag : uint8_t { kPredL0 = 1, kPredL1 = 2, kPredBi = 3 };

inline bool IsIntraKind(int32_t kind) {
    return kind > kMb8x8;
}

// Records start on cache lines: the fields that neighbours and the loop filter read (up to transform8x8)
// then lie in one line, where 88-byte records would spread many of them over two.
struct alignas(64) MbInfo {
    int32_t qp = 0;
    int32_t intraChromaPredMode = 0;
    int32_t kind = 0;  // the raw code from ReadMbType until the interpretation replaces it
    // Bits 0-3 the luma 8x8 blocks, bits 4-5 the chroma value times 16; -1 for I_PCM; 1 marks a
    // B_Direct_16x16 read from the stream until its residual is read.
    int32_t cbp = 0;
    uint32_t nonzeroBits = 0;  // bit 4 row + col per luma 4x4 block, 16-19 Cb AC, 20-23 Cr AC
    int32_t fieldFlag = 0;
    int32_t intra16x16PredMode = 0;
    int32_t notSkipped = 0;
    std::array<uint8_t, 4> subKind = {};    // per 8x8 block in raster order
    std::array<uint8_t, 4> predFlags = {};  // per 8x8 block: 1 list 0, 2 list 1, 3 both
    int32_t disableDeblockingFilterIdc = 0;
    int32_t filterOffsetA = 0;
    int32_t filterOffsetB = 0;
    int32_t transform8x8 = 0;
    int32_t mbAddrA = 0;  // MBAFF: top macroblock of the left pair
    int32_t mbAddrB = 0;  // MBAFF: top macroblock of the pair above
    int32_t availableA = 0;
    int32_t availableB = 0;
    const MbInfo* neighbourB = nullptr;  // CABAC: the macroblock above when available
    const MbInfo* neighbourA = nullptr;  // CABAC: the left macroblock when available
};
static_assert(offsetof(MbInfo, transform8x8) + sizeof(MbInfo::transform8x8) <= 64);
