// The CABAC macroblock syntax reader of MBAFF frames (7.3.4, 7.4.4 and 9.3.3.1.1 of ISO/IEC 14496-10): the
// frame reader with mb_field_decoding_flag decoded with the first coded macroblock of a pair (looked ahead
// for a skipped top macroblock, inferred for a skipped pair), and every neighbour condition taken from the
// macroblocks that clause 6.4.12.2 chooses in a pair layout.
#pragma once

#include "h264/pipeline/H264SyntaxReaderCabac.h"

class H264SyntaxReader_cabac_Mbaff : public H264SyntaxReader_cabac {
  public:
    using H264SyntaxReader_cabac::H264SyntaxReader_cabac;

    int ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) override;
    void SetupNeighbours(MbContext& context, int32_t kind) override;

  private:
    // availableA/B of the pairs, the pair's slice-number cell, and neighbourA/B for the current fieldFlag.
    void FindPairNeighbours(MbContext& context, MbInfo& mb);
    void SetNeighbourPointers(MbContext& context, MbInfo& mb);
    void SetupPairCodedBlockCaches(const MbContext& context, const MbInfo& mb);
    void SetupPairMotionEntropyCaches(const MbContext& context, const MbInfo& mb);
};
