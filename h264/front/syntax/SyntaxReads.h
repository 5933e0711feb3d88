// Reads of one syntax element into an int32 field, held to the range the standard gives it; the parsers of
// parameter sets and slice headers refuse what they read when one returns false.
#pragma once

#include <cstdint>

#include "h264/front/syntax/BitReader.h"

// ue(v) into a field; false when the value exceeds max.
inline bool ReadUEUpTo(BitReader& reader, uint32_t max, int32_t& field) {
    const uint32_t value = ReadUE(reader);
    if (value > max) return false;
    field = static_cast<int32_t>(value);
    return true;
}

// se(v) into a field; false outside [min, max].
inline bool ReadSEIn(BitReader& reader, int32_t min, int32_t max, int32_t& field) {
    const int32_t value = ReadSE(reader);
    if (value < min || value > max) return false;
    field = value;
    return true;
}

inline int32_t Flag(BitReader& reader) {
    return static_cast<int32_t>(GetBit(reader));
}
