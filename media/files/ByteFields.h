// Fixed-size fields of file headers, and exact reads through a stream, shared by the readers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/services/ByteStream.h"

namespace byte_fields {

inline uint16_t Le16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
inline uint32_t Le32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
}
inline uint32_t Be32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}
inline void PutLe16(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLe32(uint8_t* bytes, uint32_t value) {
    PutLe16(bytes, value);
    PutLe16(bytes + 2, value >> 16);
}

// Reads exactly `length` bytes (streams may hand back less than asked); false at the end or on an error.
inline bool ReadFully(CByteStream* stream, void* buffer, size_t length) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const int got = stream->Read(out, static_cast<int>(std::min<size_t>(length, size_t{1} << 30)));
        if (got <= 0) return false;
        out += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace byte_fields
