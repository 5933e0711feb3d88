// Host streams and the fields of written records in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "h264/hw/HwHostStream.h"
#include "h264/hw/mb/LittleEndian.h"

namespace h264_hw_test {

// Lets a test fill a host stream and read it back as a view of fixed-size records, then signed
// 16-bit fields within one.
inline int16_t S16(std::span<const uint8_t> bytes, std::size_t at) {
    return h264_hw::GetS16(bytes, at);
}

// Index counts from zero: size 16 and index 2 give bytes 32 to 47, which the stream must already
// hold, as subspan checks no bounds.
inline std::span<const uint8_t> Record(std::span<const uint8_t> stream, std::size_t size, std::size_t index) {
    return stream.subspan(index * size, size);
}

inline HwHostStream Stream(std::size_t capacity) {
    HwHostStream stream;
    stream.Allocate(capacity);
    return stream;
}

// A view, not a copy, ending at the fill rather than the capacity; the stream must outlive it.
inline std::span<const uint8_t> Contents(const HwHostStream& stream) {
    return {stream.Data(), stream.Fill()};
}

}  // namespace h264_hw_test
