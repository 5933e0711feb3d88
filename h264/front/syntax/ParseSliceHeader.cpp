/*
 * Reads a slice header in two stages, because the first few fields name the picture parameter set
 * that decides the widths and presence of all the rest. ReadSliceHeaderUnit runs both stages and
 * looks up the sets between them; the start stage clears the header, and the rest stage relies on
 * that for fields the stream omits. Later fields lean on earlier ones: the field flag sets
 * picture-number and reference limits, and the reference counts size the weight table. On -1 the
 * header may be partly filled and must not be used.
 */
#include <cstdio>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSetLimits.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/front/syntax/SyntaxReads.h"

namespace {

// u(n) for n up to 32 bits; GetBits takes 16 at most.
uint32_t ReadBitsLong(BitReader& reader, int n) {
    // For 20 bits, the upper 4 are read first and then the lower 16, matching the stream's most
    // significant bit first order.
    if (n <= 16) return GetBits(n, reader);
    const uint32_t high = GetBits(n - 16, reader);
    return (high << 16) | GetBits(16, reader);
}

// MaxPicNum - 1 bounds every picture-number difference a command names (7.4.3.1, 7.4.3.3).
uint32_t MaxPicNumMinus1(const SeqParamSet& sps, const SliceHeader& h) {
    // With log2_max_frame_num_minus4 at 0 there are 16 frame numbers, giving 15 for a frame and 31
    // for a field, whose picture numbers run twice as far. Needs field_pic_flag to be read
    // already.
    const uint32_t maxFrameNum = 1u << (sps.log2_max_frame_num_minus4 + 4);
    return (h.field_pic_flag ? 2 * maxFrameNum : maxFrameNum) - 1;
}

bool ParseRefPicListModification(BitReader& reader, const SeqParamSet& sps, SliceHeader& h) {
    const int lists = h.slice_type == kSliceB ? 2 : h.slice_type == kSliceP ? 1 : 0;
    const uint32_t maxPicNum = MaxPicNumMinus1(sps, h);
    for (int list = 0; list < lists; ++list) {
        h.ref_pic_list_modification_flag[list] = Flag(reader);
        if (!h.ref_pic_list_modification_flag[list]) continue;
        auto& commands = h.ref_pic_list_modification[list];
        do {
            // A list that does not end within one command per index and the end command is damaged.
            if (static_cast<int>(commands.size()) == kMaxRefPicListCommands) return false;
            // The command is stored before it is checked, so that the loop condition can see its
            // code. Codes 0 and 1 carry a picture-number difference, 2 carries a long-term number,
            // and 3 ends the list and is stored too.
            RefPicListCommand& c = commands.emplace_back();
            if (!ReadUEUpTo(reader, 3, c.modification_of_pic_nums_idc)) return false;
            if (c.modification_of_pic_nums_idc < 2 &&
                !ReadUEUpTo(reader, maxPicNum, c.abs_diff_pic_num_minus1))
                return false;
            if (c.modification_of_pic_nums_idc == 2 && !ReadUEUpTo(reader, maxPicNum, c.long_term_pic_num))
                return false;
            if (ReaderOverrun(reader)) return false;
        } while (commands.back().modification_of_pic_nums_idc != 3);
    }
    return true;
}

// Weights and offsets lie in -128..127 and the denominators in 0..7 (7.4.3.2).
bool ParseWeightPair(BitReader& reader, int32_t& weight, int32_t& offset) {
    return ReadSEIn(reader, -128, 127, weight) && ReadSEIn(reader, -128, 127, offset);
}

// Called for P and B slices only, after num_ref_idx_active is final, since that count decides how
// many entries are read.
bool ParsePredWeightTable(BitReader& reader, SliceHeader& h) {
    if (!ReadUEUpTo(reader, 7, h.luma_log2_weight_denom)) return false;
    if (!ReadUEUpTo(reader, 7, h.chroma_log2_weight_denom)) return false;
    const int lists = h.slice_type == kSliceB ? 2 : 1;
    for (int list = 0; list < lists; ++list) {
        for (int i = 0; i < h.num_ref_idx_active[list]; ++i) {
            int32_t(&w)[3] = h.weight[list][i];
            int32_t(&o)[3] = h.offset[list][i];
            // The defaults leave prediction unchanged: with a denominator exponent of 5 the weight
            // is 32, and 32 / 32 is 1. They must be set before the flags are read, because a
            // cleared flag leaves them as the entry's values. Index 0 is luma, 1 and 2 are the
            // chroma planes.
            w[0] = 1 << h.luma_log2_weight_denom;
            w[1] = w[2] = 1 << h.chroma_log2_weight_denom;
            o[0] = o[1] = o[2] = 0;
            h.luma_weight_flag[list][i] = Flag(reader);
            if (h.luma_weight_flag[list][i] && !ParseWeightPair(reader, w[0], o[0])) return false;
            h.chroma_weight_flag[list][i] = Flag(reader);
            if (h.chroma_weight_flag[list][i] &&
                (!ParseWeightPair(reader, w[1], o[1]) || !ParseWeightPair(reader, w[2], o[2])))
                return false;
        }
        if (ReaderOverrun(reader)) return false;
    }
    return true;
}

// Reads marking commands until operation 0, which is kept as the last element. A list that reaches
// kMaxMmcoCommands without it is refused.
bool ParseMmco(BitReader& reader, const SeqParamSet& sps, SliceHeader& h) {
    const uint32_t maxPicNum = MaxPicNumMinus1(sps, h);
    h.mmco.clear();
    do {
        if (static_cast<int>(h.mmco.size()) == kMaxMmcoCommands) return false;
        MmcoCommand& c = h.mmco.emplace_back();
        if (!ReadUEUpTo(reader, 6, c.memory_management_control_operation)) return false;
        const int op = c.memory_management_control_operation;
        // Operation 3 carries two operands, the picture difference and then the long-term index,
        // so the order of these tests is the order in the stream. Operations 0 and 5 carry none.
        if ((op == 1 || op == 3) && !ReadUEUpTo(reader, maxPicNum, c.difference_of_pic_nums_minus1))
            return false;
        if (op == 2 && !ReadUEUpTo(reader, maxPicNum, c.long_term_pic_num)) return false;
        if ((op == 3 || op == 6) && !ReadUEUpTo(reader, kMaxRefFrames - 1, c.long_term_frame_idx))
            return false;
        // The value is one more than the largest index, so 0 means that no long-term index is
        // allowed, and 16 is valid here although an index stops at 15.
        if (op == 4 && !ReadUEUpTo(reader, kMaxRefFrames, c.max_long_term_frame_idx_plus1)) return false;
        if (ReaderOverrun(reader)) return false;
    } while (h.mmco.back().memory_management_control_operation != 0);
    return true;
}

// An IDR slice has two flags in place of the command list. Otherwise, with the adaptive flag at 0,
// mmco stays empty.
bool ParseDecRefPicMarking(BitReader& reader, const SeqParamSet& sps, SliceHeader& h) {
    if (h.idr) {
        h.no_output_of_prior_pics_flag = Flag(reader);
        h.long_term_reference_flag = Flag(reader);
        return true;
    }
    h.adaptive_ref_pic_marking_mode_flag = Flag(reader);
    return !h.adaptive_ref_pic_marking_mode_flag || ParseMmco(reader, sps, h);
}

bool ParsePictureOrderFields(BitReader& reader, const SeqParamSet& sps, const PicParamSet& pps,
                             SliceHeader& h) {
    // The separate bottom-field delta exists only for frames; a field picture carries just its own
    // count.
    const bool bottomDeltaPresent = pps.pic_order_present_flag && !h.field_pic_flag;
    if (sps.pic_order_cnt_type == 0) {
        h.pic_order_cnt_lsb =
            static_cast<int32_t>(GetBits(sps.log2_max_pic_order_cnt_lsb_minus4 + 4, reader));
        if (bottomDeltaPresent) h.delta_pic_order_cnt_bottom = ReadSE(reader);
    } else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        h.delta_pic_order_cnt[0] = ReadSE(reader);
        if (bottomDeltaPresent) h.delta_pic_order_cnt[1] = ReadSE(reader);
    }
    // The sequence parser keeps sets whose type is above 2, so such a set is turned away here,
    // when a slice refers to it.
    return sps.pic_order_cnt_type <= 2;
}

