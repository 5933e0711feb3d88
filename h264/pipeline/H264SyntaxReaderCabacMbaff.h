// The CABAC macroblock syntax reader of MBAFF frames (7.3.4, 7.4.4 and 9.3.3.1.1 of ISO/IEC 14496-10): the
// frame reader with mb_field_decoding_flag decoded with the first coded macroblock of a pair (looked ahead
// for a skipped top macroblock, inferred for a skipped pair), and every neighbour condition taken from the
// macroblocks that clause 6.4.12.2 chooses in a pair layout.
#pragma once

#include "h264/pipeline/H264SyntaxReaderCabac.h"

class H264SyntaxReader_cabac_Mbaff : public H264SyntaxReader_cabac {
  public:
    using H264SyntaxReader_cabac::H264SyntaxReader_cabac;

    void StartSlice(MbContext& context, BitReader& reader) override;
    int ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) override;
    void SetupNeighbours(MbContext& context, int32_t kind) override;

  private:
    // What the top macroblock of a pair found, which its bottom macroblock shares: the neighbouring pairs
    // and their field flags and, after a skipped top macroblock, the bottom macroblock's mb_skip_flag and
    // mb_field_decoding_flag, which follow in the stream and were decoded with it.
    struct PairState {
        int32_t topAddr = -1;
        int32_t mbAddrA = 0, mbAddrB = 0;
        int32_t availableA = 0, availableB = 0;
        int fieldA = 0, fieldB = 0;
        bool bottomAhead = false;
        int bottomSkipped = 0, bottomFieldFlag = 0;
    };

    // At a top macroblock: marks the pair's slice-number cell and finds the neighbouring pairs; a bottom
    // macroblock takes them from pair_. Sets mbAddrA/B and availableA/B.
    void FindPairNeighbours(MbContext& context, MbInfo& mb);
    // The skipped top macroblock's pair: decodes the bottom macroblock's mb_skip_flag (seen with the
    // inferred field flag) and, when it is 0, its mb_field_decoding_flag, keeps both for the bottom one and
    // returns the pair's field flag.
    int DecodeBottomAhead(const MbContext& context, const MbInfo& mb, int inferred, BitReader& reader);
    void SetNeighbourPointers(MbContext& context, MbInfo& mb);
    void SetupPairCodedBlockCaches(const MbContext& context, const MbInfo& mb);
    void SetupPairMotionEntropyCaches(const MbContext& context, const MbInfo& mb);

    PairState pair_;
};
