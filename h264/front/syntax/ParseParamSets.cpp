/*
 * Turns the bits of sequence and picture parameter sets into the records the slice parser later
 * indexes and sizes by. Both entry points expect a cleared record, since fields absent from the
 * stream are mostly left untouched, and both read strictly in syntax order because earlier values
 * decide which fields follow. Values that later bound an array, shift or picture size are checked
 * as they are read, whereas running past the payload is looked for once near the end. The valid
 * field is set last, so a refused set leaves it at 0.
 */
#include <algorithm>
#include <new>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSetLimits.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/ScanTables.h"
#include "h264/front/syntax/SyntaxReads.h"

namespace {

// Sample aspect ratios of aspect_ratio_idc 0 to 13 (Table E-1; 0 is unspecified).
constexpr int32_t kAspectRatios[14][2] = {{0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11},
                                          {40, 33}, {24, 11}, {20, 11}, {32, 11}, {80, 33},
                                          {18, 11}, {15, 11}, {64, 33}, {160, 99}};
// Escape code: the ratio follows as two explicit 16-bit numbers instead of coming from the table.
constexpr uint32_t kExtendedSar = 255;

// Lists 0 to 5 are 4x4 and the rest 8x8, so count must not exceed 8. A list whose present flag is
// 0 keeps its old entries and its old useDefault value; a reader must look at present before using
// either.
void ParseScalingLists(BitReader& reader, int count, int32_t* present, uint8_t (&lists4x4)[6][16],
                       uint8_t (&lists8x8)[2][64], int32_t* useDefault) {
    for (int i = 0; i < count; ++i) {
        present[i] = Flag(reader);
        if (!present[i]) continue;
        if (i < 6)
            ParseScalingList(lists4x4[i], 16, useDefault[i], reader);
        else
            ParseScalingList(lists8x8[i - 6], 64, useDefault[i], reader);
    }
}

// Codes 14 to 254 have no table row and leave the ratio at the 0:0 set by the caller, which means
// unspecified.
bool ParseVuiAspectRatio(BitReader& reader, SeqParamSet& sps) {
    if (!Flag(reader)) return true;  // aspect_ratio_info_present_flag
    sps.aspect_ratio_idc = static_cast<int32_t>(GetBits(8, reader));
    if (static_cast<uint32_t>(sps.aspect_ratio_idc) == kExtendedSar) {
        sps.sar_width = static_cast<int32_t>(GetBits(16, reader));
        sps.sar_height = static_cast<int32_t>(GetBits(16, reader));
    } else if (sps.aspect_ratio_idc < 14) {
        sps.sar_width = kAspectRatios[sps.aspect_ratio_idc][0];
        sps.sar_height = kAspectRatios[sps.aspect_ratio_idc][1];
    }
    return true;
}

// The order count type selects the fields: type 0 has only the width of its lsb, type 1 has
// offsets and a cycle, and other types have nothing more here.
bool ParsePocFields(BitReader& reader, SeqParamSet& sps) {
    if (!ReadUEUpTo(reader, 0xFFFF, sps.pic_order_cnt_type)) return false;
    if (sps.pic_order_cnt_type == 0)
        return ReadUEUpTo(reader, kMaxLog2Minus4, sps.log2_max_pic_order_cnt_lsb_minus4);
    if (sps.pic_order_cnt_type != 1) return true;  // kept, but never activated when above 2
    sps.delta_pic_order_always_zero_flag = Flag(reader);
    sps.offset_for_non_ref_pic = ReadSE(reader);
    sps.offset_for_top_to_bottom_field = ReadSE(reader);
    const uint32_t cycle = ReadUE(reader);
    // The cycle length bounds the writes into offset_for_ref_frame, which has exactly kMaxPocCycle
    // entries, so it must be checked before the loop.
    if (cycle > kMaxPocCycle) return false;
    sps.num_ref_frames_in_pic_order_cnt_cycle = static_cast<int32_t>(cycle);
    for (uint32_t i = 0; i < cycle; ++i)
        sps.offset_for_ref_frame[i] = ReadSE(reader);
    return true;
}

// The picture must be inside the largest level's limits and the cropping must leave a picture.
bool GeometryIsSound(const SeqParamSet& sps) {
    const int64_t width = int64_t{sps.pic_width_in_mbs_minus1} + 1;
    // Without frame_mbs_only_flag a map unit covers two macroblock rows: 34 units give 68 rows, or
    // 1088 lines. The area is checked as well as the sides, because 1055 by 1055 would pass the
    // side limits and still far exceed 139264.
    const int64_t height = (int64_t{sps.pic_height_in_map_units_minus1} + 1) * (2 - sps.frame_mbs_only_flag);
    if (width > kMaxPicSideInMbs || height > kMaxPicSideInMbs || width * height > kMaxFrameSizeInMbs)
        return false;
    if (!sps.frame_cropping_flag) return true;
    // Crop offsets count in steps of two samples, doubled vertically when fields are possible.
    // With 68 rows and frame_mbs_only_flag 1, a bottom offset of 4 removes 8 of 1088 lines and
    // leaves 1080. The comparison below is strict so that at least some samples remain each way.
    const int64_t cropUnitY = 2 * (2 - sps.frame_mbs_only_flag);
    const int64_t cropX = 2 * (int64_t{sps.frame_crop_left_offset} + sps.frame_crop_right_offset);
    const int64_t cropY = cropUnitY * (int64_t{sps.frame_crop_top_offset} + sps.frame_crop_bottom_offset);
    return cropX < 16 * width && cropY < 16 * height;
}

}  // namespace

