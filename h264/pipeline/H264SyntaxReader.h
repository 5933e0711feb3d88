// The macroblock syntax reader: one virtual operation per group of macroblock syntax elements, called by the
// macroblock loop in the order of the macroblock layer syntax (7.3.5 of ISO/IEC 14496-10). The CAVLC and
// CABAC readers, each in a frame/field and an MBAFF form, implement it; the base class implements the motion
// information order and the motion-vector predictors on the neighbour caches.
#pragma once

#include <cstdint>

struct BitReader;
struct MbContext;
struct MbInfo;

class H264SyntaxReader {
  public:
    virtual ~H264SyntaxReader() = default;

    // Once per slice, before its first macroblock, with the reader standing on slice_data().
    virtual void StartSlice(MbContext& context, BitReader& reader) = 0;
    // 1 when the macroblock is skipped (kind 0), else 0 with the raw mb_type code in kind. Sets fieldFlag.
    virtual int ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) = 0;
    // The four sub_mb_type into subKind and predFlags.
    virtual void ReadSubMbTypes(MbContext& context, MbInfo& mb, BitReader& reader) = 0;
    // Position, availability and neighbour caches for a macroblock of the interpreted kind.
    virtual void SetupNeighbours(MbContext& context, int32_t kind) = 0;
    // transform_size_8x8_flag of I_NxN, the intra prediction modes and intra_chroma_pred_mode.
    virtual void ReadIntraPredModes(MbContext& context, MbInfo& mb, BitReader& reader) = 0;
    // coded_block_pattern, the inter transform_size_8x8_flag, mb_qp_delta and the residual blocks.
    virtual void ReadResidual(MbContext& context, MbInfo& mb, BitReader& reader) = 0;
    // The reference indices of list 0 then list 1, then the motion vector differences of list 0 then list 1.
    // 0, or -1 when a reference index lies outside its list (no vector is read then).
    int ReadMotionInfo(MbContext& context, MbInfo& mb, BitReader& reader);
    // 0, or -1 when a reference index lies outside its list.
    virtual int ReadRefIdx(MbContext& context, MbInfo& mb, BitReader& reader) = 0;
    // Predicts each partition's vector, adds its mvd and stores the vectors.
    virtual void ReadMvds(MbContext& context, MbInfo& mb, BitReader& reader) = 0;
    // Nonzero when the slice data ends after the current macroblock; mayEnd is 1 in frame and field slices
    // and CurrMbAddr mod 2 in MBAFF slices.
    virtual int IsEndOfSlice(BitReader& reader, int mayEnd) = 0;
    virtual void ReadPcmSamples(MbContext& context, MbInfo& mb, BitReader& reader) = 0;
    // Nonzero while skipped macroblocks of a CAVLC mb_skip_run remain to be produced.
    virtual int HasPendingSkipRun() = 0;
    virtual int32_t ReadCodedBlockPattern(MbContext& context, BitReader& reader, bool intraNxN) = 0;
    virtual int32_t ReadMbQpDelta(MbContext& context, BitReader& reader) = 0;

    // The predictors of 8.4.1.3 on the context's caches (one implementation for every reader).
    int32_t PredictMv(const MbContext& context, int refIdx, int blkIdx, int width, int list) const;
    int32_t PredictMv16x8(const MbContext& context, int refIdx, int blkIdx, int list) const;
    int32_t PredictMv8x16(const MbContext& context, int refIdx, int blkIdx, int list) const;
};
