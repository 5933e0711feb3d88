// Reconstruction of a parsed macroblock of a frame or field picture (no MBAFF): prediction straight into the
// picture's planes, intra block by block, then the residual of each coded block added on top.
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "h264/front/SliceDriver.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/IntraPrediction.h"

namespace {

bool LumaBit(const MbInfo& mb, int blkIdx) {
    return (mb.nonzeroBits >> RasterBit(blkIdx)) & 1;
}

// The luma4x4BlkIdx of the block at raster bit 4 row + column (the inverse of RasterBit).
constexpr int BlockOfRasterBit(int raster) {
    return (raster & 1) | ((raster >> 1) & 2) | ((raster << 1) & 4) | (raster & 8);
}
static_assert(BlockOfRasterBit(RasterBit(6)) == 6 && BlockOfRasterBit(RasterBit(9)) == 9 &&
              BlockOfRasterBit(RasterBit(13)) == 13);

struct Destinations {
    uint8_t* luma;
    uint8_t* cb;
    uint8_t* cr;
    int32_t lumaStride, chromaStride;
    int32_t x, y;                   // luma position of the macroblock in `current`
    const DecodedPicture* current;  // the picture, or in MBAFF frames the field of a field macroblock
    std::size_t listBase;           // its reference lists: 0 frame lists, 2 and 4 the MBAFF field lists
    const SliceWeights* weights;    // the weights its reference indices select
    int32_t weightShift;            // 1: a field macroblock's explicit weights are its frame's (8.4.2.3)