// Each entry is coded as a difference from the one before in zig-zag order, starting from 8. Once
// nextScale becomes 0 no more bits are read and the last value fills the remaining entries.
void ParseScalingList(uint8_t* list, int size, int32_t& useDefault, BitReader& reader) {
    const uint8_t* scan = size == 16 ? kZigZagScan4x4.data() : kZigZagScan8x8.data();
    int lastScale = 8;
    int nextScale = 8;
    for (int j = 0; j < size; ++j) {
        const int p = scan[j];
        if (nextScale != 0) {
            const int64_t delta = ReadSE(reader);
            // C++ remainders keep the sign, so 256 is added before the second remainder: 8 with a
            // delta of -10 gives -2 and then 254. The 64-bit delta keeps the sum from overflowing.
            nextScale = static_cast<int>(((lastScale + delta) % 256 + 256) % 256);
            // Only a zero at the very first position asks for the default list; a later zero just
            // repeats the last value. After that first zero this line is not reached again, so the
            // 1 survives while the list fills with 8.
            useDefault = (p == 0 && nextScale == 0) ? 1 : 0;
        }
        list[p] = static_cast<uint8_t>(nextScale == 0 ? lastScale : nextScale);
        lastScale = list[p];
    }
}

// Returns -1 at the first refused value, leaving the fields read so far in the record. The
// geometry is judged before the VUI, as soon as the cropping is known.
int ParseSeqParamSet(BitReader& reader, SeqParamSet& sps) {
    sps.profile_idc = static_cast<int32_t>(GetBits(8, reader));
    sps.constraint_set0_flag = Flag(reader);
    sps.constraint_set1_flag = Flag(reader);
    sps.constraint_set2_flag = Flag(reader);
    sps.constraint_set3_flag = Flag(reader);
    GetBits(4, reader);  // reserved_zero_4bits
    sps.level_idc = static_cast<int32_t>(GetBits(8, reader));
    if (!ReadUEUpTo(reader, kMaxSeqParamSets - 1, sps.seq_parameter_set_id)) return -1;

    sps.chroma_format_idc = 1;
    if (sps.profile_idc == 100) {
        // High profile carries 4:2:0 or 4:2:2 at most here; 4:4:4 would add separate_colour_plane_flag and
        // four more scaling lists, and is no High profile stream (A.2.4).
        if (!ReadUEUpTo(reader, 2, sps.chroma_format_idc)) return -1;
        if (!ReadUEUpTo(reader, kMaxBitDepthMinus8, sps.bit_depth_luma_minus8)) return -1;
        if (!ReadUEUpTo(reader, kMaxBitDepthMinus8, sps.bit_depth_chroma_minus8)) return -1;
        sps.qpprime_y_zero_transform_bypass_flag = Flag(reader);
        sps.seq_scaling_matrix_present_flag = Flag(reader);
        if (sps.seq_scaling_matrix_present_flag)
            ParseScalingLists(reader, 8, sps.seq_scaling_list_present_flag, sps.ScalingList4x4,
                              sps.ScalingList8x8, sps.UseDefaultScalingMatrixFlag);
    }

    if (!ReadUEUpTo(reader, kMaxLog2Minus4, sps.log2_max_frame_num_minus4)) return -1;
    if (!ParsePocFields(reader, sps)) return -1;

    if (!ReadUEUpTo(reader, kMaxRefFrames, sps.num_ref_frames)) return -1;
    sps.gaps_in_frame_num_value_allowed_flag = Flag(reader);
    if (!ReadUEUpTo(reader, kMaxPicSideInMbs - 1, sps.pic_width_in_mbs_minus1)) return -1;
    if (!ReadUEUpTo(reader, kMaxPicSideInMbs - 1, sps.pic_height_in_map_units_minus1)) return -1;
    sps.frame_mbs_only_flag = Flag(reader);
    if (!sps.frame_mbs_only_flag) sps.mb_adaptive_frame_field_flag = Flag(reader);
    sps.direct_8x8_inference_flag = Flag(reader);
    sps.frame_cropping_flag = Flag(reader);
    if (sps.frame_cropping_flag) {
        // This coarse limit keeps the offsets within 32 bits; GeometryIsSound then compares their
        // sums with the actual picture.
        const uint32_t maxOffset = 16 * kMaxPicSideInMbs;
        if (!ReadUEUpTo(reader, maxOffset, sps.frame_crop_left_offset) ||
            !ReadUEUpTo(reader, maxOffset, sps.frame_crop_right_offset) ||
            !ReadUEUpTo(reader, maxOffset, sps.frame_crop_top_offset) ||
            !ReadUEUpTo(reader, maxOffset, sps.frame_crop_bottom_offset))
            return -1;
    }
    if (!GeometryIsSound(sps)) return -1;

    sps.vui_parameters_present_flag = Flag(reader);
    sps.sar_width = sps.sar_height = 0;
    if (sps.vui_parameters_present_flag) ParseVuiAspectRatio(reader, sps);
    // Nothing of the VUI past the aspect ratio is read, so only the fields read must lie in the payload.
    if (ReaderOverrun(reader)) return -1;
    sps.valid = 1;
    return 0;
}

