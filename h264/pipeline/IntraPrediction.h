// Intra prediction (8-bit 4:2:0): the kernels read the reconstructed neighbours of a block in the picture and
// write the prediction in place; the inverse transform adds the residual on top. Plain forms only.
#pragma once

#include <array>
#include <cstdint>

#include "h264/pipeline/MbWorkArea.h"

// The four intra availability masks of a macroblock, bit 15 - blkIdx per luma 4x4 block.
struct IntraAvailability {
    uint16_t topLeft = 0, top = 0, topRight = 0, left = 0;
};

inline IntraAvailability IntraAvailabilityOf(const MbWorkArea& area) {
    return {area.topLeftMask, area.topMask, area.topRightMask, area.leftMask};
}

inline bool AvailableAt(uint16_t mask, int32_t blkIdx) {
    return (mask >> (15 - blkIdx)) & 1;
}

// dst: the block's top-left sample in the picture; blkIdx: its luma4x4BlkIdx (for an 8x8 block, that of its
// first 4x4 block, whose top-right availability is read from blkIdx + 1).
using IntraLumaKernel = void (*)(uint8_t* dst, int32_t stride, const IntraAvailability& available,
                                 int32_t blkIdx);
// Predicts Cb and Cr, 8x8 each, with one stride.
using IntraChromaKernel = void (*)(uint8_t* cb, uint8_t* cr, int32_t stride);

// Intra4x4PredMode / Intra8x8PredMode 0..8.
extern const std::array<IntraLumaKernel, 9> kIntra4x4Kernels;
extern const std::array<IntraLumaKernel, 9> kIntra8x8Kernels;
// Horizontal, vertical, plane, then the DC forms 0..7 (form = 4 top + 2 left rows 0-3 + left rows 4-7).
extern const std::array<IntraChromaKernel, 11> kIntraChromaKernels;

// intra_chroma_pred_mode (0 DC, 1 horizontal, 2 vertical, 3 plane) to the index of kIntraChromaKernels.
inline int32_t IntraChromaKernelIndex(int32_t mode, bool top, bool leftUpper, bool leftLower) {
    return mode == 0 ? 3 + 4 * top + 2 * leftUpper + leftLower : mode - 1;
}

// Intra16x16PredMode 0..3 for the macroblock whose top-left luma sample is dst.
void PredictIntra16x16(uint8_t* dst, int32_t stride, const IntraAvailability& available, int32_t mode);
