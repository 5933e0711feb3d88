/*
 * Rebuilds picture samples in software from the record and residual bytes of one plane batch.
 * ReconstructPlaneBatch works through the macroblocks in order: MacroblockExtent sizes the next
 * one, Take cuts its bytes off both streams, PlaceOf finds its samples, and one of the three
 * Reconstruct functions predicts and adds the residual. All records of a batch must be of the same
 * kind. Since intra prediction reads samples written earlier, the order of macroblocks and blocks
 * matters.
 */
#include "h264/hw/mb/RecordReconstruction.h"

#include <array>
#include <bit>
#include <cstddef>

#include "h264/hw/mb/LittleEndian.h"
#include "h264/hw/mb/MbRecords.h"
#include "h264/hw/mb/ResidualData.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/IntraPrediction.h"
#include "h264/pipeline/NeighbourCaches.h"
#include "h264/pipeline/PixelArithmetic.h"

namespace h264_hw {
namespace {

const auto S16 = GetS16;

bool Take(std::span<const uint8_t>& stream, std::size_t size, std::span<const uint8_t>& out) {
    // On a short stream neither span changes. A size of 0 succeeds with an empty span, the case of
    // a motion macroblock without residual.
    if (stream.size() < size) return false;
    out = stream.first(size);
    stream = stream.subspan(size);
    return true;
}

// Records of one macroblock: the first one's high nibble counts those that follow.
int RecordCount(std::span<const uint8_t> records) {
    // A second byte of 0x34 means three more records, so four in all. The caller must have made
    // sure that the first record is complete.
    return records.empty() ? 0 : (records[1] >> 4) + 1;
}

// The macroblock's samples in the picture: its top-left luma position from the position words.
struct Place {
    int32_t x = 0, y = 0;                     // in the rows of `current`
    int parity = 0;                           // 0 in a frame, 1 or 2 in a top or bottom field
    const DecodedPicture* current = nullptr;  // the picture, or the size of the field of a field macroblock
    uint8_t* luma = nullptr;
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
    // Distances between rows of this macroblock: twice the picture's for a field macroblock, whose
    // rows alternate with those of the other one in the pair.
    int32_t lumaStride = 0, chromaStride = 0;
};

bool PlaceOf(std::span<const uint8_t> record, const DecodedPicture& picture, const DecodedPicture& fieldSize,
             Place& p) {
    // The words are unsigned; the cast keeps a position of 32768 or more from turning negative and
    // passing the bounds checks below.
    p.x = static_cast<uint16_t>(S16(record, 4));
    p.y = static_cast<uint16_t>(S16(record, 6));
    p.lumaStride = picture.LumaRowStep;
    p.chromaStride = picture.ChromaRowStep;
    if (!(record[0] & kRecordMbaffField)) {
        if (p.x + 16 > picture.Width || p.y + 16 > picture.Height) return false;
        p.parity = picture.Structure;
        p.current = &picture;
        p.luma = picture.Luma[p.y] + p.x;
        // Chroma has half the luma resolution in both directions, hence the halved row and column.
        p.cb = picture.Cb[p.y / 2] + p.x / 2;
        p.cr = picture.Cr[p.y / 2] + p.x / 2;
        return true;
    }
    // Every other row of the pair, from its first (top) or second (bottom) row; y is the pair's first row
    // in the field.
    const int bottom = (record[0] & kRecordMbaffBottom) ? 1 : 0;
    // Field macroblocks exist only in frames, and the whole pair must fit: y = 16 in the field
    // covers frame rows 32 to 63, so the height must be at least 64.
    if (picture.Structure != 0 || p.x + 16 > picture.Width || 2 * p.y + 32 > picture.Height) return false;
    p.parity = 1 + bottom;
    p.current = &fieldSize;
    // With y = 16 the bottom macroblock starts at luma row 33. Its chroma row is 2 * (16 / 2) + 1
    // = 17, which is why the chroma lines use y undoubled.
    p.luma = picture.Luma[2 * p.y + bottom] + p.x;
    p.cb = picture.Cb[p.y + bottom] + p.x / 2;
    p.cr = picture.Cr[p.y + bottom] + p.x / 2;
    p.lumaStride *= 2;
    p.chromaStride *= 2;
    return true;
}

// Adds an area of residual values (little-endian, `valueStep` bytes apart, rows `rowStep` values apart).
// With `replace` the values are the samples themselves (I_PCM).
void AddResidual(uint8_t* dst, int32_t stride, std::span<const uint8_t> residual, std::size_t first,
                 std::size_t valueStep, std::size_t rowStep, int width, int height, bool replace = false) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For interleaved Cr (first 2, valueStep 4, rowStep 8) the sample at x = 1, y = 1 is
            // read at byte 2 + 4 * 9 = 38.
            const std::size_t at =
                first + valueStep * (rowStep * static_cast<std::size_t>(y) + static_cast<std::size_t>(x));
            uint8_t& sample = dst[y * stride + x];
            // With `replace` the old sample is left out of the sum; in both cases Clip1 bounds the
            // result before it is stored.
            sample = Clip1((replace ? 0 : sample) + S16(residual, at));
        }
}

