// Parameter sets read from their NAL units.
#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"

int ReadSeqParamSetUnit(const uint8_t* payload, int32_t payloadSize, SeqParamSet& sps) {
    BitReader reader;
    sps = SeqParamSet{};
    if (!InitBitReaderOnNalPayload(reader, payload, payloadSize) || ParseSeqParamSet(reader, sps) != 0) {
        sps.valid = 0;
        return -1;
    }
    // The decoder reconstructs 4:2:0 pictures of 8-bit samples: a monochrome stream (which High profile
    // allows) or deeper samples would come out as noise taken for damage.
    const bool profileDecoded = sps.profile_idc == 66 || sps.profile_idc == 77 || sps.profile_idc == 100;
    if (!profileDecoded || sps.chroma_format_idc != 1 || sps.bit_depth_luma_minus8 != 0 ||
        sps.bit_depth_chroma_minus8 != 0) {
        sps.valid = 0;
        return kSeqParamSetOfOtherStream;
    }
    return 0;
}

int ReadPicParamSetUnit(const uint8_t* payload, int32_t payloadSize, PicParamSet& pps) {
    BitReader reader;
    pps = PicParamSet{};
    if (!InitBitReaderOnNalPayload(reader, payload, payloadSize) || ParsePicParamSet(reader, pps) != 0) {
        pps.valid = 0;
        return -1;
    }
    return 0;
}
