// The CAVLC macroblock syntax reader of frame and field slices (7.3.5 and 9.2 of ISO/IEC 14496-10): the
// skip run, the Exp-Golomb coded elements, the coefficient-count cache and every residual block through its
// own CAVLC_Parser.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "h264/pipeline/CavlcCountCache.h"
#include "h264/pipeline/CavlcParser.h"
#include "h264/pipeline/H264SyntaxReader.h"
#include "h264/pipeline/InverseTransforms.h"

class H264SyntaxReader_cavlc : public H264SyntaxReader {
  public:
    // lumaDcTransform: the Intra 16x16 luma DC Hadamard of the decoder's kernel table.
    explicit H264SyntaxReader_cavlc(HadamardKernel lumaDcTransform = InverseHadamard4x4LumaDcPlain);

    void StartSlice(MbContext& context, BitReader& reader) override;
    int ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) override;
    // A B sub_mb_type above 12 sets the context's error flag and reads as B_Direct_8x8.
    void ReadSubMbTypes(MbContext& context, MbInfo& mb, BitReader& reader) override;
    void SetupNeighbours(MbContext& context, int32_t kind) override;
    void ReadIntraPredModes(MbContext& context, MbInfo& mb, BitReader& reader) override;
    // The running QP comes in as mb.qp (set when the macroblock started) and leaves there after mb_qp_delta.
    // A residual block whose data would fall outside it sets the context's error flag and stays empty.
    void ReadResidual(MbContext& context, MbInfo& mb, BitReader& reader) override;
    int ReadRefIdx(MbContext& context, MbInfo& mb, BitReader& reader) override;
    void ReadMvds(MbContext& context, MbInfo& mb, BitReader& reader) override;
    int IsEndOfSlice(BitReader& reader, int mayEnd) override;
    void ReadPcmSamples(MbContext& context, MbInfo& mb, BitReader& reader) override;
    int HasPendingSkipRun() override;
    // -1 with the context's error flag set for a codeNum outside Table 9-4.
    int32_t ReadCodedBlockPattern(MbContext& context, BitReader& reader, bool intraNxN) override;
    int32_t ReadMbQpDelta(MbContext& context, BitReader& reader) override;

    int PredictTotalCoeff(int block) const { return ::PredictTotalCoeff(counts_, block); }
    const CountCache& counts() const { return counts_; }

  protected:
    // The skip run of P and B slices: 1 when the macroblock is skipped (kind 0). Inline in the readers' files
    // (H264SyntaxReaderCavlcSteps.h), like LoadNeighbourCounts: every macroblock takes both.
    inline int CountSkip(MbContext& context, MbInfo& mb, BitReader& reader);
    // mb_type into kind (plus 1 in P slices; B_Direct_16x16 marks cbp 1).
    void ReadMbTypeCode(MbContext& context, MbInfo& mb, BitReader& reader);
    // Fills the count cache's neighbour cells from the saved counts, or clears the skipped macroblock's.
    inline void LoadNeighbourCounts(MbContext& context, int savedEntriesOfSkipped);
    // The counts kept for macroblock mbAddr, the table sized for the picture when it is not yet. Inline: the
    // macroblock loop asks for them on every macroblock.
    SavedCounts& SavedOf(const MbContext& context, int32_t mbAddr) {
        assert(mbAddr >= 0);
        if (static_cast<std::size_t>(mbAddr) >= saved_.size()) SizeSavedFor(context);
        return saved_[static_cast<std::size_t>(mbAddr)];
    }
    void SizeSavedFor(const MbContext& context);
    // One residual block; its TotalCoeff (0 for a refused or damaged block) goes to the count cell of
    // `block` (0..23).
    int DecodeBlock(MbContext& context, BitReader& reader, int block, int maxNumCoeff, CavlcMode mode,
                    int16_t* coefficients, const uint8_t* scan, const int32_t* scale);
    void ReadLumaResidual(MbContext& context, MbInfo& mb, BitReader& reader, int32_t qp);
    void ReadChromaResidual(MbContext& context, MbInfo& mb, BitReader& reader, int32_t qp);

    int32_t skipRun_ = -1;  // skipped macroblocks still to produce after the current one; -1 none pending
    CAVLC_Parser parser_;
    HadamardKernel lumaDcTransform_;
    CountCache counts_ = {};
    std::vector<SavedCounts> saved_;  // per macroblock address
};
