// Forcing the cached SIMD level for a scope, so every entry of a kernel table runs on any machine; the
// previous cache (detected or not yet) comes back afterwards.
#pragma once

#include "core/services/CpuLevel.h"

namespace test_support {

class ScopedSimdLevel {
  public:
    explicit ScopedSimdLevel(int level) : m_saved(g_cpuSimdLevel.load()) { g_cpuSimdLevel = level; }
    ~ScopedSimdLevel() { g_cpuSimdLevel = m_saved; }
    ScopedSimdLevel(const ScopedSimdLevel&) = delete;
    ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;

  private:
    int m_saved;
};

}  // namespace test_support
