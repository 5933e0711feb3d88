// Writes small Annex B streams of parameter sets and slice headers without macroblock data, for the tests of
// the decoder object: picture order, reference marking and output order do not depend on the samples, so the
// expected output of these streams is known exactly. Written from the syntax of 7.3.2.1, 7.3.2.2 and 7.3.3
// of ISO/IEC 14496-10.
#pragma once
#include <cstdint>
#include <vector>

#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/tests/support/NalWriter.h"

// Packs syntax element values from plain structs into NAL units and keeps the result both as one
// flat stream and split into access units. The parameter set values are fixed at construction; a
// caller writes them out with ParameterSets and then adds slices in decoding order. Both writers
// fill a bit writer and pass it to Unit, which adds the NAL framing and decides which access unit
// it joins. The slice writer reads the stored sets to know which fields exist and how wide they
// are. Values are written as given, so keeping them consistent is up to the caller.
struct SyntheticSps {
    int profile_idc = 77;
    int level_idc = 30;
    // 0 gives a 4-bit frame_num, so its values run from 0 to 15.
    int log2_max_frame_num_minus4 = 0;
    int pic_order_cnt_type = 0;
    // 2 gives a 6-bit lsb that wraps at 64; 0 gives 4 bits and a wrap at 16.
    int log2_max_pic_order_cnt_lsb_minus4 = 2;
    // Type 1.
    int delta_pic_order_always_zero_flag = 0;
    int offset_for_non_ref_pic = 0;
    int offset_for_top_to_bottom_field = 0;
    std::vector<int> offset_for_ref_frame;
    int num_ref_frames = 2;
    int gaps_in_frame_num_value_allowed_flag = 0;
    // When frame_mbs_only_flag is 0 a map unit spans two macroblock rows, so a 32-line picture
    // then needs height_map_units 1 instead of 2.
    int width_mbs = 2, height_map_units = 2;
    int frame_mbs_only_flag = 1;
    int mb_adaptive_frame_field_flag = 0;
    int crop[4] = {};  // left, right, top, bottom; all 0: no cropping
};

struct SyntheticPps {
    int num_ref_idx_l0_active_minus1 = 0;
    int num_ref_idx_l1_active_minus1 = 0;
    int pic_order_present_flag = 0;
};

struct MmcoOp {
    int op = 0, a = 0, b = 0;  // a: difference_of_pic_nums_minus1, long_term_pic_num or max idx + 1; b: idx
};

// idc 3 ends the modification list. Slice adds no terminator of its own, so a non-empty list must
// finish with a default-constructed entry.
struct ListModification {
    int idc = 3;
    int value = 0;
};

struct SyntheticSlice {
    int idr = 0;
    int nal_ref_idc = 1;
    int slice_type = 2;  // 0 P, 1 B, 2 I
    int first_mb = 0;
    int frame_num = 0;
    int field = 0, bottom = 0;
    int idr_pic_id = 0;
    int poc_lsb = 0;
    int delta_bottom = 0;
    int delta_poc[2] = {};
    int num_ref_idx_override = -1;  // -1: no override, else num_ref_idx_l0_active_minus1 (and l1)
    std::vector<ListModification> modification_l0;
    int long_term_reference_flag = 0;
    int no_output_of_prior_pics_flag = 0;
    // Slice appends the closing operation 0 itself, so it does not belong in this list.
    std::vector<MmcoOp> mmco;  // empty: sliding window
};

class SyntheticStream {
  public:
    explicit SyntheticStream(SyntheticSps sps = {}, SyntheticPps pps = {}) : sps_(sps), pps_(pps) {}

    void ParameterSets() {
        BitWriter w;
        w.Bits(sps_.profile_idc, 8);
        w.Bits(0, 8);
        w.Bits(sps_.level_idc, 8);
        w.UE(0);
        w.UE(sps_.log2_max_frame_num_minus4);
        w.UE(sps_.pic_order_cnt_type);
        if (sps_.pic_order_cnt_type == 0) w.UE(sps_.log2_max_pic_order_cnt_lsb_minus4);
        if (sps_.pic_order_cnt_type == 1) {
            w.Bit(sps_.delta_pic_order_always_zero_flag);
            w.SE(sps_.offset_for_non_ref_pic);
            w.SE(sps_.offset_for_top_to_bottom_field);
            w.UE(sps_.offset_for_ref_frame.size());
            for (int offset : sps_.offset_for_ref_frame)
                w.SE(offset);
        }
        w.UE(sps_.num_ref_frames);
        w.Bit(sps_.gaps_in_frame_num_value_allowed_flag);
        w.UE(sps_.width_mbs - 1);
        w.UE(sps_.height_map_units - 1);
        w.Bit(sps_.frame_mbs_only_flag);
        if (!sps_.frame_mbs_only_flag) w.Bit(sps_.mb_adaptive_frame_field_flag);
        // Fixed at 1 because the standard requires it when frame_mbs_only_flag is 0, and it is
        // also legal for frame-only streams.
        w.Bit(1);  // direct_8x8_inference_flag
        const bool crop = sps_.crop[0] || sps_.crop[1] || sps_.crop[2] || sps_.crop[3];
        w.Bit(crop);
        if (crop) {
            for (int offset : sps_.crop)
                w.UE(offset);
        }
        w.Bit(0);  // no VUI
        w.Trailing();
        Unit(0x67, w);

        BitWriter p;
        p.UE(0);
        p.UE(0);
        p.Bit(0);  // CAVLC
        p.Bit(pps_.pic_order_present_flag);
        p.UE(0);  // one slice group
        p.UE(pps_.num_ref_idx_l0_active_minus1);
        p.UE(pps_.num_ref_idx_l1_active_minus1);
        // With both weighted prediction fields 0, slice headers carry no weight table.
        p.Bit(0);
        p.Bits(0, 2);
        p.SE(0);
        p.SE(0);
        p.SE(0);
        // Makes each slice header carry the deblocking fields that Slice writes after the QP
        // delta.
        p.Bit(1);  // deblocking_filter_control_present_flag
        p.Bit(0);
        // No redundant_pic_cnt, so Slice goes from the order count fields straight to the
        // type-dependent ones.
        p.Bit(0);
        p.Trailing();
        Unit(0x68, p);
    }