// Availability masks in which only block blkIdx (and the top-right block the 8x8 kernels read at blkIdx +
// 1) carry the bits a record states.
IntraAvailability BlockAvailability(int blkIdx, bool left, bool top, bool topLeft, bool topRight,
                                    int topRightBlk) {
    // Block 0 is the top bit, as in the masks the record writer reads.
    const auto bit = [](int k, bool on) { return static_cast<uint16_t>(on ? 1u << (15 - k) : 0u); };
    return {bit(blkIdx, topLeft), bit(blkIdx, top), bit(topRightBlk, topRight), bit(blkIdx, left)};
}

// luma4x4BlkIdx of the block at a position byte.
int BlockAt(uint8_t position) {
    const int x4 = (position & 0xF) / 4, y4 = (position >> 4) / 4;
    // Inverts the decoding order of 4x4 blocks: position 0xC4 is x = 4, y = 12, so x4 = 1 and y4 =
    // 3, giving 8 + 0 + 2 + 1 = 11.
    return 8 * (y4 / 2) + 4 * (x4 / 2) + 2 * (y4 % 2) + (x4 % 2);
}

// The prediction mode and the availability a 4x4 or 8x8 DC code or substitution code states.
struct ModeCode {
    int mode = 0;
    // The defaults are true because plain mode codes say nothing about neighbours; the special
    // codes clear the sides they report missing, and the 8x8 path overwrites both top corners.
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
    // The remaining codes are mode + 1, so 1 to 9 give modes 0 to 8. Anything else is rejected,
    // which keeps the mode within the range used to index the kernels.
    if (code < 1 || code > 9) return false;
    m.mode = code - 1;
    return true;
}

int ReconstructIntraLuma(const DspKernels& kernels, std::span<const uint8_t> records, const Place& p,
                         std::span<const uint8_t> residual) {
    const int count = RecordCount(records);
    // Each block is predicted and gets its residual before the next one starts, because later
    // blocks predict from its finished samples.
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
            // Indexed by the 16x16 code: 1 to 4 are modes 0 to 3, and 5 to 7 are the DC variants
            // with missing neighbours. Slot 0 is never reached, as code 0 is refused on the next
            // line.
            const int modes[8] = {-1, 0, 1, 2, 3, 2, 2, 2};
            if (code < 1 || code > 7) return -1;
            m.mode = modes[code];
            // A side is marked available when the code implies its use: horizontal (2) needs the
            // left, vertical (1) the top, DC with both (3) and plane (4) need both, and 6 and 7
            // are DC from one side.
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
            // Codes 13 and 14 are valid for 4x4 blocks alone. An 8x8 record states its top-right
            // availability in bit 5, so they would be a second, conflicting way to say it.
            if (!DecodeBlockCode(code & 0xF, m) || (code & 0xF) == 13 || (code & 0xF) == 14) return -1;
            m.topLeft = code & 0x10;
            m.topRight = code & 0x20;
            kernels.Intra8x8[static_cast<std::size_t>(m.mode)](
                dst, p.lumaStride,
                BlockAvailability(blkIdx, m.left, m.top, m.topLeft, m.topRight, blkIdx + 1), blkIdx);
            // The residual is laid out as a 16-wide raster of 2-byte values for the whole
            // macroblock: the block at (8, 8) starts at byte 2 * (16 * 8 + 8) = 272.
            AddResidual(dst, p.lumaStride, residual, static_cast<std::size_t>(2 * (16 * by + bx)), 2, 16, 8,
                        8);
            continue;
        }
        if (kind != 4 || !DecodeBlockCode(code, m)) return -1;
        // For a 4x4 block the top-right bit sits at blkIdx itself, whereas the 8x8 call above
        // places it at blkIdx + 1.
        kernels.Intra4x4[static_cast<std::size_t>(m.mode)](
            dst, p.lumaStride, BlockAvailability(blkIdx, m.left, m.top, m.topLeft, m.topRight, blkIdx),
            blkIdx);
        AddResidual(dst, p.lumaStride, residual, static_cast<std::size_t>(2 * (16 * by + bx)), 2, 16, 4, 4);
    }
    return 0;
}

