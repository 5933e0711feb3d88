#include "h264/hw/HwParamSets.h"

#include <cstring>
#include <type_traits>

#include "h264/front/syntax/BitReader.h"

static_assert(std::is_trivially_copyable_v<SeqParamSet>, "sequence sets are compared byte for byte");

namespace {

bool SameSequenceSet(const SeqParamSet& a, const SeqParamSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The id of a parameter set: the first ue(v) of sequence sets after three bytes, of picture sets at once.
uint32_t PeekId(BitReader reader, bool sequence) {
    if (sequence) GetBits(16, reader), GetBits(8, reader);
    return ReadUE(reader);
}

// An explicit slice-group map (type 6) names one group per map unit of the sequence: a list of another
// length would be read past its end or leave map units without a group.
bool SliceGroupIdsFit(const PicParamSet& pps, const SeqParamSet& sps) {
    if (pps.num_slice_groups_minus1 == 0 || pps.slice_group_map_type != 6) return true;
    const int64_t mapUnits =
        int64_t{sps.pic_width_in_mbs_minus1 + 1} * (sps.pic_height_in_map_units_minus1 + 1);
    return int64_t{pps.pic_size_in_map_units_minus1} + 1 == mapUnits &&
           static_cast<int64_t>(pps.slice_group_id.size()) == mapUnits;
}

}  // namespace

HwParamSets::HwParamSets() : pps_(kMaxPicParamSets), ppsPayload_(kMaxPicParamSets) {}

int HwParamSets::ParseSeqParamSet(BitReader& reader) {
    if (PeekId(reader, true) >= kMaxSeqParamSets) return kHwBadSeqParamSetId;
    SeqParamSet sps;
    if (::ParseSeqParamSet(reader, sps) != 0) return kHwParamSetRefused;
    // This path does not read the VUI: the picture-size callback gets an aspect ratio of 0:0.
    sps.vui_parameters_present_flag = 0;
    sps.aspect_ratio_idc = sps.sar_width = sps.sar_height = 0;
    sps.valid = 1;
    const int id = sps.seq_parameter_set_id;
    if (id == activeSps_) {
        if (SameSequenceSet(sps_[id], sps)) return kHwParamSetOk;
        activeSps_ = -1;
    }
    sps_[id] = sps;
    return kHwParamSetOk;
}

int HwParamSets::ParsePicParamSet(BitReader& reader, const uint8_t* payload, int32_t payloadSize) {
    if (PeekId(reader, false) >= kMaxPicParamSets) return kHwBadPicParamSetId;
    PicParamSet pps;
    if (::ParsePicParamSet(reader, pps) != 0) return kHwParamSetRefused;
    pps.valid = 1;
    const int id = pps.pic_parameter_set_id;
    std::vector<uint8_t> bytes(payload, payload + payloadSize);
    if (id == activePps_) {
        if (ppsPayload_[id] == bytes) return kHwParamSetOk;
        activePps_ = -1;
    }
    pps_[id] = std::move(pps);
    ppsPayload_[id] = std::move(bytes);
    return kHwParamSetOk;
}

int HwParamSets::Activate(int ppsId, bool pictureHasSlices, HwActivation& changed) {
    changed = {};
    if (ppsId < 0 || ppsId >= kMaxPicParamSets || !pps_[ppsId].valid) return kHwParamSetRefused;
    const int spsId = pps_[ppsId].seq_parameter_set_id;
    if (!sps_[spsId].valid) return kHwParamSetRefused;
    if (!SliceGroupIdsFit(pps_[ppsId], sps_[spsId])) return kHwParamSetRefused;
    if (spsId != activeSps_) {
        if (pictureHasSlices) return kHwParamSetRefused;
        const SeqParamSet& sps = sps_[spsId];
        geometry_.PicWidthInMbs = sps.pic_width_in_mbs_minus1 + 1;
        geometry_.FrameHeightInMbs = (2 - sps.frame_mbs_only_flag) * (sps.pic_height_in_map_units_minus1 + 1);
        geometry_.MaxFrameNum = 1 << (sps.log2_max_frame_num_minus4 + 4);
        changed.sequenceChanged = true;
        activeSps_ = spsId;
        // A picture set activated under another sequence set is activated anew.
        activePps_ = -1;
    }
    if (ppsId != activePps_) {
        if (pictureHasSlices) return kHwParamSetRefused;
        activePps_ = ppsId;
        changed.pictureChanged = true;
    }
    return kHwParamSetOk;
}
