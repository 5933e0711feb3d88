// A macroblock of the shared parse on its way to the accelerator: its hardware-path state taken from the
// slice context the parse left, and its records and residual written into the submitter's batches.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "h264/front/DecodingContext.h"
#include "h264/hw/HwSliceParams.h"
#include "h264/hw/HwSubmitter.h"
#include "h264/hw/mb/HwMacroblock.h"
#include "h264/hw/mb/RecordInputs.h"

namespace h264_hw {

struct ParsedMacroblock {
    HwMacroblock hw;
    MacroblockMotion motion;
};

// The macroblock the context's slice parse has just parsed (its state in context.macroblocks);
// `colocatedFlags` are the HwMbFlags of its co-located macroblock in a B slice, when known.
ParsedMacroblock DescribeParsed(const DecodingContext& context,
                                std::optional<uint32_t> colocatedFlags = std::nullopt);

// Makes room in the macroblock's batch, writes its records and residual and counts it. In MBAFF frames
// (`mbaff`) `leftMb` is the macroblock of the left pair in the same row, null when that pair lies outside
// the picture or the slice. 0, or -1 when the macroblock cannot be sent (no room even after submitting, or
// a reference index beyond its list): nothing of it is written then. `implicitPairs` are the implicit
// weights of the lists the macroblock names, null unless the slice has weighted_bipred_idc 2.
int SendMacroblock(const ParsedMacroblock& mb, std::span<const int16_t, 384> coefficients,
                   const std::array<HwReferenceList, 2>& lists, const HwSliceParams& weights,
                   HwSubmitter& submitter, bool mbaff = false, const HwMacroblock* leftMb = nullptr,
                   const ImplicitPairs* implicitPairs = nullptr);

}  // namespace h264_hw
