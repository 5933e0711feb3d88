/*
 * Scans for the first start code followed by a sequence parameter set, strips that unit's
 * emulation prevention bytes and derives the frame size, without cropping, from the parsed fields.
 */
#include "h264/hw/mb/StreamGeometry.h"

#include <vector>

#include "h264/front/syntax/ParamSets.h"

namespace h264_hw {

std::optional<PictureGeometry> FirstSequenceGeometry(std::span<const uint8_t> stream) {
    for (std::size_t i = 0; i + 3 < stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1 || (stream[i + 3] & 0x1F) != 7)
            continue;
        // The unit up to the next start code, without emulation prevention bytes.
        std::vector<uint8_t> payload;
        for (std::size_t k = i + 3; k < stream.size(); ++k) {
            const std::size_t n = payload.size();
            if (k + 2 < stream.size() && stream[k] == 0 && stream[k + 1] == 0 && stream[k + 2] <= 1) break;
            // The test looks at the bytes kept so far: 00 00 03 01 becomes 00 00 01.
            if (stream[k] == 3 && n >= 2 && payload[n - 1] == 0 && payload[n - 2] == 0) continue;
            payload.push_back(stream[k]);
        }
        SeqParamSet sps;
        if (ReadSeqParamSetUnit(payload.data(), static_cast<int32_t>(payload.size()), sps) != 0)
            return std::nullopt;
        const int32_t width = 16 * (sps.pic_width_in_mbs_minus1 + 1);
        // A map unit spans two macroblock rows when frame_mbs_only_flag is 0: 34 units then give
        // 16 * 2 * 34 = 1088 rows.
        const int32_t height = 16 * (2 - sps.frame_mbs_only_flag) * (sps.pic_height_in_map_units_minus1 + 1);
        return PictureGeometry{width, height, width / 2, height / 2, sps.frame_mbs_only_flag == 0};
    }
    return std::nullopt;
}

}  // namespace h264_hw
