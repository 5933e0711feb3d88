/*
 * Inverse-transforms a macroblock's coefficients into residual samples and serialises them as
 * 16-bit little-endian values. ResidualOf fills an MbResidual that starts at zero, so blocks with
 * nothing coded need no work; WriteResidual then lays it out by prediction kind and coded pattern.
 * The two byte-count functions decide how much is appended, so they and the layout code must
 * change together.
 */
#include "h264/hw/mb/ResidualData.h"

#include <algorithm>
#include <cstddef>

#include "h264/hw/mb/LittleEndian.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/InverseTransforms.h"

namespace h264_hw {
namespace {

bool CodedBit(const HwMacroblock& mb, int bit) {
    return (mb.codedBlocks >> bit) & 1;
}

// Transforms a copy of `count` coefficients (the store stays as it is) into dst with the given stride.
template <std::size_t count>
void TransformInto(std::span<const int16_t> coefficients, int16_t* dst, int32_t stride) {
    alignas(16) std::array<int16_t, count> block;
    std::copy_n(coefficients.begin(), count, block.begin());
    if constexpr (count == 16)
        InverseTransformResidual4x4Plain(dst, stride, block.data());
    else
        InverseTransformResidual8x8Plain(dst, stride, block.data());
}

void LumaResidual(const HwMacroblock& mb, std::span<const int16_t, 384> c, MbResidual& r) {
    if (mb.flags & kFlagTransform8x8) {
        // One coded bit, that of the quarter's first 4x4 block, stands for the whole 8x8 block.
        // Quarter 3 reads coefficients from 192 and writes from 128 + 8 = 136, which is row 8,
        // column 8.
        for (int q = 0; q < 4; ++q)
            if (CodedBit(mb, RasterBit(4 * q)))
                TransformInto<64>(c.subspan(static_cast<std::size_t>(64 * q), 64),
                                  &r.luma[static_cast<std::size_t>(128 * (q >> 1) + 8 * (q & 1))], 16);
        return;
    }
    for (int k = 0; k < 16; ++k) {
        const auto block = c.subspan(static_cast<std::size_t>(16 * k), 16);
        // An Intra 16x16 block can hold a DC value while its coded bit is clear; testing the bit
        // alone would drop it.
        if (CodedBit(mb, RasterBit(k)) || block[0] != 0)
            TransformInto<16>(block, &r.luma[static_cast<std::size_t>(64 * BlockY(k) + 4 * BlockX(k))], 16);
    }
}

void ChromaResidual(const HwMacroblock& mb, std::span<const int16_t, 384> c, MbResidual& r) {
    if ((mb.codedPattern & 0x30) == 0) return;
    for (int b = 0; b < 8; ++b) {
        // For b = 6 the coefficients start at 352 and k is 2, so the block lands in Cr at offset
        // 32: row 4, column 0.
        const auto block = c.subspan(static_cast<std::size_t>(256 + 16 * b), 16);
        int16_t* plane = b < 4 ? r.cb.data() : r.cr.data();
        const int k = b & 3;
        if (CodedBit(mb, 16 + b) || block[0] != 0)
            TransformInto<16>(block, plane + 32 * (k >> 1) + 4 * (k & 1), 8);
    }
}

void PcmSamples(std::span<const int16_t, 384> c, MbResidual& r) {
    std::copy_n(c.begin(), 256, r.luma.begin());
    // Each stored row of 16 holds 8 Cb then 8 Cr samples: row 2, column 3 reads Cb at 291 and Cr
    // at 299.
    for (std::size_t row = 0; row < 8; ++row)
        for (std::size_t col = 0; col < 8; ++col) {
            r.cb[8 * row + col] = c[256 + 16 * row + col];
            r.cr[8 * row + col] = c[264 + 16 * row + col];
        }
}

// Values of an 8-wide area of `plane` (row stride `stride`) starting at `first`, row by row.
void PutArea(std::span<uint8_t> out, std::size_t& at, const int16_t* first, int32_t stride) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x, at += 2)
            PutLe16(out, at, static_cast<uint16_t>(first[y * stride + x]));
}

}  // namespace

MbResidual ResidualOf(const HwMacroblock& mb, std::span<const int16_t, 384> coefficients) {
    MbResidual r;
    // Must come before the transforms, since the store holds samples here and not coefficients.
    if (mb.flags & kFlagIpcm) {
        PcmSamples(coefficients, r);
        return r;
    }
    LumaResidual(mb, coefficients, r);
    ChromaResidual(mb, coefficients, r);
    return r;
}

std::size_t LumaResidualBytes(const HwMacroblock& mb) {
    if (IsIntra(mb)) return kIntraLumaResidualSize;
    std::size_t bytes = 0;
    for (int b = 0; b < 4; ++b)
        if ((mb.codedPattern >> b) & 1) bytes += kMotionLumaBlockResidualSize;
    return bytes;
}

// Intra macroblocks take the full area even with no chroma coded; motion ones take all or nothing.
std::size_t ChromaResidualBytes(const HwMacroblock& mb) {
    return IsIntra(mb) || (mb.codedPattern & 0x30) ? kChromaResidualSize : 0;
}

int WriteResidual(const HwMacroblock& mb, const MbResidual& residual, HwHostStream& luma,
                  HwHostStream& chroma) {
    const std::size_t lumaBytes = LumaResidualBytes(mb), chromaBytes = ChromaResidualBytes(mb);
    // Both streams are checked before either is appended to, so a refusal cannot leave them out of
    // step.
    if (luma.Room() < lumaBytes || chroma.Room() < chromaBytes) return -1;
    std::array<uint8_t, kIntraLumaResidualSize> l{};
    std::array<uint8_t, kChromaResidualSize> c{};
    std::size_t at = 0;
    if (IsIntra(mb)) {
        for (std::size_t i = 0; i < 256; ++i)
            PutLe16(l, 2 * i, static_cast<uint16_t>(residual.luma[i]));
        for (std::size_t i = 0; i < 64; ++i) {
            PutLe16(c, 4 * i, static_cast<uint16_t>(residual.cb[i]));
            PutLe16(c, 4 * i + 2, static_cast<uint16_t>(residual.cr[i]));
        }
    } else {
        // Uncoded blocks leave no gap: with pattern bits 1 and 3 set, block 1 fills bytes 0 to 127
        // and block 3 bytes 128 to 255.
        for (int b = 0; b < 4; ++b)
            if ((mb.codedPattern >> b) & 1)
                PutArea(l, at, &residual.luma[static_cast<std::size_t>(128 * (b >> 1) + 8 * (b & 1))], 16);
        at = 0;
        if (chromaBytes > 0) {
            PutArea(c, at, residual.cb.data(), 8);
            PutArea(c, at, residual.cr.data(), 8);
        }
    }
    luma.Append(l.data(), lumaBytes);
    chroma.Append(c.data(), chromaBytes);
    return 0;
}

}  // namespace h264_hw
