// Parameter sets read from their NAL units.
#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"

int ReadSeqParamSetUnit(const uint8_t* payload, int32_t payloadSize, SeqParamSet& sps) {
    BitReader reader;
    sps = SeqParamSet{};
    if (!InitBitReaderOnNalPayload(reader, payload, payloadSize) || ParseSeqParamSet(reader, sps) != 0 ||
        (sps.profile_idc != 66 && sps.profile_idc != 77 && sps.profile_idc != 100)) {
        sps.valid = 0;
        return -1;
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
