// Helpers shared by the image tests: forcing the cached CPU level, seeded random pixels, aligned buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/services/AlignedAlloc.h"
#include "core/services/CpuLevel.h"
#include "tests/support/SimdLevel.h"

using test_support::ScopedSimdLevel;

inline constexpr int kAllLevels[] = {0, 1, 2};

// A 16-byte aligned buffer filled with seeded random bytes.
class TestBuffer {
  public:
    explicit TestBuffer(size_t size, uint32_t seed = 1, int offset = 0)
        : m_base(static_cast<uint8_t*>(AlignedAlloc(size + 32))), m_data(m_base + offset), m_size(size) {
        std::mt19937 rng(seed);
        for (size_t i = 0; i < size; ++i)
            m_data[i] = uint8_t(rng());
    }
    ~TestBuffer() { AlignedFree(m_base); }
    TestBuffer(const TestBuffer&) = delete;
    TestBuffer& operator=(const TestBuffer&) = delete;
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    uint8_t& operator[](size_t i) { return m_data[i]; }
    void Fill(uint8_t value) { std::memset(m_data, value, m_size); }

  private:
    uint8_t* m_base;
    uint8_t* m_data;
    size_t m_size;
};

inline uint8_t TestClamp(int v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