bool ParseReferenceCounts(BitReader& reader, const PicParamSet& pps, SliceHeader& h) {
    h.num_ref_idx_active[0] = pps.num_ref_idx_l0_active_minus1 + 1;
    h.num_ref_idx_active[1] = h.slice_type == kSliceB ? pps.num_ref_idx_l1_active_minus1 + 1 : 0;
    if (h.slice_type == kSliceI) return true;
    h.num_ref_idx_active_override_flag = Flag(reader);
    if (!h.num_ref_idx_active_override_flag) return true;
    // A frame indexes at most 16 references, a field 32 (7.4.3); the tables hold 32.
    const uint32_t maxMinus1 = h.field_pic_flag ? kMaxRefIdxActive - 1 : kMaxRefIdxActive / 2 - 1;
    // Read through a local because the stream codes the count less one, while the header stores
    // the count itself.
    int32_t minus1 = 0;
    if (!ReadUEUpTo(reader, maxMinus1, minus1)) return false;
    h.num_ref_idx_active[0] = minus1 + 1;
    if (h.slice_type != kSliceB) return true;
    if (!ReadUEUpTo(reader, maxMinus1, minus1)) return false;
    h.num_ref_idx_active[1] = minus1 + 1;
    return true;
}

bool ParseDeblockingFields(BitReader& reader, const PicParamSet& pps, SliceHeader& h) {
    if (!pps.deblocking_filter_control_present_flag) return true;
    if (!ReadUEUpTo(reader, 2, h.disable_deblocking_filter_idc)) return false;
    // A value of 1 turns the filter off, and the offsets are then absent from the stream.
    if (h.disable_deblocking_filter_idc == 1) return true;
    if (!ReadSEIn(reader, -6, 6, h.slice_alpha_c0_offset_div2)) return false;
    if (!ReadSEIn(reader, -6, 6, h.slice_beta_offset_div2)) return false;
    // The stream codes half the offset, so -6..6 becomes -12..12.
    h.FilterOffsetA = 2 * h.slice_alpha_c0_offset_div2;
    h.FilterOffsetB = 2 * h.slice_beta_offset_div2;
    return true;
}

