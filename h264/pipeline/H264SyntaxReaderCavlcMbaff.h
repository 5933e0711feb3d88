// The CAVLC macroblock syntax reader of MBAFF frames (7.3.4 and 7.4.4 of ISO/IEC 14496-10): the frame
// reader with mb_field_decoding_flag read once per macroblock pair (or inferred for a skipped pair) and the
// neighbouring coefficient counts taken from the macroblocks that clause 6.4.12.2 chooses in a pair layout.
#pragma once

#include "h264/pipeline/H264SyntaxReaderCavlc.h"

class H264SyntaxReader_cavlc_Mbaff : public H264SyntaxReader_cavlc {
  public:
    using H264SyntaxReader_cavlc::H264SyntaxReader_cavlc;

    // Sets fieldFlag for the pair: read with the first macroblock of the pair that is not skipped; for a top
    // macroblock skipped alone, the flag its bottom macroblock is about to read; for a skipped pair, inferred
    // from the left pair, else the pair above, else frame.
    int ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) override;
    void SetupNeighbours(MbContext& context, int32_t kind) override;
};
