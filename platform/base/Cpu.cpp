#include "platform/base/Cpu.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

bool HasCpuid() {
#if defined(__x86_64__) || defined(__i386__)
    return true;  // every x86-64 processor has CPUID
#else
    return false;
#endif
}

CpuidResult QueryCpuid(std::uint32_t leaf) {
    CpuidResult result;
#if defined(__x86_64__) || defined(__i386__)
    // Leaves above the highest one the processor reports return garbage, so they read as zero.
    const std::uint32_t highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (highest == 0 || leaf > highest) return result;
    __cpuid_count(leaf, 0, result.eax, result.ebx, result.ecx, result.edx);
#endif
    return result;
}

std::optional<int> CpuLevelOverride() {
    const char* value = std::getenv("VISTRELLE_CPU_LEVEL");
    if (!value || std::strlen(value) != 1 || value[0] < '0' || value[0] > '2') return std::nullopt;
    return value[0] - '0';
}

}  // namespace platform
