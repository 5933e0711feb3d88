// The frame size of a byte stream's first sequence parameter set, for the stand-ins that are given their
// surfaces before the stream is decoded (tests, fuzzing): whole macroblocks, frame rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "h264/front/DecodedPicture.h"

namespace h264_hw {

// Searches the Annex B stream for its first sequence parameter set; none when there is none or it is
// refused. Field views are asked for when the sequence may hold fields.
std::optional<PictureGeometry> FirstSequenceGeometry(std::span<const uint8_t> stream);

}  // namespace h264_hw