    uint8_t* LumaBlock(int x4, int y4) const { return luma + 4 * y4 * lumaStride + 4 * x4; }
};

// A macroblock of a frame or field picture: its samples in the slice's destination planes.
Destinations DestinationsOf(const PictureDestinations& planes, const DecodedPicture& picture,
                            const MbWorkArea& work) {
    Destinations d{};
    d.lumaStride = planes.lumaStride;
    d.chromaStride = planes.chromaStride;
    d.x = 4 * work.x4;
    d.y = 4 * work.y4;
    d.luma = planes.luma + static_cast<std::ptrdiff_t>(d.y) * d.lumaStride + d.x;
    d.cb = planes.cb + static_cast<std::ptrdiff_t>(d.y / 2) * d.chromaStride + d.x / 2;
    d.cr = planes.cr + static_cast<std::ptrdiff_t>(d.y / 2) * d.chromaStride + d.x / 2;
    assert(d.luma == picture.Luma[d.y] + d.x && d.cr == picture.Cr[d.y / 2] + d.x / 2);
    d.current = &picture;
    d.listBase = 0;
    return d;
}

// A field macroblock of an MBAFF frame works in its field of the pair: every other row of the frame's
// planes, from the pair's first row (top) or second row (bottom), predicted from the field lists of its
// position; `fieldSize` receives the field's dimensions for the motion clamps.
Destinations FieldDestinationsOf(const PictureDestinations& planes, const DecodedPicture& frame,
                                 const MbWorkArea& work, DecodedPicture& fieldSize) {
    const int32_t bottom = work.CurrMbAddr % 2;
    fieldSize.Width = frame.Width;
    fieldSize.Height = frame.Height / 2;
    fieldSize.ChromaWidth = frame.ChromaWidth;
    fieldSize.ChromaHeight = frame.ChromaHeight / 2;
    Destinations d{};
    d.lumaStride = 2 * planes.lumaStride;
    d.chromaStride = 2 * planes.chromaStride;
    d.x = 4 * work.x4;
    d.y = 16 * (work.mb_y / 2);
    d.luma = planes.luma + static_cast<std::ptrdiff_t>(2 * d.y + bottom) * planes.lumaStride + d.x;
    d.cb = planes.cb + static_cast<std::ptrdiff_t>(d.y + bottom) * planes.chromaStride + d.x / 2;
    d.cr = planes.cr + static_cast<std::ptrdiff_t>(d.y + bottom) * planes.chromaStride + d.x / 2;
    assert(d.luma == frame.Luma[2 * d.y + bottom] + d.x && d.cr == frame.Cr[d.y + bottom] + d.x / 2);
    d.current = &fieldSize;
    d.listBase = bottom ? 4 : 2;
    return d;
}

// Table 8-10: a field macroblock's chroma vectors move by a quarter chroma sample when the reference field
// has the other parity.
void SetFieldChromaOffsets(DecodingContext& context, std::size_t listBase) {
    const bool bottom = listBase == 4;
    for (std::size_t l = listBase; l < listBase + 2; ++l)
        for (int32_t i = 0; i < context.lists.length[l]; ++i) {
            DecodedPicture* entry = context.lists.list[l][static_cast<std::size_t>(i)];
            if (!entry) continue;
            entry->ChromaMvOffset[context.index] =
                bottom ? (entry->Structure == 1 ? 2 : 0) : (entry->Structure == 2 ? -2 : 0);
        }
}

// One rectangle of w4 x h4 4x4 blocks predicted with the motion the picture's arrays hold for its first
// block, straight through the kernels of its width.
template <int w4>
[[gnu::always_inline]] inline void PredictRect(const DspKernels& kernels, DecodingContext& context,
                                               const Destinations& d, int x4, int y4, int h4) {
    SliceDecoderState& st = *context.macroblocks;
    const MbWorkArea& work = st.mb.work;
    const int32_t bx4 = work.x4 + x4, by4 = work.y4 + y4;
    InterBlock block;
    block.x = d.x + 4 * x4;
    block.y = d.y + 4 * y4;
    block.width = 4 * w4;
    block.rows = 4 * h4;
    block.predFlags = 0;
    for (std::size_t l = 0; l < 2; ++l) {
        const int8_t refIdx = st.mb.motion.refIdx[l][by4 / 2][bx4 / 2];
        if (refIdx < 0) continue;
        const DecodedPicture* ref = refIdx < st.mb.refListSize[l]
                                        ? context.lists.list[d.listBase + l][static_cast<std::size_t>(refIdx)]
                                        : nullptr;
        const int32_t weightIdx = refIdx >> d.weightShift;
        if (!ref || weightIdx >= kMaxWeightRefs) {
            context.errorFlag = 1;
            return;
        }
        block.predFlags |= 1 << l;
        block.refIdx[l] = weightIdx;
        block.ref[l] = ref;
        block.mv[l] = st.mb.motion.mv[l][by4][bx4];
    }
    if (block.predFlags == 0) {
        context.errorFlag = 1;
        return;
    }
    const int32_t chromaAt = 2 * y4 * d.chromaStride + 2 * x4;
    const InterTarget target{d.LumaBlock(x4, y4), d.cb + chromaAt, d.cr + chromaAt, d.lumaStride,
                             d.chromaStride};
    PredictPartition<4 * w4>(kernels, block, *d.current, context.index, *d.weights, target, st.scratch);
}

// Whether the four 8x8 quadrants of the macroblock carry the same motion in both lists, so that one 16x16
// prediction gives the samples of the four (a sample depends only on its position, picture and vector).
bool QuadrantsShareMotion(const SliceDecoderState& st) {
    const MbWorkArea& work = st.mb.work;
    for (std::size_t l = 0; l < 2; ++l) {
        const int8_t* refTop = st.mb.motion.refIdx[l][work.y4 / 2] + work.x4 / 2;
        const int8_t* refBottom = st.mb.motion.refIdx[l][work.y4 / 2 + 1] + work.x4 / 2;
        const int8_t refIdx = refTop[0];
        if (refTop[1] != refIdx || refBottom[0] != refIdx || refBottom[1] != refIdx) return false;
        if (refIdx < 0) continue;
        const int32_t* mvTop = st.mb.motion.mv[l][work.y4] + work.x4;
        const int32_t* mvBottom = st.mb.motion.mv[l][work.y4 + 2] + work.x4;
        const int32_t mv = mvTop[0];
        if (mvTop[2] != mv || mvBottom[0] != mv || mvBottom[2] != mv) return false;
    }
    return true;
}

// Requests the picture lines that the macroblocks to the right will write: a picture's lines are seldom
// still cached when it is decoded again, and stores that miss fill the store buffer and stall the decoder
// behind them. Each macroblock asks for its share of the lines of the next group of four (four of the 16 luma
// lines) and of eight (one chroma line of each plane): asked for all at once, the requests queue up and hold
// back the macroblock's own loads. Inlined on purpose: the compiler takes a called function whose only
// effects are prefetches for one without effects, and drops the call.
[[gnu::always_inline]] inline void PrefetchDestinationsAhead(const Destinations& d) {
    constexpr int32_t kLine = 64;
    const int32_t quarter = (d.x >> 4) & 3;
    for (int32_t r = 4 * quarter; r < 4 * quarter + 4; ++r)
        __builtin_prefetch(d.luma - 16 * quarter + r * d.lumaStride + kLine, 1);
    const int32_t eighth = (d.x >> 4) & 7;
    const int32_t chromaX = 8 * eighth;
    __builtin_prefetch(d.cb - chromaX + eighth * d.chromaStride + kLine, 1);
    __builtin_prefetch(d.cr - chromaX + eighth * d.chromaStride + kLine, 1);
}

// A write prefetch of the line `bytes` past p. The address is formed as an integer: the line may lie past
// the end of its row or array, where a prefetch does no harm.
[[gnu::always_inline]] inline void PrefetchForWrite(const void* p, std::ptrdiff_t bytes) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) +
                                                     static_cast<std::uintptr_t>(bytes)),
                       1);
}

