// Small helpers shared by the pixel kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Clamps integers to bytes, tests pointers for 16-byte alignment, and loads or stores 32-bit
// values.
inline uint8_t ClampByte(int value) {
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline bool IsAligned16(const void* pointer) {
    return (reinterpret_cast<uintptr_t>(pointer) & 15) == 0;
}

// memcpy permits an address of any alignment; the bytes are taken in the machine's order.
inline uint32_t LoadU32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreU32(void* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
using std::ptrdiff_t;
