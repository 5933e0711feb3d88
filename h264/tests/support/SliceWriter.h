// Writes slices for the test streams: the slice header (7.3.3 of ISO/IEC 14496-10) from the record that the
// parser fills, and slice data (7.3.4, CAVLC) made of I_PCM macroblocks and runs of skipped macroblocks,
// whose decoded samples are known exactly: I_PCM carries its samples, and a P_Skip macroblock whose
// neighbours all have zero motion copies the co-located samples of RefPicList0[0]. Inter 16x16 and
// B_Direct_16x16 macroblocks without residual give streams with motion, whose samples an outside decoder
// tells.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/tests/support/ParamSetWriter.h"

namespace h264_test {

inline void WriteRefPicListModification(BitWriter& w, const SliceHeader& h, int list) {
    w.Bit(h.ref_pic_list_modification_flag[list]);
    if (!h.ref_pic_list_modification_flag[list]) return;
    for (const RefPicListCommand& c : h.ref_pic_list_modification[list]) {  // the end command (3) included
        w.UE(static_cast<uint64_t>(c.modification_of_pic_nums_idc));
        if (c.modification_of_pic_nums_idc < 2) w.UE(static_cast<uint64_t>(c.abs_diff_pic_num_minus1));
        if (c.modification_of_pic_nums_idc == 2) w.UE(static_cast<uint64_t>(c.long_term_pic_num));
    }
}

inline void WriteDecRefPicMarking(BitWriter& w, const SliceHeader& h) {
    if (h.idr) {
        w.Bit(h.no_output_of_prior_pics_flag);
        w.Bit(h.long_term_reference_flag);
        return;
    }
    w.Bit(h.adaptive_ref_pic_marking_mode_flag);
    if (!h.adaptive_ref_pic_marking_mode_flag) return;
    for (const MmcoCommand& c : h.mmco) {  // the end command (0) included
        const int op = c.memory_management_control_operation;
        w.UE(static_cast<uint64_t>(op));
        if (op == 1 || op == 3) w.UE(static_cast<uint64_t>(c.difference_of_pic_nums_minus1));
        if (op == 2) w.UE(static_cast<uint64_t>(c.long_term_pic_num));
        if (op == 3 || op == 6) w.UE(static_cast<uint64_t>(c.long_term_frame_idx));
        if (op == 4) w.UE(static_cast<uint64_t>(c.max_long_term_frame_idx_plus1));
    }
}

// The header as the record holds it; raw_slice_type is the value written, nal_unit_type and nal_ref_idc
// say whether it is an IDR and a reference picture.
inline void WriteSliceHeader(BitWriter& w, const SliceHeader& h, const SeqParamSet& s, const PicParamSet& p) {
    if (h.has_pred_weight_table) throw std::invalid_argument("the test writer writes no weight tables");
    w.UE(static_cast<uint64_t>(h.first_mb_in_slice));
    w.UE(static_cast<uint64_t>(h.raw_slice_type));
    w.UE(static_cast<uint64_t>(h.pic_parameter_set_id));
    w.Bits(static_cast<uint64_t>(h.frame_num), s.log2_max_frame_num_minus4 + 4);
    if (!s.frame_mbs_only_flag) {
        w.Bit(h.field_pic_flag);
        if (h.field_pic_flag) w.Bit(h.bottom_field_flag);
    }
    if (h.idr) w.UE(static_cast<uint64_t>(h.idr_pic_id));
    const bool bottomDelta = p.pic_order_present_flag && !h.field_pic_flag;
    if (s.pic_order_cnt_type == 0) {
        w.Bits(static_cast<uint64_t>(h.pic_order_cnt_lsb), s.log2_max_pic_order_cnt_lsb_minus4 + 4);
        if (bottomDelta) w.SE(h.delta_pic_order_cnt_bottom);
    }
    if (s.pic_order_cnt_type == 1 && !s.delta_pic_order_always_zero_flag) {
        w.SE(h.delta_pic_order_cnt[0]);
        if (bottomDelta) w.SE(h.delta_pic_order_cnt[1]);
    }
    if (p.redundant_pic_cnt_present_flag) w.UE(static_cast<uint64_t>(h.redundant_pic_cnt));
    if (h.slice_type == kSliceB) w.Bit(h.direct_spatial_mv_pred_flag);
    if (h.slice_type != kSliceI) {
        w.Bit(h.num_ref_idx_active_override_flag);
        if (h.num_ref_idx_active_override_flag) {
            w.UE(static_cast<uint64_t>(h.num_ref_idx_active[0] - 1));
            if (h.slice_type == kSliceB) w.UE(static_cast<uint64_t>(h.num_ref_idx_active[1] - 1));
        }
        WriteRefPicListModification(w, h, 0);
        if (h.slice_type == kSliceB) WriteRefPicListModification(w, h, 1);
    }
    if (h.nal_ref_idc != 0) WriteDecRefPicMarking(w, h);
    if (p.entropy_coding_mode_flag && h.slice_type != kSliceI) w.UE(static_cast<uint64_t>(h.cabac_init_idc));
    w.SE(h.slice_qp_delta);
    if (p.deblocking_filter_control_present_flag) {
        w.UE(static_cast<uint64_t>(h.disable_deblocking_filter_idc));
        if (h.disable_deblocking_filter_idc != 1) {
            w.SE(h.slice_alpha_c0_offset_div2);
            w.SE(h.slice_beta_offset_div2);
        }
    }
    if (p.num_slice_groups_minus1 > 0 && p.slice_group_map_type >= 3 && p.slice_group_map_type <= 5) {
        const int64_t units =
            (int64_t{s.pic_width_in_mbs_minus1} + 1) * (int64_t{s.pic_height_in_map_units_minus1} + 1);
        const int64_t rate = int64_t{p.slice_group_change_rate_minus1} + 1;
        w.Bits(static_cast<uint64_t>(h.slice_group_change_cycle), CeilLog2((units + rate - 1) / rate + 1));
    }
}

// The samples of one I_PCM macroblock, row by row.
struct PcmSamples {
    std::array<uint8_t, 256> luma = {};
    std::array<uint8_t, 64> cb = {}, cr = {};
};

// An inter macroblock of one 16x16 partition, B_Direct_16x16, or B_8x8 of direct quadrants, with
// coded_block_pattern 0.
struct InterMb {
    int mbType = 0;                  // P: 0 (P_L0_16x16); B: 0 direct, 1 list 0, 2 list 1, 3 both, 22 B_8x8
    std::array<int, 2> refIdx = {};  // per list
    std::array<std::array<int, 2>, 2> mvd = {};  // per list: x, y in quarter samples
    // B_8x8: sub_mb_type of each quadrant, 0 (direct) or a value beyond the table (read as direct too).
    std::array<int, 4> subMbTypes = {};
};
inline constexpr int kMbTypeB8x8 = 22;

// One macroblock of a slice, in the slice's order: skipped (P and B slices), I_PCM with these samples, or
// inter.
struct MbToWrite {
    const PcmSamples* pcm = nullptr;  // null: skipped unless inter
    const InterMb* inter = nullptr;
};

// te(v) of a reference index whose list has `active` entries (nothing when it has one).
inline void WriteRefIdx(BitWriter& w, int refIdx, int active) {
    if (active == 2) w.Bit(refIdx == 0 ? 1 : 0);
    if (active > 2) w.UE(static_cast<uint64_t>(refIdx));
}

inline void WriteInterMb(BitWriter& w, int32_t slice_type, const InterMb& mb, std::array<int, 2> active) {
    w.UE(static_cast<uint64_t>(mb.mbType));
    if (slice_type == kSliceB && mb.mbType == kMbTypeB8x8) {
        for (const int subMbType : mb.subMbTypes)
            w.UE(static_cast<uint64_t>(subMbType));
        w.UE(0);  // direct quadrants carry no ref_idx or mvd; coded_block_pattern 0
        return;
    }
    const int predFlags = slice_type == kSliceP ? 1 : mb.mbType;  // bit 0 list 0, bit 1 list 1
    for (size_t l = 0; l < 2; ++l)
        if ((predFlags >> l) & 1) WriteRefIdx(w, mb.refIdx[l], active[l]);
    for (size_t l = 0; l < 2; ++l)
        if ((predFlags >> l) & 1) {
            w.SE(mb.mvd[l][0]);
            w.SE(mb.mvd[l][1]);
        }
    w.UE(0);  // coded_block_pattern 0 (inter column of Table 9-4)
}

// slice_data() of a CAVLC slice (7.3.4) followed by rbsp_slice_trailing_bits; `active` holds
// num_ref_idx_l0_active and num_ref_idx_l1_active of the slice.
inline void WriteSliceData(BitWriter& w, int32_t slice_type, const std::vector<MbToWrite>& mbs,
                           std::array<int, 2> active = {1, 1}) {
    // mb_type of I_PCM: 25 in I slices, after the 5 P types and the 23 B types in the other slices.
    const uint64_t pcmType = slice_type == kSliceI ? 25 : slice_type == kSliceP ? 30 : 48;
    uint64_t skipRun = 0;
    for (const MbToWrite& mb : mbs) {
        if (mb.inter) {
            w.UE(skipRun);
            skipRun = 0;
            WriteInterMb(w, slice_type, *mb.inter, active);
            continue;
        }
        if (!mb.pcm) {
            if (slice_type == kSliceI) throw std::invalid_argument("no skipped macroblock in an I slice");
            ++skipRun;
            continue;
        }
        if (slice_type != kSliceI) w.UE(skipRun);  // mb_skip_run
        skipRun = 0;
        w.UE(pcmType);
        while (w.BitCount() % 8)
            w.Bit(0);  // pcm_alignment_zero_bit
        for (const uint8_t sample : mb.pcm->luma)
            w.Bits(sample, 8);
        for (const uint8_t sample : mb.pcm->cb)
            w.Bits(sample, 8);
        for (const uint8_t sample : mb.pcm->cr)
            w.Bits(sample, 8);
    }
    if (skipRun > 0) w.UE(skipRun);
    w.Trailing();
}

}  // namespace h264_test