// Requests the lines of the picture's motion rows and of the macroblock records that the macroblocks to the
// right will write while they are parsed, once per line. Both were last written a picture ago and are no
// longer cached: their stores missed, filled the store buffer and held up the parse (the stores of vectors
// were among the most sampled instructions). Inlined for the same reason as PrefetchDestinationsAhead.
[[gnu::always_inline]] inline void PrefetchMacroblockStateAhead(const MbContext& mbc) {
    constexpr int32_t kLine = 64;
    constexpr int32_t kRecordsAhead = 4;
    const MbWorkArea& work = mbc.work;
    // Every macroblock fills a record of its own, over one or two lines.
    const auto ahead = static_cast<std::size_t>(work.CurrMbAddr + kRecordsAhead);
    if (ahead < mbc.mbInfo.size()) {
        PrefetchForWrite(&mbc.mbInfo[ahead], 0);
        PrefetchForWrite(&mbc.mbInfo[ahead], sizeof(MbInfo) - 1);
    }
    // Vectors: 16 bytes of four rows per macroblock and list, so a line every fourth macroblock.
    if ((work.x4 & 15) != 0) return;
    for (std::size_t l = 0; l < 2; ++l)
        for (int32_t r = 0; r < 4; ++r)
            PrefetchForWrite(mbc.motion.mv[l][work.y4 + r] + work.x4, kLine);
    // Picture identities: 8 bytes of two rows per macroblock, a line every eighth; indices (2 bytes) every
    // 32nd.
    const int32_t x8 = work.x4 / 2, y8 = work.y4 / 2;
    if ((x8 & 15) != 0) return;
    for (std::size_t l = 0; l < 2; ++l)
        for (int32_t r = 0; r < 2; ++r)
            PrefetchForWrite(mbc.motion.refId[l][y8 + r] + x8, kLine);
    if ((x8 & 63) != 0) return;
    for (std::size_t l = 0; l < 2; ++l)
        for (int32_t r = 0; r < 2; ++r)
            PrefetchForWrite(mbc.motion.refIdx[l][y8 + r] + x8, kLine);
}

