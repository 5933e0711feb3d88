// The processor's SIMD level, detected once from CPUID and cached. Hot loops index kernel tables with it:
// entry 0 plain code, 1 SSE2, 2 MMX.
#pragma once
#include <atomic>
#include <cstdint>

inline constexpr int kSimdLevelNone = 0;
inline constexpr int kSimdLevelSse2 = 1;
inline constexpr int kSimdLevelMmx = 2;

struct CpuSimdClass {
    int level;
    bool hasMmx;
    bool hasSse2;
};

// The level from the CPUID feature words: `standardEdx` of leaf 1 and `extendedEdx` of leaf 0x80000001 (0
// when the processor has no such leaf). SSE2 gives 1; MMX (or the AMD MMX extensions) gives 2 when SSE or any
// extended feature bit comes with it; otherwise 0.
CpuSimdClass ClassifyCpuFeatures(uint32_t standardEdx, uint32_t extendedEdx);

// Detects the level (VISTRELLE_CPU_LEVEL=0|1|2 forces one), stores the two flags and returns the level.
int GetCpuSimdLevel();

// The cache: -1 until detected. Read it through CachedCpuSimdLevel(), which detects on first use; tests may
// store a level (and the flags) to reach every kernel.
extern std::atomic<int> g_cpuSimdLevel;
extern std::atomic<int> g_cpuHasMmx;
extern std::atomic<int> g_cpuHasSse2;

int CachedCpuSimdLevel();

// Snapshot of the capabilities, taken after making sure the level is cached.
struct CCpuCaps {
    int hasMmx;
    int hasSse2;
    int level;
    CCpuCaps();
};

// Built during static initialisation, so the level is known before any worker starts.
extern const CCpuCaps g_cpuCaps;
