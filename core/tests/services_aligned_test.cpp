/*
 * Checks an allocator that returns 16-byte aligned pointers and keeps, in the byte before each,
 * how far it moved from the start of the heap block. Growing must preserve both the alignment and
 * the content, and a refused request must leave the old block usable. A last test pins the fixed
 * answers of the system queries.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/services/AlignedAlloc.h"
#include "core/services/SystemQueries.h"

namespace {

bool IsAligned16(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}
// The value lies between 1 and 16 and is never 0: a block that is already aligned still moves by
// 16, so that this byte exists.
unsigned StoredAdvance(const void* p) {
    return static_cast<const unsigned char*>(p)[-1];
}

TEST(ServicesAlignedTest, TooLargeRequestsGiveNull) {
    EXPECT_EQ(AlignedAlloc(0x7FFFFFF0), nullptr);
    EXPECT_EQ(AlignedAllocZeroed(0x7FFFFFF0), nullptr);
    void* p = AlignedAlloc(16);
    EXPECT_EQ(AlignedRealloc(p, 0x7FFFFFF0), nullptr);
    AlignedFree(p);  // still valid after the refused growth
}

TEST(ServicesAlignedTest, PointersAreAlignedWithAdvanceStored) {
    std::vector<void*> blocks;
    // Size 0 also gives a real pointer that has to be freed.
    for (size_t n : {0, 1, 3, 15, 16, 17, 100, 4096, 65537}) {
        for (int zeroed = 0; zeroed < 2; ++zeroed) {
            void* p = zeroed ? AlignedAllocZeroed(n) : AlignedAlloc(n);
            ASSERT_NE(p, nullptr) << n;
            EXPECT_TRUE(IsAligned16(p)) << n;
            EXPECT_GE(StoredAdvance(p), 1u);
            EXPECT_LE(StoredAdvance(p), 16u);
            if (zeroed && n > 0) {
                const std::vector<unsigned char> zeros(n, 0);
                EXPECT_EQ(std::memcmp(p, zeros.data(), n), 0);
            }
            blocks.push_back(p);
        }
    }
    for (void* p : blocks)
        AlignedFree(p);
    AlignedFree(nullptr);
}

TEST(ServicesAlignedTest, ReallocStaysAlignedAndKeepsContent) {
    void* p = AlignedRealloc(nullptr, 10);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789", 10);
    // Grow through many sizes; the heap moves the block to differently aligned places along the way.
    for (size_t n = 11; n < 5000; n = n * 3 / 2 + 1) {
        p = AlignedRealloc(p, n);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(IsAligned16(p)) << n;
        ASSERT_EQ(std::memcmp(p, "0123456789", 10), 0) << n;
        // Filling the whole new size would expose a block that is too small. The sizes run 11, 17,
        // 26, 40 and so on.
        std::memset(static_cast<char*>(p) + 10, 0x5A, n - 10);
    }
    // Shrinking keeps the first bytes that still fit.
    p = AlignedRealloc(p, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned16(p));
    EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
    AlignedFree(p);
}

TEST(ServicesSystemQueriesTest, FixedClassAndDepth) {
    EXPECT_EQ(GetWindowsVersionClass(), 9);
    EXPECT_EQ(g_windowsVersionClass, 9);
    EXPECT_EQ(GetScreenBitDepth(), 32);
}

}  // namespace