    void Slice(const SyntheticSlice& s) {
        BitWriter w;
        w.UE(s.first_mb);
        w.UE(s.slice_type + 5);
        w.UE(0);
        w.Bits(s.frame_num, sps_.log2_max_frame_num_minus4 + 4);
        if (!sps_.frame_mbs_only_flag) {
            w.Bit(s.field);
            if (s.field) w.Bit(s.bottom);
        }
        if (s.idr) w.UE(s.idr_pic_id);
        if (sps_.pic_order_cnt_type == 0) {
            w.Bits(s.poc_lsb, sps_.log2_max_pic_order_cnt_lsb_minus4 + 4);
            if (pps_.pic_order_present_flag && !s.field) w.SE(s.delta_bottom);
        } else if (sps_.pic_order_cnt_type == 1 && !sps_.delta_pic_order_always_zero_flag) {
            w.SE(s.delta_poc[0]);
            if (pps_.pic_order_present_flag && !s.field) w.SE(s.delta_poc[1]);
        }
        if (s.slice_type == 1) w.Bit(1);  // direct_spatial_mv_pred_flag
        if (s.slice_type != 2) {
            w.Bit(s.num_ref_idx_override >= 0);
            if (s.num_ref_idx_override >= 0) {
                w.UE(s.num_ref_idx_override);
                if (s.slice_type == 1) w.UE(s.num_ref_idx_override);
            }
            w.Bit(!s.modification_l0.empty());
            for (const ListModification& m : s.modification_l0) {
                w.UE(m.idc);
                if (m.idc != 3) w.UE(m.value);
            }
            if (s.slice_type == 1) w.Bit(0);
        }
        // Reference marking exists only for a non-zero nal_ref_idc. For operation 5 alone, the
        // bits are flag 1, ue 5, then ue 0 as the end.
        if (s.nal_ref_idc) {
            if (s.idr) {
                w.Bit(s.no_output_of_prior_pics_flag);
                w.Bit(s.long_term_reference_flag);
            } else {
                w.Bit(!s.mmco.empty());
                for (const MmcoOp& m : s.mmco) {
                    w.UE(m.op);
                    if (m.op == 1 || m.op == 3) w.UE(m.a);
                    if (m.op == 2) w.UE(m.a);
                    if (m.op == 3 || m.op == 6) w.UE(m.b);
                    if (m.op == 4) w.UE(m.a);
                }
                if (!s.mmco.empty()) w.UE(0);
            }
        }
        w.SE(0);  // slice_qp_delta
        // The value 1 also means that no filter offsets follow, so the header ends here.
        w.UE(1);  // deblocking off
        w.Trailing();
        // A reference IDR slice with nal_ref_idc 1 gets 0x25, a non-reference one outside an IDR
        // picture 0x01.
        Unit(static_cast<uint8_t>((s.nal_ref_idc << 5) | (s.idr ? 5 : 1)), w);
    }

    // Every unit so far as one stream, each behind a four-byte start code.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Units grouped as access units: a new one starts at every parameter-set pair and every first slice.
    const std::vector<std::vector<uint8_t>>& AccessUnits() const { return units_; }

  private:
    void Unit(uint8_t header, const BitWriter& w) {
        std::vector<uint8_t> unit;
        h264_test::AppendNalUnit(unit, header >> 5, header & 0x1f, w.Bytes());
        bytes_.insert(bytes_.end(), unit.begin(), unit.end());
        // The first slice after parameter sets joins their unit; a later slice with first_mb 0
        // opens a new one. Sets, IDR slice, P slice thus give two units, and the two fields of a
        // pair land in separate units.
        const bool startsUnit =
            header == 0x67 || ((header & 0x1f) <= 5 && pendingSets_ == false && FirstMb(w) == 0);
        if (startsUnit || units_.empty()) units_.emplace_back();
        units_.back().insert(units_.back().end(), unit.begin(), unit.end());
        pendingSets_ = header == 0x67 || header == 0x68;
    }
    // Tells only zero from non-zero: ue(0) is the single bit 1, while larger values start with a 0
    // bit. An empty payload counts as zero.
    static int FirstMb(const BitWriter& w) { return w.Bytes().empty() || (w.Bytes()[0] & 0x80) ? 0 : 1; }

    SyntheticSps sps_;
    SyntheticPps pps_;
    std::vector<uint8_t> bytes_;
    std::vector<std::vector<uint8_t>> units_;
    // True while the last unit written was a parameter set, which keeps the next slice from
    // opening another access unit.
    bool pendingSets_ = false;
};