bool ParseSliceGroupChangeCycle(BitReader& reader, const SeqParamSet& sps, const PicParamSet& pps,
                                SliceHeader& h) {
    // Only the evolving map types 3 to 5 carry a cycle.
    if (pps.num_slice_groups_minus1 == 0 || pps.slice_group_map_type < 3 || pps.slice_group_map_type > 5)
        return true;
    const int64_t mapUnits =
        (int64_t{sps.pic_width_in_mbs_minus1} + 1) * (int64_t{sps.pic_height_in_map_units_minus1} + 1);
    const int64_t rate = int64_t{pps.slice_group_change_rate_minus1} + 1;
    // For 99 map units and a rate of 10 this gives 10 cycles, and since 16 is the first power of
    // two not below 11, the field takes 4 bits. Values 11 to 15 would fit those bits but are
    // refused below.
    const int64_t cycles = (mapUnits + rate - 1) / rate;  // Ceil(PicSizeInMapUnits / SliceGroupChangeRate)
    int bits = 0;                                         // Ceil(Log2(cycles + 1)) (7.4.3)
    while ((int64_t{1} << bits) < cycles + 1)
        ++bits;
    // The largest picture at rate 1 needs 18 bits, more than one GetBits call delivers.
    const uint32_t value = ReadBitsLong(reader, bits);
    if (value > cycles) return false;
    h.slice_group_change_cycle = static_cast<int32_t>(value);
    return true;
}

}  // namespace

// Reads only what can be understood without a parameter set. The macroblock address is therefore
// held to the largest level's limit here and to the real picture size in ParseSliceHeaderRest.
int ParseSliceHeaderStart(BitReader& reader, int32_t nal_unit_type, int32_t nal_ref_idc,
                          SliceHeader& header) {
    header = SliceHeader{};
    header.nal_unit_type = nal_unit_type;
    header.nal_ref_idc = nal_ref_idc;
    header.idr = nal_unit_type == 5 ? 1 : 0;
    if (!ReadUEUpTo(reader, static_cast<uint32_t>(kMaxFrameSizeInMbs - 1), header.first_mb_in_slice))
        return -1;
    if (!ReadUEUpTo(reader, 9, header.raw_slice_type)) return -1;
    header.slice_type = header.raw_slice_type % 5;
    if (header.slice_type > kSliceI) {
        std::fputs("Do not support extended profile!\n", stderr);
        return -1;
    }
    // An IDR picture holds I slices only (7.4.3).
    if (header.idr && header.slice_type != kSliceI) return -1;
    if (!ReadUEUpTo(reader, kMaxPicParamSets - 1, header.pic_parameter_set_id)) return -1;
    return ReaderOverrun(reader) ? -1 : 0;
}

