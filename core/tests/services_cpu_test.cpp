/*
 * Covers the choice of a SIMD level and the copy and fill routines that go with it. Feature bits
 * are classified into a level, which is cached in a global that an environment variable can
 * override. The copy tests force each level in turn and check the result, the bytes around it and
 * which copy method is chosen. The scoped helpers keep a forced level or variable within one
 * block, so tests do not affect each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/services/AlignedAlloc.h"
#include "core/services/CpuLevel.h"
#include "core/services/FastMemCopy.h"
#include "tests/support/Env.h"
#include "tests/support/SimdLevel.h"

namespace {

// The first three are bits of the standard CPUID feature word; the last belongs to the extended
// word.
constexpr uint32_t kMmx = 1u << 23;
constexpr uint32_t kSse = 1u << 25;
constexpr uint32_t kSse2 = 1u << 26;
constexpr uint32_t kAmdMmx = 1u << 22;

// The level is not a ranking: 1 means SSE2, 2 means MMX with its extensions, 0 means plain code.
// MMX alone stays at 0; SSE or a bit in the extended word lifts it to 2. Having SSE2 gives 1 even
// without MMX.
TEST(ServicesCpuTest, LevelFromFeatureWords) {
    const struct {
        const char* name;
        uint32_t standard;
        uint32_t extended;
        int level;
        bool mmx;
        bool sse2;
    } cases[] = {
        {"nothing", 0, 0, 0, false, false},
        {"sse2 with everything", kMmx | kSse | kSse2, 0x20000000, 1, true, true},
        {"sse2 alone", kSse2, 0, 1, false, true},
        {"mmx and sse", kMmx | kSse, 0, 2, true, false},
        {"mmx, no sse, no extended word", kMmx, 0, 0, true, false},
        {"mmx, no sse, an extended bit", kMmx, 1u << 11, 2, true, false},
        {"amd mmx extensions only", 0, kAmdMmx, 2, true, false},
        {"sse without mmx", kSse, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const CpuSimdClass simd = ClassifyCpuFeatures(c.standard, c.extended);
        EXPECT_EQ(simd.level, c.level) << c.name;
        EXPECT_EQ(simd.hasMmx, c.mmx) << c.name;
        EXPECT_EQ(simd.hasSse2, c.sse2) << c.name;
    }
}

using test_support::ScopedSimdLevel;

// A forced level also sets the two flags: level 1 turns on both, level 2 only MMX, level 0
// neither. With no value in the variable the processor decides, so only the range can be checked.
TEST(ServicesCpuTest, OverrideForcesLevelAndFlags) {
    for (int level : {0, 1, 2}) {
        test_support::ScopedEnv forced("VISTRELLE_CPU_LEVEL", std::to_string(level));
        EXPECT_EQ(GetCpuSimdLevel(), level);
        EXPECT_EQ(g_cpuHasSse2.load(), level == 1 ? 1 : 0);
        EXPECT_EQ(g_cpuHasMmx.load(), level == 0 ? 0 : 1);
    }
    test_support::ScopedEnv detect("VISTRELLE_CPU_LEVEL", std::nullopt);
    const int detected = GetCpuSimdLevel();
    EXPECT_GE(detected, 0);
    EXPECT_LE(detected, 2);
}

TEST(ServicesCpuTest, CapsRecordMatchesCache) {
    const CCpuCaps caps;
    EXPECT_EQ(caps.level, g_cpuSimdLevel.load());
    EXPECT_GE(g_cpuCaps.level, 0);
}

TEST(ServicesCpuTest, CachedLevelDetectsWhenNegative) {
    // A negative level means "not determined yet"; the first request then detects it and stores it
    // in the global.
    ScopedSimdLevel reset(-1);
    const int level = CachedCpuSimdLevel();
    EXPECT_GE(level, 0);
    EXPECT_EQ(g_cpuSimdLevel.load(), level);
}

// A 16-byte aligned buffer with a pattern and some slack around the copy.
struct Buffers {
    // The 32 spare bytes hold the largest offset of 8 and the guard byte after the copy. The
    // pattern steps by 7, so neighbouring bytes differ and a shifted copy is noticed.
    explicit Buffers(size_t n)
        : source(static_cast<uint8_t*>(AlignedAlloc(n + 32))),
          destination(static_cast<uint8_t*>(AlignedAlloc(n + 32))) {
        for (size_t i = 0; i < n + 32; ++i)
            source[i] = static_cast<uint8_t>(i * 7 + 3);
        std::memset(destination, 0xEE, n + 32);
    }
    ~Buffers() {
        AlignedFree(source);
        AlignedFree(destination);
    }
    uint8_t* source;
    uint8_t* destination;
};

TEST(ServicesCpuTest, FastMemCopyAtEveryLevelAndAlignment) {
    // The sizes lie on both sides of 64 and 128 bytes, where the copy method can change. Offset 4
    // satisfies neither the 8-byte nor the 16-byte alignment, and offset 8 only the first.
    const size_t sizes[] = {0, 1, 63, 64, 65, 127, 128, 300, 1024, 4099};
    const size_t offsets[] = {0, 4, 8};
    for (int level : {0, 1, 2}) {
        ScopedSimdLevel forced(level);
        for (size_t n : sizes) {
            for (size_t sourceOffset : offsets) {
                for (size_t destinationOffset : offsets) {
                    Buffers buffers(n);
                    FastMemCopy(buffers.destination + destinationOffset, buffers.source + sourceOffset, n);
                    ASSERT_EQ(std::memcmp(buffers.destination + destinationOffset,
                                          buffers.source + sourceOffset, n),
                              0)
                        << "level " << level << " n " << n << " offsets " << sourceOffset << "/"
                        << destinationOffset;
                    ASSERT_EQ(buffers.destination[destinationOffset + n], 0xEE) << "wrote past the end";
                    // At offset 0 the byte before the destination is the allocator's stored
                    // advance, not the 0xEE fill, so it cannot be checked.
                    if (destinationOffset > 0) {
                        ASSERT_EQ(buffers.destination[destinationOffset - 1], 0xEE);
                    }
                }
            }
        }
    }
}

// Streaming needs level 1 and both pointers on 16 bytes, and 127 bytes are too few for it. Words
// needs level 2, 64 bytes or more and both pointers on 8 bytes. Anything else is a plain copy.
TEST(ServicesCpuTest, CopyKindByLevelSizeAndAlignment) {
    // Both arrays start on 16 bytes, so the offsets in the table are the exact remainders.
    alignas(16) static uint8_t source[512];
    alignas(16) static uint8_t destination[512];
    const struct {
        const char* name;
        int level;
        size_t sourceOffset;
        size_t destinationOffset;
        size_t n;
        FastCopyKind kind;
    } cases[] = {
        {"sse2, 127 bytes", 1, 0, 0, 127, FastCopyKind::Plain},
        {"sse2, 300 aligned bytes", 1, 0, 0, 300, FastCopyKind::Streaming},
        {"sse2, source 8 mod 16", 1, 8, 0, 300, FastCopyKind::Plain},
        {"sse2, destination 8 mod 16", 1, 0, 8, 300, FastCopyKind::Plain},
        {"mmx, 64 bytes aligned by 8", 2, 8, 8, 64, FastCopyKind::Words},
        {"mmx, 63 bytes", 2, 0, 0, 63, FastCopyKind::Plain},
        {"mmx, source 4 mod 8", 2, 4, 0, 300, FastCopyKind::Plain},
        {"plain level", 0, 0, 0, 300, FastCopyKind::Plain},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseFastCopy(c.level, destination + c.destinationOffset, source + c.sourceOffset, c.n),
                  c.kind)
            << c.name;
    }
}

// The length n counts bytes, and an incomplete last pixel is left out: 3 bytes per pixel with n =
// 16 gives five pixels, 15 bytes. A pixel size of 0 works like 1 and 6 like 8; a negative n writes
// nothing.
TEST(ServicesCpuTest, FillPixelRunWritesWholePixelsOnly) {
    // Pixels take the low bytes of the value first, so a 3-byte pixel is 11 22 33.
    const uint64_t value = 0x8877665544332211ull;
    const struct {
        int bytesPerPixel;
        int n;
        std::vector<uint8_t> expected;  // bytes written; the rest stays 0xEE
    } cases[] = {
        {1, 5, {0x11, 0x11, 0x11, 0x11, 0x11}},
        {0, 2, {0x11, 0x11}},
        {2, 1, {}},
        {2, 6, {0x11, 0x22, 0x11, 0x22, 0x11, 0x22}},
        {2, 7, {0x11, 0x22, 0x11, 0x22, 0x11, 0x22}},
        {2, 8, {0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x11, 0x22}},
        {3, 16, {0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33}},
        {4, 10, {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}},
        {8, 7, {}},
        {8,
         20,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {6, 9, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {4, -4, {}},
    };
    for (const auto& c : cases) {
        // The whole buffer is compared, so a write before the start or past the last pixel also
        // fails.
        std::vector<uint8_t> buffer(32, 0xEE);
        FillPixelRun(c.bytesPerPixel, c.n, buffer.data() + 1, value);  // odd address: no alignment needed
        std::vector<uint8_t> expected(32, 0xEE);
        std::copy(c.expected.begin(), c.expected.end(), expected.begin() + 1);
        EXPECT_EQ(buffer, expected) << c.bytesPerPixel << " bytes per pixel, n " << c.n;
    }
}

}  // namespace
