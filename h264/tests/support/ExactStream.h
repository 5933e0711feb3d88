// A test stream written with the syntax writer together with the frames it decodes to, and the helpers
// that make its parameter sets and slice headers. Every slice turns the loop filter off, so the decoded
// samples are exactly the I_PCM samples and their P_Skip copies.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/tests/support/NalWriter.h"
#include "h264/tests/support/ParamSetWriter.h"
#include "h264/tests/support/PcmPlanes.h"
#include "h264/tests/support/SliceWriter.h"

namespace h264_test {

// A stream being written, with what it must decode to.
struct ExactStream {
    SeqParamSet sps;
    std::vector<PicParamSet> pps;  // indexed by pic_parameter_set_id
    std::vector<uint8_t> bytes;
    std::vector<SliceHeader> headers;  // as written, in stream order
    std::vector<Planes> output;        // the frames in output order
    bool decodable = true;             // ffmpeg decodes no slice groups

    ExactStream(const SeqParamSet& s, const std::vector<PicParamSet>& p) : sps(s), pps(p) {
        if (sps.pic_order_cnt_type != 0) sps.log2_max_pic_order_cnt_lsb_minus4 = 0;  // not in the set
        AppendNalUnit(bytes, 3, 7, SeqParamSetRbsp(sps));
        for (size_t id = 0; id < pps.size(); ++id) {
            this->pps[id].pic_parameter_set_id = static_cast<int32_t>(id);
            AppendNalUnit(bytes, 3, 8, PicParamSetRbsp(this->pps[id]));
        }
    }
    const PicParamSet& PpsOf(const SliceHeader& h) const {
        return pps[static_cast<size_t>(h.pic_parameter_set_id)];
    }
    int Width() const { return 16 * (sps.pic_width_in_mbs_minus1 + 1); }
    int Height() const {
        return 16 * (sps.pic_height_in_map_units_minus1 + 1) * (2 - sps.frame_mbs_only_flag);
    }

    // One slice: the macroblocks in slice order, each I_PCM (taking its samples from `pcm`, of the frame or
    // of the slice's field) when isPcm says so, else skipped.
    template <typename IsPcm>
    void Slice(const SliceHeader& h, const std::vector<int>& mbAddrs, const Planes& pcm, IsPcm isPcm) {
        const int columns = sps.pic_width_in_mbs_minus1 + 1;
        std::vector<PcmSamples> samples;
        samples.reserve(mbAddrs.size());
        std::vector<MbToWrite> mbs;
        for (const int addr : mbAddrs) {
            if (!isPcm(addr)) {
                mbs.push_back({});
                continue;
            }
            samples.push_back(SamplesOf(pcm, addr % columns, addr / columns, h.structure));
            mbs.push_back({&samples.back()});
        }
        Slice(h, mbs);
    }
    // One slice of these macroblocks.
    void Slice(const SliceHeader& h, const std::vector<MbToWrite>& mbs) {
        const PicParamSet& p = PpsOf(h);
        const std::array<int, 2> active =
            h.num_ref_idx_active_override_flag
                ? std::array<int, 2>{h.num_ref_idx_active[0], h.num_ref_idx_active[1]}
                : std::array<int, 2>{p.num_ref_idx_l0_active_minus1 + 1, p.num_ref_idx_l1_active_minus1 + 1};
        BitWriter w;
        WriteSliceHeader(w, h, sps, p);
        WriteSliceData(w, h.slice_type, mbs, active);
        AppendNalUnit(bytes, h.nal_ref_idc, h.nal_unit_type, w.Bytes());
        headers.push_back(h);
    }
    // A whole picture as one slice.
    template <typename IsPcm>
    void Picture(const SliceHeader& h, const Planes& pcm, IsPcm isPcm) {
        const int mbs = (sps.pic_width_in_mbs_minus1 + 1) * (sps.pic_height_in_map_units_minus1 + 1) *
                        (sps.frame_mbs_only_flag ? 1 : 2) / (h.field_pic_flag ? 2 : 1);
        std::vector<int> addrs(static_cast<size_t>(mbs));
        for (int i = 0; i < mbs; ++i)
            addrs[static_cast<size_t>(i)] = i;
        Slice(h, addrs, pcm, isPcm);
    }
};

inline bool AllMbs(int) {
    return true;
}
inline bool NoMb(int) {
    return false;
}

inline SeqParamSet Sps(int profile, int widthInMbs, int heightInMapUnits) {
    SeqParamSet s;
    s.valid = 1;
    s.profile_idc = profile;
    s.level_idc = 30;
    s.frame_mbs_only_flag = 1;
    s.pic_width_in_mbs_minus1 = widthInMbs - 1;
    s.pic_height_in_map_units_minus1 = heightInMapUnits - 1;
    s.log2_max_frame_num_minus4 = 0;
    s.log2_max_pic_order_cnt_lsb_minus4 = 2;
    s.num_ref_frames = 4;
    s.direct_8x8_inference_flag = 1;
    return s;
}

inline PicParamSet Pps() {
    PicParamSet p;
    p.valid = 1;
    p.deblocking_filter_control_present_flag =
        1;  // every slice turns the loop filter off: samples stay exact
    return p;
}

inline SliceHeader Header(int32_t slice_type, int nal_unit_type, int nal_ref_idc, int frame_num,
                          int poc_lsb) {
    SliceHeader h;
    h.nal_unit_type = nal_unit_type;
    h.nal_ref_idc = nal_ref_idc;
    h.idr = nal_unit_type == 5;
    h.slice_type = slice_type;
    h.raw_slice_type = slice_type + 5;  // every slice of the picture has this type
    h.frame_num = frame_num;
    h.pic_order_cnt_lsb = poc_lsb;
    h.disable_deblocking_filter_idc = 1;
    return h;
}

inline SliceHeader FieldHeader(int32_t slice_type, int nal_unit_type, int frame_num, int poc_lsb,
                               bool bottom) {
    SliceHeader h = Header(slice_type, nal_unit_type, 1, frame_num, poc_lsb);
    h.field_pic_flag = 1;
    h.bottom_field_flag = bottom;
    h.structure = bottom ? 2 : 1;
    return h;
}

inline void Modify(SliceHeader& h, std::vector<RefPicListCommand> commands) {
    commands.push_back({3, 0, 0});
    h.ref_pic_list_modification_flag[0] = 1;
    h.ref_pic_list_modification[0] = commands;
}

inline void Mark(SliceHeader& h, std::vector<MmcoCommand> commands) {
    commands.push_back({});
    h.adaptive_ref_pic_marking_mode_flag = 1;
    h.mmco = commands;
}

inline MmcoCommand Mmco(int op, int value, int idx = 0) {
    MmcoCommand c;
    c.memory_management_control_operation = op;
    c.difference_of_pic_nums_minus1 = op == 1 || op == 3 ? value : 0;
    c.long_term_pic_num = op == 2 ? value : 0;
    c.long_term_frame_idx = op == 3 ? idx : op == 6 ? value : 0;
    c.max_long_term_frame_idx_plus1 = op == 4 ? value : 0;
    return c;
}

}  // namespace h264_test
