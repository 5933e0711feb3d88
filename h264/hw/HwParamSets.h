// The parameter sets of the hardware path: the tables of sequence and picture parameter sets, which of them
// are active, and the geometry of the active sequence. Storing a set that is active and unchanged changes
// nothing; storing a changed active set clears its activation, so the next slice activates it anew.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "h264/front/syntax/ParamSets.h"

struct BitReader;

// Results of parsing and activation.
enum HwParamSetResult : int {
    kHwParamSetOk = 0,
    kHwParamSetRefused = 1,  // a value out of range, or (activation) a set missing or changed mid-picture
    kHwBadSeqParamSetId = 3,
    kHwBadPicParamSetId = 4,
};

// What an activation changed.
struct HwActivation {
    bool sequenceChanged = false;  // a sequence set became active: per-picture arrays and surfaces rebuilt
    bool pictureChanged = false;   // a different picture set became active: dequantisation, slice groups
};

struct HwGeometry {
    int32_t PicWidthInMbs = 0;
    int32_t FrameHeightInMbs = 0;
    int32_t MaxFrameNum = 0;
    int32_t FrameSizeInMbs() const { return PicWidthInMbs * FrameHeightInMbs; }
};

class HwParamSets {
  public:
    HwParamSets();

    // The RBSP of a parameter set NAL unit, header byte behind the reader.
    int ParseSeqParamSet(BitReader& reader);
    int ParsePicParamSet(BitReader& reader, const uint8_t* payload, int32_t payloadSize);

    // Makes the picture set `ppsId` and its sequence set active. A change while the picture has parsed
    // slices is refused.
    int Activate(int ppsId, bool pictureHasSlices, HwActivation& changed);

    const SeqParamSet* ActiveSps() const { return activeSps_ < 0 ? nullptr : &sps_[activeSps_]; }
    const PicParamSet* ActivePps() const { return activePps_ < 0 ? nullptr : &pps_[activePps_]; }
    const HwGeometry& Geometry() const { return geometry_; }
    const SeqParamSet& Sps(int id) const { return sps_[id]; }
    const PicParamSet& Pps(int id) const { return pps_[id]; }

  private:
    std::array<SeqParamSet, kMaxSeqParamSets> sps_;
    std::vector<PicParamSet> pps_;
    std::vector<std::vector<uint8_t>> ppsPayload_;  // the RBSP each stored picture set came from
    int activeSps_ = -1;
    int activePps_ = -1;
    HwGeometry geometry_;
};
