#include "h264/hw/mb/RecordReconstruction.h"

#include <bit>
#include <cstddef>

#include "h264/hw/mb/MbRecords.h"
#include "h264/hw/mb/ResidualData.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/IntraPrediction.h"
#include "h264/pipeline/PixelArithmetic.h"

namespace h264_hw {
namespace {

int16_t S16(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

bool Take(std::span<const uint8_t>& stream, std::size_t size, std::span<const uint8_t>& out) {
    if (stream.size() < size) return false;
    out = stream.first(size);
    stream = stream.subspan(size);
    return true;
}

// Records of one macroblock: the first one's high nibble counts those that follow.
int RecordCount(std::span<const uint8_t> records) {
    return records.empty() ? 0 : (records[1] >> 4) + 1;
}

// The macroblock's samples in the picture: its top-left luma position from the position words.
struct Place {
    int32_t x = 0, y = 0;
    uint8_t* luma = nullptr;
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
    int32_t lumaStride = 0, chromaStride = 0;
};

bool PlaceOf(std::span<const uint8_t> record, const DecodedPicture& picture, Place& p) {
    p.x = static_cast<uint16_t>(S16(record, 4));
    p.y = static_cast<uint16_t>(S16(record, 6));
    if (p.x + 16 > picture.Width || p.y + 16 > picture.Height) return false;
    p.lumaStride = static_cast<int32_t>(picture.Luma[1] - picture.Luma[0]);
    p.chromaStride = static_cast<int32_t>(picture.Cb[1] - picture.Cb[0]);
    p.luma = picture.Luma[p.y] + p.x;
    p.cb = picture.Cb[p.y / 2] + p.x / 2;
    p.cr = picture.Cr[p.y / 2] + p.x / 2;
    return true;
}

// Adds an area of residual values (little-endian, `valueStep` bytes apart, rows `rowStep` values apart).
// With `replace` the values are the samples themselves (I_PCM).
void AddResidual(uint8_t* dst, int32_t stride, std::span<const uint8_t> residual, std::size_t first,
                 std::size_t valueStep, std::size_t rowStep, int width, int height, bool replace = false) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                first + valueStep * (rowStep * static_cast<std::size_t>(y) + static_cast<std::size_t>(x));
            uint8_t& sample = dst[y * stride + x];
            sample = Clip1((replace ? 0 : sample) + S16(residual, at));
        }
}

// Availability masks in which only block blkIdx (and the top-right block the 8x8 kernels read at blkIdx +
// 1) carry the bits a record states.
IntraAvailability BlockAvailability(int blkIdx, bool left, bool top, bool topLeft, bool topRight,
                                    int topRightBlk) {
    const auto bit = [](int k, bool on) { return static_cast<uint16_t>(on ? 1u << (15 - k) : 0u); };
    return {bit(blkIdx, topLeft), bit(blkIdx, top), bit(topRightBlk, topRight), bit(blkIdx, left)};
}

// luma4x4BlkIdx of the block at a position byte.
int BlockAt(uint8_t position) {
    const int x4 = (position & 0xF) / 4, y4 = (position >> 4) / 4;
    return 8 * (y4 / 2) + 4 * (x4 / 2) + 2 * (y4 % 2) + (x4 % 2);
}

// The prediction mode and the availability a 4x4 or 8x8 DC code or substitution code states.
struct ModeCode {
    int mode = 0;
    bool left = true, top = true, topLeft = true, topRight = true;
};

bool DecodeBlockCode(uint8_t code, ModeCode& m) {
    switch (code) {
        case 3:
            m.mode = 2;
            return true;
        case 10:
            m.mode = 2, m.left = m.top = false;
            return true;
        case 11:
            m.mode = 2, m.top = false;
            return true;
        case 12:
            m.mode = 2, m.left = false;
            return true;
        case 13:
            m.mode = 3, m.topRight = false;
            return true;
        case 14:
            m.mode = 7, m.topRight = false;
            return true;
        default:
            break;
    }
    if (code < 1 || code > 9) return false;
    m.mode = code - 1;
    return true;
}

int ReconstructIntraLuma(const DspKernels& kernels, std::span<const uint8_t> records, const Place& p,
                         std::span<const uint8_t> residual) {
    const int count = RecordCount(records);
    for (int i = 0; i < count; ++i) {
        const auto rec = records.subspan(kIntraRecordSize * static_cast<std::size_t>(i), kIntraRecordSize);
        const int kind = rec[1] & 0xF;
        const uint8_t code = rec[3];
        if (kind == 1) {  // I_PCM: the area holds the samples
            AddResidual(p.luma, p.lumaStride, residual, 0, 2, 16, 16, 16, true);
            continue;
        }
        if (kind == 2) {
            ModeCode m;
            const int modes[8] = {-1, 0, 1, 2, 3, 2, 2, 2};
            if (code < 1 || code > 7) return -1;
            m.mode = modes[code];
            m.left = code == 2 || code == 3 || code == 4 || code == 6;
            m.top = code == 1 || code == 3 || code == 4 || code == 7;
            IntraAvailability available;
            available.left = m.left ? 0xFFFF : 0;
            available.top = m.top ? 0xFFFF : 0;
            available.topLeft = m.left && m.top ? 0xFFFF : 0;
            PredictIntra16x16(p.luma, p.lumaStride, available, m.mode);
            AddResidual(p.luma, p.lumaStride, residual, 0, 2, 16, 16, 16);
            continue;
        }
        const int blkIdx = BlockAt(rec[2]);
        const int bx = rec[2] & 0xF, by = rec[2] >> 4;
        uint8_t* dst = p.luma + by * p.lumaStride + bx;
        ModeCode m;
        if (kind == 3) {
            if (!DecodeBlockCode(code & 0xF, m) || (code & 0xF) == 13 || (code & 0xF) == 14) return -1;
            m.topLeft = code & 0x10;
            m.topRight = code & 0x20;
            kernels.Intra8x8[static_cast<std::size_t>(m.mode)](
                dst, p.lumaStride,
                BlockAvailability(blkIdx, m.left, m.top, m.topLeft, m.topRight, blkIdx + 1), blkIdx);
            AddResidual(dst, p.lumaStride, residual, static_cast<std::size_t>(2 * (16 * by + bx)), 2, 16, 8,
                        8);
            continue;
        }
        if (kind != 4 || !DecodeBlockCode(code, m)) return -1;
        kernels.Intra4x4[static_cast<std::size_t>(m.mode)](
            dst, p.lumaStride, BlockAvailability(blkIdx, m.left, m.top, m.topLeft, m.topRight, blkIdx),
            blkIdx);
        AddResidual(dst, p.lumaStride, residual, static_cast<std::size_t>(2 * (16 * by + bx)), 2, 16, 4, 4);
    }
    return 0;
}

int ReconstructIntraChroma(const DspKernels& kernels, std::span<const uint8_t> record, const Place& p,
                           std::span<const uint8_t> residual) {
    const uint8_t code = record[3];
    const bool pcm = (record[1] & 0xF) == 1;
    if (!pcm) {
        int kernel = 0;
        switch (code) {
            case 1:
                kernel = IntraChromaKernelIndex(0, true, true, true);
                break;
            case 5:
                kernel = IntraChromaKernelIndex(0, false, false, false);
                break;
            case 8:
                kernel = IntraChromaKernelIndex(0, false, true, true);
                break;
            case 9:
                kernel = IntraChromaKernelIndex(0, true, false, false);
                break;
            case 2:
            case 3:
            case 4:
                kernel = IntraChromaKernelIndex(code - 1, true, true, true);
                break;
            default:
                return -1;
        }
        kernels.IntraChroma[static_cast<std::size_t>(kernel)](p.cb, p.cr, p.chromaStride);
    }
    AddResidual(p.cb, p.chromaStride, residual, 0, 4, 8, 8, 8, pcm);
    AddResidual(p.cr, p.chromaStride, residual, 2, 4, 8, 8, 8, pcm);
    return 0;
}

// Fills weights so that reference index 0 of each list (entry A as list 0, entry B as list 1) carries the
// record's explicit weights.
void WeightsOfRecords(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, bool bi,
                      SliceWeights& w) {
    w.enabled = luma[19] != 0xFF;
    if (!w.enabled) return;
    w.lumaLogWD = luma[19];
    w.chromaLogWD = S16(chroma, 22);
    for (std::size_t e = 0; e < (bi ? 2u : 1u); ++e) {
        w.single[0][e][0] = {S16(luma, e == 0 ? 16 : 24),
                             e == 0 ? static_cast<int8_t>(luma[18]) : S16(luma, 26)};
        for (std::size_t c = 0; c < 2; ++c)
            w.single[1 + c][e][0] = {S16(chroma, (e == 0 ? 16 : 28) + 2 * c),
                                     e == 0 ? static_cast<int8_t>(chroma[20 + c]) : S16(chroma, 32 + 2 * c)};
    }
    for (std::size_t c = 0; c < 3; ++c)
        w.pair[c][0][0] = {w.single[c][0][0].weight, w.single[c][1][0].weight};
}

}  // namespace

