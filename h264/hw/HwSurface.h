// One record per accelerator surface: the picture it holds, its reference and output state, and the motion
// data that later pictures read for direct prediction, seen through frame, top-field and bottom-field rows.
#pragma once

#include <cstdint>
#include <vector>

#include "h264/hw/HwNalRequest.h"

// Picture structures: frame, top field, bottom field (also the index of the [3] arrays below).
enum HwStructure : int { kHwFrame = 0, kHwTopField = 1, kHwBottomField = 2 };

// State bits of a surface record. A record is free when its state is 0.
inline constexpr uint32_t kHwHandedOut = 0x4;  // taken by the caller with GetSurface
inline constexpr uint32_t kHwShortTermTop = 0x8, kHwShortTermBottom = 0x10, kHwShortTermFrame = 0x20;
inline constexpr uint32_t kHwLongTermTop = 0x40, kHwLongTermBottom = 0x80, kHwLongTermFrame = 0x100;
inline constexpr uint32_t kHwDecodedTop = 0x200, kHwDecodedBottom = 0x400;  // waiting for output or display
inline constexpr uint32_t kHwSkipped = 0x1000;
// Reported as output and not yet unlocked by the caller: the caller may be showing it, so an IDR picture
// that drops the waiting pictures keeps this surface until UnlockSurface.
inline constexpr uint32_t kHwReported = 0x2000;
inline constexpr uint32_t kHwReferenceBits = 0x1F8, kHwShortTermBits = 0x38, kHwLongTermBits = 0x1C0;
inline constexpr uint32_t kHwLockBits = 0x600;

// The bit of a field structure (1 top, 2 bottom) among the top/bottom pair starting at `topBit`.
constexpr uint32_t HwFieldBit(uint32_t topBit, int structure) {
    return topBit << (structure - 1);
}

struct HwSurface {
    int16_t width = 0;   // PicWidthInMbs
    int16_t height = 0;  // FrameHeightInMbs
    int32_t surfaceIndex = 0;
    int64_t timeStamp = kHwNoTimeStamp;
    uint32_t state = 0;
    // Indexed by HwStructure: frame, top, bottom.
    int32_t PicOrderCnt[3] = {};
    int32_t decodeNumber = 0;
    // The picture did not decode completely (slices missing, or a submission lost): shown as it stands.
    bool damaged = false;

    // Per list: one vector per 4x4 block (horizontal in the low 16 bits), reference index and reference
    // identifier (surface index x 4 + parity) per 8x8 block; one HwMbFlags word per macroblock.
    std::vector<int32_t> motion[2];
    std::vector<int8_t> refIdx[2];
    std::vector<uint8_t> refId[2];
    std::vector<uint32_t> mbFlags;

    // Allocates the motion areas for a W x H macroblock frame, zeroed.
    void Allocate(int widthInMbs, int heightInMbs);

    // Row views of a picture structure: row k of a field is frame macroblock row 2k (top) or 2k + 1
    // (bottom). Rows are of 4x4 blocks (motion), 8x8 blocks (indices, identifiers) or macroblocks (flags).
    int32_t* MotionRow(int structure, int list, int row) {
        return motion[list].data() + FrameRow(structure, row, 4) * 4 * width;
    }
    int8_t* RefIdxRow(int structure, int list, int row) {
        return refIdx[list].data() + FrameRow(structure, row, 2) * 2 * width;
    }
    uint8_t* RefIdRow(int structure, int list, int row) {
        return refId[list].data() + FrameRow(structure, row, 2) * 2 * width;
    }
    uint32_t* MbFlagsRow(int structure, int row) {
        return mbFlags.data() + FrameRow(structure, row, 1) * width;
    }
    // Rows of each view of this structure: FrameHeightInMbs for a frame, half of it for a field.
    int MbRows(int structure) const { return structure == kHwFrame ? height : height / 2; }

    static int FrameRow(int structure, int row, int rowsPerMb) {
        if (structure == kHwFrame) return row;
        return (2 * (row / rowsPerMb) + (structure - 1)) * rowsPerMb + row % rowsPerMb;
    }
};