int ReconstructIntraChroma(const DspKernels& kernels, std::span<const uint8_t> record, const Place& p,
                           std::span<const uint8_t> residual) {
    // Intra chroma has exactly one record per macroblock, whatever the luma kind.
    if (record.size() != kIntraRecordSize) return -1;
    const uint8_t code = record[3];
    const bool pcm = (record[1] & 0xF) == 1;
    if (!pcm) {
        // The DC codes 1, 5, 8 and 9 differ in the flags they pass: code 8 (left only) gives
        // false, true, true and code 9 (top only) gives true, false, false.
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
        // One kernel call predicts Cb and Cr together. I_PCM skips it because its residual area
        // holds the final samples.
        kernels.IntraChroma[static_cast<std::size_t>(kernel)](p.cb, p.cr, p.chromaStride);
    }
    // Cb and Cr values alternate in the intra area, so each plane steps 4 bytes and Cr starts 2
    // bytes in. The motion residual instead stores the planes one after the other.
    AddResidual(p.cb, p.chromaStride, residual, 0, 4, 8, 8, 8, pcm);
    AddResidual(p.cr, p.chromaStride, residual, 2, 4, 8, 8, 8, pcm);
    return 0;
}

// The weights of one entry as a record carries them, at reference index 0 of list slot `slot` (entry A is
// slot 0, entry B slot 1). Luma records give the luma weights, chroma records the Cb and Cr ones.
void WeightsOfRecord(std::span<const uint8_t> rec, bool chroma, bool bi, SliceWeights& w) {
    // Luma marks "no weighting" with 0xFF in byte 19. Chroma has no such marker and always carries
    // usable weights, so weighting is always on for it.
    w.enabled = chroma ? true : rec[19] != 0xFF;
    if (chroma) {
        w.chromaLogWD = S16(rec, 22);
        // Entry A's offsets are single signed bytes at 20 and 21, entry B's are words at 32 and
        // 34; the int8_t cast restores the sign of the former.
        for (std::size_t e = 0; e < (bi ? 2u : 1u); ++e)
            for (std::size_t c = 0; c < 2; ++c)
                w.single[1 + c][e][0] = {S16(rec, (e == 0 ? 16 : 28) + 2 * c),
                                         e == 0 ? static_cast<int8_t>(rec[20 + c]) : S16(rec, 32 + 2 * c)};
        // Weights 1 with offsets 0 and denominator 0 predict exactly as no weighting does.
    } else if (w.enabled) {
        w.lumaLogWD = rec[19];
        w.single[0][0][0] = {S16(rec, 16), static_cast<int8_t>(rec[18])};
        if (bi) w.single[0][1][0] = {S16(rec, 24), S16(rec, 26)};
    }
    // Bi-prediction can take its weights as a pair, so the pair at reference indices 0 and 0 is
    // filled from the two single entries.
    for (std::size_t c = 0; c < 3; ++c)
        w.pair[c][0][0] = {w.single[c][0][0].weight, w.single[c][1][0].weight};
}