// The partitions of one macroblock, by shape. Offsets and quadrants count 4x4 blocks; rows count luma
// samples.
class MacroblockInterPrediction {
  public:
    MacroblockInterPrediction(const DspKernels& kernels, DecodingContext& context, const Destinations& d)
        : kernels_(kernels), context_(context), d_(d) {}

    // A 16x16 partition or one 16x8 partition (rows 16 or 8, row offset 0 or 2).
    void PredictInter16(int rowOffset, int rows) const { Rect<4>(0, rowOffset, rows / 4); }
    // An 8x16 partition, an 8x8 quadrant predicted whole or an 8x4 sub-partition (rows 16, 8 or 4, column
    // offset 0 or 2).
    void PredictInter8(int rowOffset, int rows, int columnOffset) const {
        Rect<2>(columnOffset, rowOffset, rows / 4);
    }
    // The 4x8 (rows 8) or 4x4 (rows 4) sub-partitions of quadrant 0..3: two 4-wide columns in one or two
    // row bands.
    void PredictInterSub4(int quadrant, int rows) const {
        const int qx = 2 * (quadrant & 1), qy = quadrant & 2;
        for (int band = 0; band < 8 / rows; ++band)
            for (int column = 0; column < 2; ++column)
                Rect<1>(qx + column, qy + band, rows / 4);
    }

  private:
    template <int w4>
    void Rect(int x4, int y4, int h4) const {
        PredictRect<w4>(kernels_, context_, d_, x4, y4, h4);
    }

    const DspKernels& kernels_;
    DecodingContext& context_;
    const Destinations& d_;
};

void PredictInter(const DspKernels& kernels, const SeqParamSet& sps, DecodingContext& context,
                  const MbInfo& mb, const Destinations& d) {
    const MacroblockInterPrediction p(kernels, context, d);
    const auto directQuadrant = [&](int q) {
        if (sps.direct_8x8_inference_flag) return p.PredictInter8(q & 2, 8, 2 * (q & 1));
        p.PredictInterSub4(q, 4);
    };
    const int32_t shape =
        context.macroblocks->directShape[static_cast<std::size_t>(context.macroblocks->mb.work.CurrMbAddr)];
    switch (mb.kind) {
        case kMbSkipOrDirect:
            if (context.slice.header.slice_type != kSliceB || shape == 1) return p.PredictInter16(0, 16);
            if (sps.direct_8x8_inference_flag && QuadrantsShareMotion(*context.macroblocks))
                return p.PredictInter16(0, 16);
            for (int q = 0; q < 4; ++q)
                directQuadrant(q);
            return;
        case kMb16x16:
            return p.PredictInter16(0, 16);
        case kMb16x8:
            p.PredictInter16(0, 8);
            return p.PredictInter16(2, 8);
        case kMb8x16:
            p.PredictInter8(0, 16, 0);
            return p.PredictInter8(0, 16, 2);
        default:
            for (int q = 0; q < 4; ++q) {
                const int column = 2 * (q & 1), row = q & 2;
                switch (mb.subKind[static_cast<std::size_t>(q)]) {
                    case kSub8x8:
                        p.PredictInter8(row, 8, column);
                        break;
                    case kSub8x4:
                        p.PredictInter8(row, 4, column);
                        p.PredictInter8(row + 1, 4, column);
                        break;
                    case kSub4x8:
                        p.PredictInterSub4(q, 8);
                        break;
                    case kSub4x4:
                        p.PredictInterSub4(q, 4);
                        break;
                    default:
                        directQuadrant(q);
                        break;
                }
            }
    }
}