// Needs the header as ParseSliceHeaderStart left it and the sets that header refers to, both
// valid. The calls follow the order of the syntax, and moving one would shift every field behind
// it.
int ParseSliceHeaderRest(BitReader& reader, const SeqParamSet& sps, const PicParamSet& pps, SliceHeader& h) {
    h.frame_num = static_cast<int32_t>(GetBits(sps.log2_max_frame_num_minus4 + 4, reader));
    if (h.idr && h.frame_num != 0) return -1;
    if (!sps.frame_mbs_only_flag) {
        h.field_pic_flag = Flag(reader);
        if (h.field_pic_flag) h.bottom_field_flag = Flag(reader);
    }
    // 0 is a frame, 1 a top field and 2 a bottom field.
    h.structure = h.field_pic_flag ? 1 + h.bottom_field_flag : 0;
    h.MbaffFrameFlag = sps.mb_adaptive_frame_field_flag && !h.field_pic_flag ? 1 : 0;
    // first_mb_in_slice * (1 + MbaffFrameFlag) addresses a macroblock of the picture (7.4.3).
    const int64_t picSizeInMbs = (int64_t{sps.pic_width_in_mbs_minus1} + 1) *
                                 (int64_t{sps.pic_height_in_map_units_minus1} + 1) *
                                 (2 - sps.frame_mbs_only_flag) / (1 + h.field_pic_flag);
    // An MBAFF slice counts in macroblock pairs. At 120 macroblocks by 34 map units with two
    // fields, the frame has 8160 macroblocks: pair address 4079 gives 8158 and passes, while 4080
    // gives 8160 and is refused.
    if (int64_t{h.first_mb_in_slice} * (1 + h.MbaffFrameFlag) >= picSizeInMbs) return -1;
    if (h.idr && !ReadUEUpTo(reader, 65535, h.idr_pic_id)) return -1;
    if (!ParsePictureOrderFields(reader, sps, pps, h)) return -1;
    if (pps.redundant_pic_cnt_present_flag && !ReadUEUpTo(reader, 127, h.redundant_pic_cnt)) return -1;
    if (h.slice_type == kSliceB) h.direct_spatial_mv_pred_flag = Flag(reader);
    if (!ParseReferenceCounts(reader, pps, h)) return -1;
    if (!ParseRefPicListModification(reader, sps, h)) return -1;

    const bool explicitP = pps.weighted_pred_flag && h.slice_type == kSliceP;
    // Implicit weighting (weighted_bipred_idc 2) sets weighted_prediction but not the table flag,
    // because its weights are not sent in the stream.
    h.weighted_prediction = explicitP || (pps.weighted_bipred_idc > 0 && h.slice_type == kSliceB) ? 1 : 0;
    h.has_pred_weight_table = explicitP || (pps.weighted_bipred_idc == 1 && h.slice_type == kSliceB) ? 1 : 0;
    if (h.has_pred_weight_table && !ParsePredWeightTable(reader, h)) return -1;
    // Marking syntax is present only in slices of reference pictures, which have a nonzero
    // nal_ref_idc.
    if (h.nal_ref_idc != 0 && !ParseDecRefPicMarking(reader, sps, h)) return -1;

    if (pps.entropy_coding_mode_flag && h.slice_type != kSliceI && !ReadUEUpTo(reader, 2, h.cabac_init_idc))
        return -1;
    // SliceQPY lies in -QpBdOffsetY..51 (7.4.3); the dequantisation tables hold no other.
    h.slice_qp_delta = ReadSE(reader);
    // Summed in 64 bits because slice_qp_delta has not been limited yet. With pic_init_qp_minus26
    // at 2 and a delta of -5 the result is 23; for 8-bit luma the lower limit is 0.
    const int64_t sliceQp = 26 + int64_t{pps.pic_init_qp_minus26} + h.slice_qp_delta;
    if (sliceQp < -6 * sps.bit_depth_luma_minus8 || sliceQp > 51) return -1;
    h.SliceQP = static_cast<int32_t>(sliceQp);
    if (!ParseDeblockingFields(reader, pps, h)) return -1;
    if (!ParseSliceGroupChangeCycle(reader, sps, pps, h)) return -1;
    return ReaderOverrun(reader) ? -1 : 0;
}

// The stores are indexed directly by id, so they must hold kMaxPicParamSets and kMaxSeqParamSets
// records. The ids were limited to those ranges when parsed.
int ReadSliceHeaderUnit(const uint8_t* payload, int32_t payloadSize, const SeqParamSet* spsStore,
                        const PicParamSet* ppsStore, SliceHeader& header) {
    header = SliceHeader{};
    // The size test must precede the read of the header byte.
    if (payloadSize < 1) return -1;
    // The header byte holds the type in its low five bits and nal_ref_idc in the two above: 0x65
    // gives type 5 and reference value 3. Only types 1 and 5 are accepted here.
    const int32_t nal_unit_type = payload[0] & 0x1F;
    if (nal_unit_type != 1 && nal_unit_type != 5) return -1;
    BitReader reader;
    if (!InitBitReaderOnNalPayload(reader, payload, payloadSize)) return -1;
    if (ParseSliceHeaderStart(reader, nal_unit_type, (payload[0] >> 5) & 3, header) != 0) return -1;
    const PicParamSet& pps = ppsStore[header.pic_parameter_set_id];
    // An id within range may name a record that was never filled or was refused, so valid is
    // checked on each set before its fields are used.
    if (!pps.valid) return -1;
    const SeqParamSet& sps = spsStore[pps.seq_parameter_set_id];
    if (!sps.valid) return -1;
    return ParseSliceHeaderRest(reader, sps, pps, header);
}