// Predicts one motion record's rectangle into the plane the record belongs to; the other planes' share of
// the prediction goes to scratch.
int PredictRecord(const DspKernels& kernels, std::span<const uint8_t> rec, bool chroma, const Place& p,
                  DecodedPicture& picture, const SurfaceResolver& surfaces, InterScratch& scratch) {
    const bool bi = rec[0] & kRecordBi;
    const uint8_t position = chroma ? rec[3] : rec[2], size = chroma ? rec[2] : rec[3];
    const int bx = position & 0xF, by = position >> 4;
    InterBlock block;
    block.x = p.x + bx;
    block.y = p.y + by;
    // The nibbles hold half the size, so 16 fits: size byte 0x88 is a 16x16 block.
    block.width = 2 * (size & 0xF);
    block.rows = 2 * (size >> 4);
    // Refuses empty rectangles and those reaching past the macroblock. PlaceOf has checked the
    // macroblock's own 16x16 area, so the writes below stay inside the picture.
    if (bx + block.width > 16 || by + block.rows > 16 || block.width == 0 || block.rows == 0) return -1;
    // A one-list record always uses slot 0, even if the writer took its motion from list 1.
    block.predFlags = bi ? 3 : 1;
    const std::size_t mvAt[2] = {12, chroma ? 24u : 20u};
    for (std::size_t e = 0; e < (bi ? 2u : 1u); ++e) {
        // The macroblock's own parity goes along with the surface and bottom-field bytes, as the
        // record does not distinguish a frame from a top field.
        block.ref[e] = surfaces(rec[8 + 2 * e], rec[9 + 2 * e], p.parity);
        if (!block.ref[e]) return -1;
        // WeightsOfRecord stores the record's weights at index 0, so both entries must name that
        // index whatever the stream's original refIdx was.
        block.refIdx[e] = 0;
        block.mv[e] = PackMv(S16(rec, mvAt[e]), S16(rec, mvAt[e] + 2));
    }
    SliceWeights weights;
    WeightsOfRecord(rec, chroma, bi, weights);
    // Receives the planes this record does not belong to. Cb and Cr lie side by side in 16-byte
    // rows, 8 bytes each; their overlap with luma does no harm because nothing reads the buffer.
    alignas(16) std::array<uint8_t, 256> discard{};
    InterTarget target{discard.data(), discard.data(), discard.data() + 8, 16, 16};
    if (chroma) {
        // Rectangles are given in luma samples, so position is halved for chroma.
        target.cb = p.cb + (by / 2) * p.chromaStride + bx / 2;
        target.cr = p.cr + (by / 2) * p.chromaStride + bx / 2;
        target.chromaStride = p.chromaStride;
    } else {
        target.luma = p.luma + by * p.lumaStride + bx;
        target.lumaStride = p.lumaStride;
    }
    // Passing p.current instead of the picture makes a field macroblock's references clamp to the
    // field's height.
    return PredictInterBlock(kernels, block, *p.current, 0, weights, target, scratch);
}

int ReconstructMotion(const DspKernels& kernels, std::span<const uint8_t> records, bool chroma,
                      const Place& p, std::span<const uint8_t> residual, DecodedPicture& picture,
                      const SurfaceResolver& surfaces, InterScratch& scratch) {
    const std::size_t size = chroma ? kMotionChromaRecordSize : kMotionLumaRecordSize;
    // All partitions are predicted before any residual is added, since a residual block may span
    // several of them.
    for (std::size_t i = 0; i < records.size() / size; ++i)
        if (PredictRecord(kernels, records.subspan(i * size, size), chroma, p, picture, surfaces, scratch) !=
            0)
            return -1;
    if (chroma) {
        // The residual is empty when the record's chroma bits are clear. Otherwise Cb fills the
        // first 8 * 8 * 2 = 128 bytes and Cr follows.
        if (!residual.empty()) {
            AddResidual(p.cb, p.chromaStride, residual, 0, 2, 8, 8, 8);
            AddResidual(p.cr, p.chromaStride, residual, 128, 2, 8, 8, 8);
        }
        return 0;
    }
    std::size_t at = 0;
    for (int b = 0; b < 4; ++b)
        if ((records[1] >> b) & 1) {
            AddResidual(p.luma + 8 * (b >> 1) * p.lumaStride + 8 * (b & 1), p.lumaStride, residual, at, 2, 8,
                        8, 8);
            at += kMotionLumaBlockResidualSize;
        }
    return 0;
}

