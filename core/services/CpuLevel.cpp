/*
 * Turns the CPUID feature words, or a forced level, into a kernel-table index and two flags.
 * Detection stores the flags first and the level is cached after it returns. Readers that want the
 * flags must therefore ask for the level first, as CCpuCaps does, because the flags stay 0 until
 * detection has run.
 */
#include "core/services/CpuLevel.h"

#include "platform/base/Cpu.h"

namespace {

constexpr uint32_t kStdMmx = 1u << 23;
constexpr uint32_t kStdSse = 1u << 25;
constexpr uint32_t kStdSse2 = 1u << 26;
constexpr uint32_t kExtAmdMmx = 1u << 22;
constexpr uint32_t kExtendedLeafBase = 0x80000000u;
constexpr uint32_t kExtendedFeatureLeaf = 0x80000001u;

struct FeatureWords {
    uint32_t standard = 0;
    uint32_t extended = 0;
};

FeatureWords QueryFeatureWords() {
    FeatureWords words;
    if (!platform::HasCpuid()) return words;
    // Leaf 0 reports the highest standard leaf in eax, so 0 means leaf 1 cannot be queried.
    if (platform::QueryCpuid(0).eax == 0) return words;
    words.standard = platform::QueryCpuid(1).edx;
    // The extended range has its own maximum. When it stops short of the feature leaf, `extended`
    // stays 0, which ClassifyCpuFeatures reads as no extended features.
    if (platform::QueryCpuid(kExtendedLeafBase).eax >= kExtendedFeatureLeaf) {
        words.extended = platform::QueryCpuid(kExtendedFeatureLeaf).edx;
    }
    return words;
}

// A forced level comes with the flags that level implies, so code that checks the flags follows it too.
CpuSimdClass ForcedClass(int level) {
    // Level 1 gives {1, true, true} and level 2 gives {2, true, false}.
    return {level, level != kSimdLevelNone, level == kSimdLevelSse2};
}

}  // namespace

std::atomic<int> g_cpuSimdLevel{-1};
std::atomic<int> g_cpuHasMmx{0};
std::atomic<int> g_cpuHasSse2{0};

CpuSimdClass ClassifyCpuFeatures(uint32_t standardEdx, uint32_t extendedEdx) {
    const bool mmx = (standardEdx & kStdMmx) || (extendedEdx & kExtAmdMmx);
    const bool sse2 = standardEdx & kStdSse2;
    int level = sse2 ? kSimdLevelSse2 : (mmx ? kSimdLevelMmx : kSimdLevelNone);
    // MMX alone is not enough for level 2, though the flag stays set: 0x00800000 with no extended
    // bits gives {0, true, false}, while 0x02800000, which adds SSE, gives {2, true, false}.
    if (mmx && extendedEdx == 0 && !(standardEdx & kStdSse)) level = kSimdLevelNone;
    return {level, mmx, sse2};
}

int GetCpuSimdLevel() {
    CpuSimdClass simd;
    if (const auto forced = platform::CpuLevelOverride()) {
        simd = ForcedClass(*forced);
    } else {
        const FeatureWords words = QueryFeatureWords();
        simd = ClassifyCpuFeatures(words.standard, words.extended);
    }
    g_cpuHasMmx.store(simd.hasMmx ? 1 : 0, std::memory_order_relaxed);
    g_cpuHasSse2.store(simd.hasSse2 ? 1 : 0, std::memory_order_relaxed);
    return simd.level;
}

int CachedCpuSimdLevel() {
    int level = g_cpuSimdLevel.load(std::memory_order_relaxed);
    if (level < 0) {
        // Detection is idempotent: two first users at most both run it and store the same value.
        level = GetCpuSimdLevel();
        g_cpuSimdLevel.store(level, std::memory_order_relaxed);
    }
    return level;
}

// The initialiser runs before the body, so detection has filled the flags by the time they are
// loaded.
CCpuCaps::CCpuCaps() : level(CachedCpuSimdLevel()) {
    hasMmx = g_cpuHasMmx.load(std::memory_order_relaxed);
    hasSse2 = g_cpuHasSse2.load(std::memory_order_relaxed);
}

// The atomics above are constant-initialised, so they already hold -1 and 0 when this constructor
// runs.
const CCpuCaps g_cpuCaps;
