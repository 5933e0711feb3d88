// Feeds arbitrary bytes as an Annex B stream to the H.264 NAL unit reader, keeps the parameter sets it
// accepts, and parses every slice header with them; an accepted header's counts must stay inside the
// tables sized by the standard's ranges; its picture order count is decoded and its slice group walked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/PictureOrderCount.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/pipeline/H264MbToSliceGroup.h"
#include "h264/pipeline/NalUnitReader.h"

namespace {

void CheckRanges(const SliceHeader& h) {
    if (h.num_ref_idx_active[0] > kMaxRefIdxActive || h.num_ref_idx_active[1] > kMaxRefIdxActive ||
        h.SliceQP > 51 || h.mmco.size() > size_t{kMaxMmcoCommands} ||
        h.ref_pic_list_modification[0].size() > size_t{kMaxRefPicListCommands} ||
        h.ref_pic_list_modification[1].size() > size_t{kMaxRefPicListCommands})
        __builtin_trap();
}

// Builds the slice-group map and walks the slice's group from its first macroblock to the picture's end.
void WalkSliceGroup(const SeqParamSet& sps, const PicParamSet& pps, const SliceHeader& h) {
    if (pps.num_slice_groups_minus1 == 0) return;
    H264MbToSliceGroup map;
    if (!map.Build(sps, pps, h.slice_group_change_cycle)) return;
    const int32_t picSizeInMbs =
        static_cast<int32_t>(map.MapUnits().size()) * (2 - sps.frame_mbs_only_flag) / (1 + h.field_pic_flag);
    if (picSizeInMbs > 8192) return;  // each step scans forward: keep a run's time bounded
    for (int32_t mb = h.first_mb_in_slice * (1 + h.MbaffFrameFlag); mb < picSizeInMbs;)
        mb = map.NextMbAddress(mb, picSizeInMbs, h.field_pic_flag, h.MbaffFrameFlag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);  // rewritten in place by the reader
    std::vector<SeqParamSet> sps(kMaxSeqParamSets);
    std::vector<PicParamSet> pps(kMaxPicParamSets);
    PocMemory memory;
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        if (unit.nal_unit_type == 7) {
            SeqParamSet set;
            if (ReadSeqParamSetUnit(unit.data, unit.payloadSize, set) == 0)
                sps[set.seq_parameter_set_id] = set;
        } else if (unit.nal_unit_type == 8) {
            PicParamSet set;
            if (ReadPicParamSetUnit(unit.data, unit.payloadSize, set) == 0)
                pps[set.pic_parameter_set_id] = std::move(set);
        } else if (unit.nal_unit_type == 1 || unit.nal_unit_type == 5) {
            SliceHeader header;
            if (ReadSliceHeaderUnit(unit.data, unit.payloadSize, sps.data(), pps.data(), header) == 0) {
                CheckRanges(header);
                const PicParamSet& p = pps[header.pic_parameter_set_id];
                PictureOrder order;
                const bool mmco5 = std::any_of(
                    header.mmco.begin(), header.mmco.end(),
                    [](const MmcoCommand& c) { return c.memory_management_control_operation == 5; });
                if (DecodePictureOrderCount(sps[p.seq_parameter_set_id], header, memory, order) == 0 && mmco5)
                    ApplyMemoryManagement5(header, memory, order);
                WalkSliceGroup(sps[p.seq_parameter_set_id], p, header);
            }
        }
    });
    return 0;
}
