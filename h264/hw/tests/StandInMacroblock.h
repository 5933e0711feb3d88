// The records of a stand-in macroblock: four bytes (its address) in each stream of its batch, counted. Used
// where the macroblock layer is replaced (decoder tests, the fuzz harness). False when the batch had no room.
#pragma once

#include <cstdint>

#include "h264/hw/HwSubmitter.h"

namespace hw_test {

inline bool WriteStandInMacroblock(HwSubmitter& submitter, HwBatch batch, uint32_t address) {
    if (!submitter.EnsureRoom(batch, {4, 4, 4, 4})) return false;
    for (HwPlane plane : {HwPlane::Luma, HwPlane::Chroma}) {
        submitter.Records(batch, plane).Append(&address, 4);
        submitter.Residual(batch, plane).Append(&address, 4);
    }
    submitter.MacroblockAdded(batch);
    return true;
}

}  // namespace hw_test
