// The CABAC macroblock syntax reader of frame and field slices (7.3.5 and 9.3 of ISO/IEC 14496-10): the
// element decoders of its CABAC_Parser fed with the neighbour conditions of clause 9.3.3.1.1, kept in the
// coded-block-flag cache, the neighbours' coded words, the mvd and direct-flag caches and the per-macroblock
// mvd records. The elements at the start of a macroblock and between macroblocks (skip, field flag, mb_type,
// end_of_slice_flag) and I_PCM use the stream engine; everything from sub_mb_type or the intra modes to the
// end of the residual runs in one window-engine stretch, which ReadResidual ends, so that between
// macroblocks the BitReader holds the exact position.
#pragma once

#include <cstdint>

#include "h264/pipeline/CabacCaches.h"
#include "h264/pipeline/CabacParser.h"
#include "h264/pipeline/H264SyntaxReader.h"
#include "h264/pipeline/InverseTransforms.h"

class H264SyntaxReader_cabac : public H264SyntaxReader {
  public:
    // lumaDcTransform: the Intra 16x16 luma DC Hadamard of the decoder's kernel table.
    explicit H264SyntaxReader_cabac(HadamardKernel lumaDcTransform = InverseHadamard4x4LumaDcPlain);

    // Starts the engine at the next byte boundary (cabac_alignment_one_bit) and initialises the contexts
    // for the slice's QP, cabac_init_idc and type.
    void StartSlice(MbContext& context, BitReader& reader) override;
    // mb_skip_flag and mb_type; 1 for a skipped macroblock (kind 0, notSkipped 0), else 0.
    int ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) override;
    void ReadSubMbTypes(MbContext& context, MbInfo& mb, BitReader& reader) override;
    void SetupNeighbours(MbContext& context, int32_t kind) override;
    void ReadIntraPredModes(MbContext& context, MbInfo& mb, BitReader& reader) override;
    // The running QP comes in as mb.qp and leaves there after mb_qp_delta.
    void ReadResidual(MbContext& context, MbInfo& mb, BitReader& reader) override;
    int ReadRefIdx(MbContext& context, MbInfo& mb, BitReader& reader) override;
    void ReadMvds(MbContext& context, MbInfo& mb, BitReader& reader) override;
    // end_of_slice_flag when mayEnd is nonzero.
    int IsEndOfSlice(BitReader& reader, int mayEnd) override;
    void ReadPcmSamples(MbContext& context, MbInfo& mb, BitReader& reader) override;
    int HasPendingSkipRun() override { return 0; }
    // Window engine: only inside ReadResidual.
    int32_t ReadCodedBlockPattern(MbContext& context, BitReader& reader, bool intraNxN) override;
    int32_t ReadMbQpDelta(MbContext& context, BitReader& reader) override;

    const CabacCaches& caches() const { return caches_; }
    CABAC_Parser& parser() { return parser_; }

  protected:
    // The slice-number map cell of the current macroblock, availableA/B and neighbourA/B.
    void FindNeighbours(MbContext& context, MbInfo& mb);
    // mb_skip_flag on the stream engine with the neighbours' notSkipped.
    int DecodeSkipFlag(const MbContext& context, const MbInfo& mb, BitReader& reader);
    // mb_type once the macroblock is known not to be skipped.
    void DecodeMbTypeAfterSkip(const MbContext& context, MbInfo& mb, BitReader& reader);
    void SetupCodedBlockCaches(const MbContext& context, const MbInfo& mb);
    void SetupMotionEntropyCaches(const MbContext& context, const MbInfo& mb);
    MvdRecord& RecordOf(int list, int32_t mbAddr) {
        return caches_.mvdRecords[static_cast<std::size_t>(list)]
                                 [static_cast<uint32_t>(mbAddr) & caches_.mvdRecordMask];
    }
    // A coded_block_flag on the window engine: group by ctxBlockCat, ctxIdxInc from the two neighbour flags.
    int DecodeCodedBlockFlag(int ctxBlockCat, int a, int b);
    void ReadLumaResidual(MbContext& context, MbInfo& mb, int32_t qp);
    void ReadChromaResidual(MbContext& context, MbInfo& mb, int32_t qp);
    void NoteCodeOverrun(MbContext& context);

    CABAC_Parser parser_;
    HadamardKernel lumaDcTransform_;
    CabacCaches caches_;
};