void AddLumaResidual(const DspKernels& kernels, const MbInfo& mb, const Destinations& d,
                     int16_t* coefficients) {
    if ((mb.nonzeroBits & 0xFFFF) == 0) return;
    if (mb.transform8x8) {
        for (int q = 0; q < 4; ++q)
            if (LumaBit(mb, 4 * q))
                kernels.InverseTransformAdd8x8(d.LumaBlock(BlockX(4 * q), BlockY(4 * q)), d.lumaStride,
                                               coefficients + 64 * q);
        return;
    }
    // Only the coded blocks, by their raster bits; two coded blocks side by side of an 8x8 in one call.
    for (uint32_t bits = mb.nonzeroBits & 0xFFFFu; bits != 0;) {
        const int raster = __builtin_ctz(bits);
        uint8_t* dst = d.LumaBlock(raster & 3, raster >> 2);
        int16_t* block = coefficients + 16 * BlockOfRasterBit(raster);
        if ((raster & 1) == 0 && ((bits >> (raster + 1)) & 1)) {
            kernels.InverseTransformAdd4x4Pair(dst, d.lumaStride, block,
                                               coefficients + 16 * BlockOfRasterBit(raster + 1));
            bits &= ~(3u << raster);
        } else {
            kernels.InverseTransformAdd4x4(dst, d.lumaStride, block);
            bits &= bits - 1;
        }
    }
}

void AddChromaResidual(const DspKernels& kernels, const MbInfo& mb, const Destinations& d,
                       int16_t* coefficients) {
    if ((mb.cbp >> 4) == 0) return;
    for (int b = 0; b < 8; ++b) {
        uint8_t* base = b < 4 ? d.cb : d.cr;
        uint8_t* dst = base + 4 * ((b >> 1) & 1) * d.chromaStride + 4 * (b & 1);
        int16_t* block = coefficients + 256 + 16 * b;
        const uint32_t coded = (mb.nonzeroBits >> (16 + b)) & 3;
        if (coded == 3 && (b & 1) == 0) {  // both blocks of a row of the plane's 8x8
            kernels.InverseTransformAdd4x4Pair(dst, d.chromaStride, block, block + 16);
            ++b;
        } else if (coded & 1)
            kernels.InverseTransformAdd4x4(dst, d.chromaStride, block);
        else if (block[0] != 0)
            kernels.DcOnlyAdd4x4(dst, d.chromaStride, block);
    }
}

void ReconstructIntra(const DspKernels& kernels, const MbInfo& mb, const MbWorkArea& work,
                      const Destinations& d, int16_t* coefficients) {
    const IntraAvailability available = IntraAvailabilityOf(work);
    const int32_t chromaKernel =
        IntraChromaKernelIndex(mb.intraChromaPredMode, AvailableAt(work.topMask, 0),
                               AvailableAt(work.leftMask, 0), AvailableAt(work.leftMask, 8));
    kernels.IntraChroma[static_cast<std::size_t>(chromaKernel)](d.cb, d.cr, d.chromaStride);
    const auto modeOf = [&](int blkIdx) {
        return work.intraModes[static_cast<std::size_t>(BlockCachePos[static_cast<std::size_t>(blkIdx)])];
    };
    if (mb.kind == kMbIntra4x4) {
        for (int k = 0; k < 16; ++k) {
            uint8_t* dst = d.LumaBlock(BlockX(k), BlockY(k));
            kernels.Intra4x4[static_cast<std::size_t>(modeOf(k))](dst, d.lumaStride, available, k);
            if (LumaBit(mb, k)) kernels.InverseTransformAdd4x4(dst, d.lumaStride, coefficients + 16 * k);
        }
    } else if (mb.kind == kMbIntra8x8) {
        for (int q = 0; q < 4; ++q) {
            uint8_t* dst = d.LumaBlock(BlockX(4 * q), BlockY(4 * q));
            kernels.Intra8x8[static_cast<std::size_t>(modeOf(4 * q))](dst, d.lumaStride, available, 4 * q);
            if (LumaBit(mb, 4 * q)) kernels.InverseTransformAdd8x8(dst, d.lumaStride, coefficients + 64 * q);
        }
    } else {
        PredictIntra16x16(d.luma, d.lumaStride, available, mb.intra16x16PredMode);
        for (int k = 0; k < 16; ++k)
            if (LumaBit(mb, k) || coefficients[16 * k] != 0)
                kernels.InverseTransformAdd4x4(d.LumaBlock(BlockX(k), BlockY(k)), d.lumaStride,
                                               coefficients + 16 * k);
    }
}