bool NextIntraMacroblock(MacroblockSpans& batch, MacroblockSpans& mb) {
    if (batch.lumaRecords.size() < kIntraRecordSize) return false;
    const auto count = static_cast<std::size_t>(RecordCount(batch.lumaRecords));
    return Take(batch.lumaRecords, kIntraRecordSize * count, mb.lumaRecords) &&
           Take(batch.chromaRecords, kIntraRecordSize, mb.chromaRecords) &&
           Take(batch.lumaResidual, kIntraLumaResidualSize, mb.lumaResidual) &&
           Take(batch.chromaResidual, kChromaResidualSize, mb.chromaResidual);
}

bool NextMotionMacroblock(MacroblockSpans& batch, MacroblockSpans& mb) {
    if (batch.lumaRecords.size() < kMotionLumaRecordSize) return false;
    const auto count = static_cast<std::size_t>(RecordCount(batch.lumaRecords));
    if (!Take(batch.lumaRecords, kMotionLumaRecordSize * count, mb.lumaRecords) ||
        !Take(batch.chromaRecords, kMotionChromaRecordSize * count, mb.chromaRecords))
        return false;
    const auto lumaBlocks =
        static_cast<std::size_t>(std::popcount(static_cast<unsigned>(mb.lumaRecords[1] & 0xF)));
    const std::size_t chromaBytes = (mb.chromaRecords[1] & 3) ? kChromaResidualSize : 0;
    return Take(batch.lumaResidual, kMotionLumaBlockResidualSize * lumaBlocks, mb.lumaResidual) &&
           Take(batch.chromaResidual, chromaBytes, mb.chromaResidual);
}