namespace {

// Must run after num_slice_groups_minus1 has been limited to 1..7, because that count indexes the
// eight-entry arrays here.
bool ParseSliceGroups(BitReader& reader, PicParamSet& pps) {
    const uint32_t maxUnit = kMaxFrameSizeInMbs - 1;
    if (!ReadUEUpTo(reader, 6, pps.slice_group_map_type)) return false;
    switch (pps.slice_group_map_type) {
        case 0:
            for (int i = 0; i <= pps.num_slice_groups_minus1; ++i)
                if (!ReadUEUpTo(reader, maxUnit, pps.run_length_minus1[i])) return false;
            return true;
        case 2:
            // There is one rectangle fewer than there are groups, as the last group takes whatever
            // the rectangles leave over; hence < here and <= for the run lengths above.
            for (int i = 0; i < pps.num_slice_groups_minus1; ++i)
                if (!ReadUEUpTo(reader, maxUnit, pps.top_left[i]) ||
                    !ReadUEUpTo(reader, maxUnit, pps.bottom_right[i]))
                    return false;
            return true;
        case 3:
        case 4:
        case 5:
            pps.slice_group_change_direction_flag = Flag(reader);
            return ReadUEUpTo(reader, maxUnit, pps.slice_group_change_rate_minus1);
        case 6: {
            if (!ReadUEUpTo(reader, kMaxSliceGroupMapUnits - 1, pps.pic_size_in_map_units_minus1))
                return false;
            const int groups = pps.num_slice_groups_minus1 + 1;
            // Bits needed to number the groups: 2 groups take 1 bit, 3 or 4 take 2, and 5 to 8
            // take 3.
            const int idBits = groups > 4 ? 3 : groups > 2 ? 2 : 1;
            const int units = pps.pic_size_in_map_units_minus1 + 1;
            // A map longer than the payload's bits cannot be there: refuse before allocating for it.
            if (int64_t{units} * idBits > int64_t{reader.size} * 8 - BitsConsumed(reader)) return false;
            // Running out of memory is reported as a refused set rather than thrown through the
            // parser.
            try {
                pps.slice_group_id.assign(static_cast<size_t>(units), 0);
            } catch (const std::bad_alloc&) {
                return false;
            }
            for (int i = 0; i < units; ++i) {
                pps.slice_group_id[i] = static_cast<int32_t>(GetBits(idBits, reader));
                // The bit width can express more ids than there are groups: with 3 groups, 2 bits
                // could still say 3.
                if (pps.slice_group_id[i] > pps.num_slice_groups_minus1) return false;
            }
            return true;
        }
        // Only type 1 arrives here; its map follows from the group count and the picture width, so
        // it has no fields.
        default:
            return true;
    }
}

// An offset outside -56..56 is replaced by 0 instead of causing the whole set to be refused.
int32_t ChromaOffsetOrZero(int32_t offset) {
    return offset < -56 || offset > 56 ? 0 : offset;
}

}  // namespace

