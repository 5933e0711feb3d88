// Little-endian typed values read and written through a stream's Read and Write.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/services/ByteStream.h"

namespace stream_values {

inline uint64_t LoadLittleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

inline void StoreLittleEndian(uint64_t value, uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint64_t BitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double DoubleOf(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads `count` (at most 8) bytes over the preset value, so bytes that are not read keep the preset's bytes.
inline uint64_t ReadOver(CByteStream& stream, int count, uint64_t preset) {
    uint8_t bytes[8];
    StoreLittleEndian(preset, bytes, count);
    stream.Read(bytes, count);
    return LoadLittleEndian(bytes, count);
}

inline int WriteValue(CByteStream& stream, uint64_t value, int count) {
    uint8_t bytes[8];
    StoreLittleEndian(value, bytes, count);
    return stream.Write(bytes, count);
}

}  // namespace stream_values