int ReconstructIntraMacroblock(const DspKernels& kernels, const MacroblockSpans& mb,
                               DecodedPicture& picture) {
    Place p;
    if (mb.lumaRecords.empty() || !PlaceOf(mb.lumaRecords, picture, p)) return -1;
    if (ReconstructIntraLuma(kernels, mb.lumaRecords, p, mb.lumaResidual) != 0) return -1;
    return ReconstructIntraChroma(kernels, mb.chromaRecords, p, mb.chromaResidual);
}

int ReconstructMotionMacroblock(const DspKernels& kernels, const MacroblockSpans& mb, DecodedPicture& picture,
                                const SurfaceResolver& surfaces, InterScratch& scratch) {
    Place p;
    if (mb.lumaRecords.empty() || !PlaceOf(mb.lumaRecords, picture, p)) return -1;
    const int count = RecordCount(mb.lumaRecords);
    for (int i = 0; i < count; ++i) {
        const auto luma = mb.lumaRecords.subspan(kMotionLumaRecordSize * static_cast<std::size_t>(i),
                                                 kMotionLumaRecordSize);
        const auto chroma = mb.chromaRecords.subspan(kMotionChromaRecordSize * static_cast<std::size_t>(i),
                                                     kMotionChromaRecordSize);
        const bool bi = luma[0] & kRecordBi;
        const int bx = luma[2] & 0xF, by = luma[2] >> 4;
        InterBlock block;
        block.x = p.x + bx;
        block.y = p.y + by;
        block.width = 2 * (luma[3] & 0xF);
        block.rows = 2 * (luma[3] >> 4);
        block.predFlags = bi ? 3 : 1;
        for (std::size_t e = 0; e < (bi ? 2u : 1u); ++e) {
            block.ref[e] = surfaces(luma[8 + 2 * e], luma[9 + 2 * e]);
            if (!block.ref[e]) return -1;
            block.refIdx[e] = 0;
            block.mv[e] = static_cast<int32_t>(
                (static_cast<uint32_t>(static_cast<uint16_t>(S16(luma, e == 0 ? 14 : 22))) << 16) |
                static_cast<uint16_t>(S16(luma, e == 0 ? 12 : 20)));
        }
        SliceWeights weights;
        WeightsOfRecords(luma, chroma, bi, weights);
        const InterTarget target{p.luma + by * p.lumaStride + bx, p.cb + (by / 2) * p.chromaStride + bx / 2,
                                 p.cr + (by / 2) * p.chromaStride + bx / 2, p.lumaStride, p.chromaStride};
        if (PredictInterBlock(kernels, block, picture, 0, weights, target, scratch) != 0) return -1;
    }
    std::size_t at = 0;
    for (int b = 0; b < 4; ++b)
        if ((mb.lumaRecords[1] >> b) & 1) {
            AddResidual(p.luma + 8 * (b >> 1) * p.lumaStride + 8 * (b & 1), p.lumaStride, mb.lumaResidual, at,
                        2, 8, 8, 8);
            at += kMotionLumaBlockResidualSize;
        }
    if (!mb.chromaResidual.empty()) {
        AddResidual(p.cb, p.chromaStride, mb.chromaResidual, 0, 2, 8, 8, 8);
        AddResidual(p.cr, p.chromaStride, mb.chromaResidual, 128, 2, 8, 8, 8);
    }
    return 0;
}

}  // namespace h264_hw
