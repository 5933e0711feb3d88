// The residual data of the hardware path: the host inverse-transforms each macroblock's dequantised
// coefficients and appends the residual samples (signed 16-bit, little-endian) to the batch's residual
// streams in the layout the accelerator consumes beside the records.
//   intra luma:    always 512 bytes, 16 rows of 16 values;
//   intra chroma:  always 256 bytes, 8 rows of 8 pairs (Cb, Cr);
//   motion luma:   128 bytes (8 rows of 8) per 8x8 block whose coded_block_pattern bit is set, in order;
//   motion chroma: 256 bytes (Cb 8x8, then Cr 8x8) when CodedBlockPatternChroma is not 0.
// I_PCM areas hold the samples themselves in the intra layout.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "h264/hw/HwHostStream.h"
#include "h264/hw/mb/HwMacroblock.h"

namespace h264_hw {

inline constexpr std::size_t kIntraLumaResidualSize = 512;
inline constexpr std::size_t kChromaResidualSize = 256;
inline constexpr std::size_t kMotionLumaBlockResidualSize = 128;

// The residual of one macroblock in raster order: luma 16x16, Cb and Cr 8x8.
struct MbResidual {
    std::array<int16_t, 256> luma = {};
    std::array<int16_t, 64> cb = {};
    std::array<int16_t, 64> cr = {};
};

// The coefficient store as the macroblock parse leaves it (MbWorkArea::coefficients): 16 luma blocks of 16
// in luma4x4BlkIdx order (or four 8x8 blocks of 64), then 4 Cb and 4 Cr blocks of 16, each dequantised and
// column by column, with the DC values of Intra 16x16 and chroma already at position 0; I_PCM samples in
// rows of 16 (luma), Cb and Cr side by side at 256 and 264. Read only.
MbResidual ResidualOf(const HwMacroblock& mb, std::span<const int16_t, 384> coefficients);

// Appends the macroblock's residual to the streams of its batch (intra or motion by its flags). 0, or -1
// with nothing appended when the streams cannot take it.
int WriteResidual(const HwMacroblock& mb, const MbResidual& residual, HwHostStream& luma,
                  HwHostStream& chroma);

// Bytes a macroblock adds to the luma and chroma residual streams.
std::size_t LumaResidualBytes(const HwMacroblock& mb);
std::size_t ChromaResidualBytes(const HwMacroblock& mb);

}  // namespace h264_hw
