// The map from map units to slice groups (flexible macroblock ordering, ISO/IEC 14496-10, 8.2.2) built from
// the active sets and a slice's slice_group_change_cycle, and the macroblock-to-slice-group map of a picture.
#pragma once

#include <cstdint>
#include <vector>

struct SeqParamSet;
struct PicParamSet;

class H264MbToSliceGroup {
  public:
    // Fills the map (8.2.2.1 to 8.2.2.7). False, with an empty map, when the set's slice groups do not fit
    // the picture: a rectangle outside it or inverted, or an explicit map of another size.
    bool Build(const SeqParamSet& sps, const PicParamSet& pps, int32_t slice_group_change_cycle);

    const std::vector<int32_t>& MapUnits() const { return map_; }
    int32_t SliceGroupChangeCycle() const { return cycle_; }
    // MbToSliceGroupMap[mbAddr] (8.2.2.8) for a picture of the given kind; mbAddr below PicSizeInMbs.
    int32_t SliceGroupOfMb(int32_t mbAddr, int32_t field_pic_flag, int32_t MbaffFrameFlag) const;
    // NextMbAddress (8.2.2): the next macroblock of mbAddr's slice group, or PicSizeInMbs when none follows.
    int32_t NextMbAddress(int32_t mbAddr, int32_t picSizeInMbs, int32_t field_pic_flag,
                          int32_t MbaffFrameFlag) const;

  private:
    std::vector<int32_t> map_;
    int32_t width_ = 0;
    int32_t frameMbsOnly_ = 1;
    int32_t cycle_ = 0;
};
