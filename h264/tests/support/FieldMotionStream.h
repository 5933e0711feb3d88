// Field pictures with motion, written by the syntax writer (x264 makes no field pictures): P fields that
// predict from fields of both parities and from the first field of their own frame, B fields with spatial and
// temporal direct prediction, skipped macroblocks and I_PCM among them, vectors that reach past the field's
// edges, and (optionally) the loop filter on inside reference fields.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "h264/tests/support/ExactStream.h"

namespace h264_test {

namespace field_motion {

inline constexpr int kWidthInMbs = 5, kFieldHeightInMbs = 3;

// A small deterministic generator for the choice of macroblocks and vectors.
class Choices {
  public:
    explicit Choices(uint32_t seed) : state_(seed) {}
    int Below(int n) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(n));
    }
    int Between(int low, int high) { return low + Below(high - low + 1); }

  private:
    uint32_t state_;
};

// The macroblocks of one field: inter ones of the slice's types with random references and vectors, some
// skipped, and (in P fields) an I_PCM one now and then.
struct FieldMbs {
    std::deque<InterMb> inter;
    std::deque<PcmSamples> pcm;
    std::vector<MbToWrite> mbs;
};

inline void ChooseMbs(FieldMbs& out, const SliceHeader& h, const Planes& pcmSource, Choices& choose) {
    const int count = kWidthInMbs * kFieldHeightInMbs;
    for (int addr = 0; addr < count; ++addr) {
        const int pick = choose.Below(10);
        if (pick == 0) {
            out.mbs.push_back({});  // skipped
            continue;
        }
        if (pick == 1 && h.slice_type == kSliceP) {
            out.pcm.push_back(SamplesOf(pcmSource, addr % kWidthInMbs, addr / kWidthInMbs, h.structure));
            out.mbs.push_back({&out.pcm.back(), nullptr});
            continue;
        }
        InterMb mb;
        mb.mbType = h.slice_type == kSliceP ? 0 : choose.Below(4);
        for (size_t l = 0; l < 2; ++l) {
            mb.refIdx[l] = choose.Below(h.num_ref_idx_active[l]);
            mb.mvd[l] = {choose.Between(-30, 30), choose.Between(-30, 30)};
        }
        out.inter.push_back(mb);
        out.mbs.push_back({nullptr, &out.inter.back()});
    }
}

inline SliceHeader InterField(int32_t type, int frameNum, int pocLsb, bool bottom, int refIdc,
                              std::array<int, 2> refs, bool filter) {
    SliceHeader h = FieldHeader(type, 1, frameNum, pocLsb, bottom);
    h.nal_ref_idc = refIdc;
    h.num_ref_idx_active_override_flag = 1;
    h.num_ref_idx_active[0] = refs[0];
    h.num_ref_idx_active[1] = refs[1];
    if (refIdc && filter) {
        h.disable_deblocking_filter_idc = 0;
        h.slice_qp_delta = 10;
    }
    return h;
}

}  // namespace field_motion

// With `filterReferences` the reference fields are deblocked (a higher QP makes the filter work).
inline ExactStream FieldMotionStream(uint32_t seed, bool filterReferences = true) {
    using namespace field_motion;
    SeqParamSet sps = Sps(77, kWidthInMbs, kFieldHeightInMbs);
    sps.frame_mbs_only_flag = 0;
    ExactStream s(sps, {Pps()});
    const Planes a = Planes::Random(16 * kWidthInMbs, 32 * kFieldHeightInMbs, seed);
    const Planes b = Planes::Random(16 * kWidthInMbs, 32 * kFieldHeightInMbs, seed + 1);
    s.Picture(FieldHeader(kSliceI, 5, 0, 0, false), a, AllMbs);
    s.Picture(FieldHeader(kSliceI, 1, 0, 1, true), a, AllMbs);
    Choices choose(seed);
    const auto field = [&](const SliceHeader& h) {
        FieldMbs mbs;
        ChooseMbs(mbs, h, b, choose);
        s.Slice(h, mbs.mbs);
    };
    // Reference P frames: the second field also predicts from the first field of its own frame.
    field(InterField(kSliceP, 1, 16, false, 1, {2, 1}, filterReferences));
    field(InterField(kSliceP, 1, 17, true, 1, {3, 1}, filterReferences));
    field(InterField(kSliceP, 2, 32, false, 1, {4, 1}, filterReferences));
    field(InterField(kSliceP, 2, 33, true, 1, {4, 1}, filterReferences));
    // Non-reference B frames between them, spatial direct in one field and temporal in the other.
    for (const int poc : {8, 24}) {
        SliceHeader top = InterField(kSliceB, 3, poc, false, 0, {2, 2}, filterReferences);
        top.direct_spatial_mv_pred_flag = 1;
        field(top);
        field(InterField(kSliceB, 3, poc + 1, true, 0, {3, 2}, filterReferences));
    }
    return s;
}

}  // namespace h264_test
