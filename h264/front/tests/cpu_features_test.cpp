// The CPU feature flags against what the kernel reports in /proc/cpuinfo.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "h264/front/CpuFeatures.h"

namespace {

// Whole words go into a set, so looking up "sse" is not satisfied by "sse2"; the result is empty
// when the file cannot be read or has no such line.
std::set<std::string> KernelFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // Position 0 restricts the match to the line's start, so "vmx flags" is passed over.
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags;
        for (std::string word; words >> word;)
            flags.insert(word);
        return flags;
    }
    return {};
}

TEST(CpuFeaturesTest, FlagsMatchTheKernelsView) {
#if defined(__x86_64__) || defined(__i386__)
    const auto kernel = KernelFlags();
    // With an empty set every count below would be 0, and the mismatches would point at the
    // feature flags instead.
    ASSERT_FALSE(kernel.empty());
    const uint32_t flags = GetUsableCpuFeatures();
    EXPECT_NE(flags & kCpuProbed, 0u);
    EXPECT_EQ((flags & kCpuMmx) != 0, kernel.count("mmx") == 1);
    EXPECT_EQ((flags & kCpuSse) != 0, kernel.count("sse") == 1);
    EXPECT_EQ((flags & kCpuSse2) != 0, kernel.count("sse2") == 1);
    // The system lists AVX2 only when it saves the 256-bit registers.
    EXPECT_EQ((flags & kCpuAvx2) != 0, kernel.count("avx2") == 1);
    EXPECT_EQ((flags & kCpuTsc) != 0, kernel.count("tsc") == 1);
    // Setting kCpuProbed on the left leaves that bit out of the comparison.
    EXPECT_EQ(GetCpuFeatureFlags() | kCpuProbed, flags);
    EXPECT_GE(LogicalProcessorCount(), 1);
#else
    EXPECT_EQ(GetCpuFeatureFlags(), 0u);
#endif
}

}  // namespace