int ParsePicParamSet(BitReader& reader, PicParamSet& pps) {
    if (!ReadUEUpTo(reader, kMaxPicParamSets - 1, pps.pic_parameter_set_id)) return -1;
    if (!ReadUEUpTo(reader, kMaxSeqParamSets - 1, pps.seq_parameter_set_id)) return -1;
    pps.entropy_coding_mode_flag = Flag(reader);
    pps.pic_order_present_flag = Flag(reader);
    // At most 7, the last index of the per-group arrays that ParseSliceGroups fills.
    if (!ReadUEUpTo(reader, 7, pps.num_slice_groups_minus1)) return -1;
    if (pps.num_slice_groups_minus1 > 0 && !ParseSliceGroups(reader, pps)) return -1;

    if (!ReadUEUpTo(reader, kMaxRefIdxActiveMinus1, pps.num_ref_idx_l0_active_minus1)) return -1;
    if (!ReadUEUpTo(reader, kMaxRefIdxActiveMinus1, pps.num_ref_idx_l1_active_minus1)) return -1;
    pps.weighted_pred_flag = Flag(reader);
    pps.weighted_bipred_idc = static_cast<int32_t>(GetBits(2, reader));
    // Two bits can also hold 3, which names no prediction mode.
    if (pps.weighted_bipred_idc > 2) return -1;
    // With 26 added back, the initial QP lies in 0..51.
    if (!ReadSEIn(reader, -26, 25, pps.pic_init_qp_minus26)) return -1;
    if (!ReadSEIn(reader, -26, 25, pps.pic_init_qs_minus26)) return -1;
    pps.chroma_qp_index_offset = ReadSE(reader);
    pps.deblocking_filter_control_present_flag = Flag(reader);
    pps.constrained_intra_pred_flag = Flag(reader);
    pps.redundant_pic_cnt_present_flag = Flag(reader);
    // The second chroma offset equals the first unless the optional tail below supplies its own,
    // so this copy must come before that tail is read.
    pps.second_chroma_qp_index_offset = pps.chroma_qp_index_offset;

    // The tail has no presence flag of its own; only payload data remaining before the trailing
    // bits shows that it is there.
    if (MoreRbspData(reader)) {
        pps.transform_8x8_mode_flag = Flag(reader);
        pps.pic_scaling_matrix_present_flag = Flag(reader);
        // Six 4x4 lists, plus the two 8x8 lists only when the 8x8 transform is on.
        if (pps.pic_scaling_matrix_present_flag)
            ParseScalingLists(reader, 6 + 2 * pps.transform_8x8_mode_flag, pps.pic_scaling_list_present_flag,
                              pps.ScalingList4x4, pps.ScalingList8x8, pps.UseDefaultScalingMatrixFlag);
        pps.second_chroma_qp_index_offset = ReadSE(reader);
    }
    if (ReaderOverrun(reader)) return -1;
    pps.chroma_qp_index_offset = ChromaOffsetOrZero(pps.chroma_qp_index_offset);
    pps.second_chroma_qp_index_offset = ChromaOffsetOrZero(pps.second_chroma_qp_index_offset);
    pps.valid = 1;
    return 0;
}
