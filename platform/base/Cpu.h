// Raw processor queries for the SIMD level detection of the core services.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct CpuidResult {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// True when the processor has the CPUID instruction (always on x86-64; false off x86).
bool HasCpuid();
// CPUID of a leaf (sub-leaf 0); all zero where CPUID does not exist.
CpuidResult QueryCpuid(std::uint32_t leaf);
// The forced SIMD level of VISTRELLE_CPU_LEVEL (0, 1 or 2), or nothing when unset or invalid.
std::optional<int> CpuLevelOverride();

}  // namespace platform