// Bytes of records and residual the macroblock at the front of the plane batch takes; false when the
// batch ends before it or its records disagree on their kind.
bool MacroblockExtent(std::span<const uint8_t> records, uint8_t kindBits, std::size_t& recordBytes,
                      std::size_t& residualBytes) {
    const bool motion = kindBits & kRecordMotion, chroma = kindBits & kRecordChroma;
    const std::size_t size =
        motion ? (chroma ? kMotionChromaRecordSize : kMotionLumaRecordSize) : kIntraRecordSize;
    // One full record must be present before RecordCount may read its second byte.
    if (records.size() < size) return false;
    const std::size_t count = (!motion && chroma) ? 1 : static_cast<std::size_t>(RecordCount(records));
    recordBytes = size * count;
    if (records.size() < recordBytes) return false;
    // Compares the motion and chroma bits of each record, so that one of another type is not read
    // with the wrong layout.
    for (std::size_t i = 0; i < count; ++i)
        if ((records[i * size] & (kRecordMotion | kRecordChroma)) != kindBits) return false;
    // Intra macroblocks always carry a full residual area, coded or not. Motion luma takes one
    // block per pattern bit, so 0b0101 takes two, and motion chroma takes everything or nothing.
    if (!motion)
        residualBytes = chroma ? kChromaResidualSize : kIntraLumaResidualSize;
    else if (chroma)
        residualBytes = (records[1] & 3) ? kChromaResidualSize : 0;
    else
        residualBytes = kMotionLumaBlockResidualSize *
                        static_cast<std::size_t>(std::popcount(static_cast<unsigned>(records[1] & 0xF)));
    return true;
}

}  // namespace

int ReconstructPlaneBatch(const DspKernels& kernels, const PlaneBatch& batch, uint32_t macroblocks,
                          DecodedPicture& picture, const SurfaceResolver& surfaces, InterScratch& scratch) {
    std::span<const uint8_t> records = batch.records, residual = batch.residual;
    // An empty batch is valid only when no macroblocks were announced.
    if (records.empty()) return macroblocks == 0 ? 0 : -1;
    const uint8_t kindBits = records[0] & (kRecordMotion | kRecordChroma);
    const bool motion = kindBits & kRecordMotion, chroma = kindBits & kRecordChroma;
    // Declared outside the loop because each field macroblock's Place points to it.
    DecodedPicture fieldSize;  // the dimensions of a field of the picture, for the motion clamps
    fieldSize.Width = picture.Width;
    fieldSize.Height = picture.Height / 2;
    fieldSize.ChromaWidth = picture.ChromaWidth;
    fieldSize.ChromaHeight = picture.ChromaHeight / 2;
    for (uint32_t n = 0; n < macroblocks; ++n) {
        std::size_t recordBytes = 0, residualBytes = 0;
        std::span<const uint8_t> mbRecords, mbResidual;
        Place p;
        // The order counts: the extent sets the two sizes, Take uses them to cut the spans, and
        // PlaceOf reads the record just cut.
        if (!MacroblockExtent(records, kindBits, recordBytes, residualBytes) ||
            !Take(records, recordBytes, mbRecords) || !Take(residual, residualBytes, mbResidual) ||
            !PlaceOf(mbRecords, picture, fieldSize, p))
            return -1;
        int result = 0;
        if (motion)
            result = ReconstructMotion(kernels, mbRecords, chroma, p, mbResidual, picture, surfaces, scratch);
        else if (chroma)
            result = ReconstructIntraChroma(kernels, mbRecords, p, mbResidual);
        else
            result = ReconstructIntraLuma(kernels, mbRecords, p, mbResidual);
        // Macroblocks before the failing one stay written in the picture.
        if (result != 0) return -1;
    }
    // Leftover bytes in either stream mean that the count and the data disagree, which is an error
    // even though all macroblocks were rebuilt.
    return records.empty() && residual.empty() ? 0 : -1;
}

}  // namespace h264_hw
