// The hardware path's state of a parsed macroblock, taken from what the macroblock parse leaves: the
// interpreted MbInfo, the work area (position, intra modes and availability) and the picture's motion arrays.
// The parse itself (mb_type, prediction, motion-vector and direct prediction, residual) is the one the
// software path runs, so both paths read a stream alike.
#pragma once

#include <cstdint>
#include <optional>

#include "h264/hw/mb/HwMacroblock.h"
#include "h264/hw/mb/RecordInputs.h"
#include "h264/pipeline/MbInfo.h"
#include "h264/pipeline/MbWorkArea.h"
#include "h264/pipeline/PictureMotion.h"

namespace h264_hw {

struct DescribeSettings {
    bool bSlice = false;              // skipped macroblocks are B_Skip, not P_Skip
    bool p8x8ref0 = false;            // the macroblock was P_8x8ref0
    bool fieldPicture = false;        // a macroblock of a field picture
    bool direct8x8Inference = false;  // direct_8x8_inference_flag of the sequence
    bool directOneMotion = false;     // a direct macroblock whose motion is one 16x16 partition
    // HwMbFlags of the co-located macroblock (RefPicList1[0] at the macroblock's place) of a direct
    // macroblock or quadrant; unknown when absent (then directOneMotion and the inference flag decide).
    std::optional<uint32_t> colocatedFlags;
    bool cabac = false;  // parsed with CABAC (entropy_coding_mode_flag)
};

// The macroblock's motion in the picture's arrays (its 4x4 blocks and 8x8 blocks).
MacroblockMotion MotionOf(const PictureMotion& motion, const MbWorkArea& work);

// HwMbFlags, HwSubMbTypes, HwCodedPattern, intra modes, availability and coded blocks of the macroblock. The
// list bits of each quadrant are those the motion arrays hold (a reference index of 0 or more).
HwMacroblock DescribeMacroblock(const MbInfo& mb, const MbWorkArea& work, const MacroblockMotion& motion,
                                const DescribeSettings& settings);

}  // namespace h264_hw