// I_PCM: the samples stand in the coefficient storage; each is written and its storage cleared.
void StorePcmSamples(int16_t* samples, const Destinations& d) {
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            d.luma[r * d.lumaStride + c] = static_cast<uint8_t>(samples[16 * r + c]);
            samples[16 * r + c] = 0;
        }
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            d.cb[r * d.chromaStride + c] = static_cast<uint8_t>(samples[256 + 16 * r + c]);
            d.cr[r * d.chromaStride + c] = static_cast<uint8_t>(samples[264 + 16 * r + c]);
            samples[256 + 16 * r + c] = samples[264 + 16 * r + c] = 0;
        }
}

void Reconstruct(const DspKernels& kernels, const SeqParamSet& sps, DecodingContext& context,
                 const Destinations& d) {
    MbContext& mbc = context.macroblocks->mb;
    const MbInfo& mb = mbc.mbInfo[static_cast<std::size_t>(mbc.work.CurrMbAddr)];
    int16_t* coefficients = mbc.work.coefficients.data();
    if (mb.kind == kMbIPCM) return StorePcmSamples(coefficients, d);
    if (IsIntraKind(mb.kind)) {
        ReconstructIntra(kernels, mb, mbc.work, d, coefficients);
    } else {
        PredictInter(kernels, sps, context, mb, d);
        AddLumaResidual(kernels, mb, d, coefficients);
    }
    AddChromaResidual(kernels, mb, d, coefficients);
}

}  // namespace

void PrepareDestinations(SliceDecoderState& st, const DecodedPicture& picture) {
    PictureDestinations& planes = st.destinations;
    planes.luma = picture.LumaRow0;
    planes.cb = picture.CbRow0;
    planes.cr = picture.CrRow0;
    planes.lumaStride = picture.LumaRowStep;
    planes.chromaStride = picture.ChromaRowStep;
}

void ReconstructMacroblock(const DspKernels& kernels, const SeqParamSet& sps, DecodingContext& context) {
    const SliceDecoderState& st = *context.macroblocks;
    Destinations d = DestinationsOf(st.destinations, *context.picture, st.mb.work);
    d.weights = &st.weights;
    PrefetchDestinationsAhead(d);
    PrefetchMacroblockStateAhead(st.mb);
    Reconstruct(kernels, sps, context, d);
}

void ReconstructMacroblockMbaff(const DspKernels& kernels, const SeqParamSet& sps, DecodingContext& context) {
    const MbContext& mbc = context.macroblocks->mb;
    if (!mbc.mbInfo[static_cast<std::size_t>(mbc.work.CurrMbAddr)].fieldFlag)
        return ReconstructMacroblock(kernels, sps, context);
    SliceDecoderState& st = *context.macroblocks;
    Destinations d = FieldDestinationsOf(st.destinations, *context.picture, mbc.work, st.mbaffFieldSize);
    const bool implicit =
        context.slice.header.slice_type == kSliceB && context.activePps->weighted_bipred_idc == 2;
    d.weights = implicit ? &st.fieldWeights[d.listBase == 4 ? 1 : 0] : &st.weights;
    d.weightShift = implicit ? 0 : 1;
    SetFieldChromaOffsets(context, d.listBase);
    PrefetchDestinationsAhead(d);
    PrefetchMacroblockStateAhead(st.mb);
    Reconstruct(kernels, sps, context, d);
}
