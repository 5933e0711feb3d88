// The mappings decoders give back: kept up to a bound in bytes, one length at a time, nothing while memory
// is short; taken back with what they held; shared safely between threads.
#include "h264/front/ReleasedBlocks.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr size_t kPage = 4096;

// The probe handed to ReleasedBlocks is a plain function without captures, so its answer lives at
// file scope. Atomic because the threaded test shares one ReleasedBlocks between four threads.
std::atomic<bool> memoryShort{false};
bool MemoryShortNow() {
    return memoryShort.load();
}

// Turns MAP_FAILED, which is not null, into null, so that callers can test the result as a plain
// pointer.
void* Map(size_t length) {
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
}

// Whether the system still maps the page at `address`.
bool Mapped(void* address) {
    // msync fails with ENOMEM for an unmapped page; any other outcome counts as mapped. A later
    // mmap may reuse the address, so the tests ask before they map again.
    return msync(address, kPage, MS_ASYNC) == 0 || errno != ENOMEM;
}

// The flag outlives a test: it is reset on both sides, also when a failed ASSERT leaves the body
// early.
class ReleasedBlocksTest : public testing::Test {
  protected:
    void SetUp() override { memoryShort = false; }
    void TearDown() override { memoryShort = false; }
};

TEST_F(ReleasedBlocksTest, KeepsMappingsUpToItsBoundAndGivesThemBackAsTheyWere) {
    // Room for six pages, that is three mappings of two pages; the fourth Keep would make eight.
    ReleasedBlocks blocks(3 * 2 * kPage, &MemoryShortNow);
    std::vector<void*> mappings;
    for (int i = 0; i < 4; ++i) {
        mappings.push_back(Map(2 * kPage));
        ASSERT_TRUE(mappings.back());
        // The mark lies on the second page, so reading it back later also shows that the mapping's
        // full length survived.
        static_cast<uint8_t*>(mappings.back())[kPage] = static_cast<uint8_t>(10 + i);
        blocks.Keep(mappings.back(), 2 * kPage);
    }
    EXPECT_EQ(blocks.KeptCount(), 3u);
    EXPECT_EQ(blocks.KeptBytes(), 3 * 2 * kPage);
    EXPECT_FALSE(Mapped(mappings[3])) << "the one over the bound is unmapped";
    // The last one kept comes back first: 2, 1, 0 with marks 12, 11, 10. A taken mapping belongs
    // to the caller, hence the munmap.
    for (int i = 2; i >= 0; --i) {
        auto* taken = static_cast<uint8_t*>(blocks.Take(2 * kPage));
        ASSERT_EQ(taken, mappings[static_cast<size_t>(i)]);
        EXPECT_EQ(taken[kPage], 10 + i);
        munmap(taken, 2 * kPage);
    }
    EXPECT_EQ(blocks.Take(2 * kPage), nullptr);
    EXPECT_EQ(blocks.KeptBytes(), 0u);
}

TEST_F(ReleasedBlocksTest, AnotherLengthUnmapsTheKeptOnes) {
    ReleasedBlocks blocks(16 * kPage, &MemoryShortNow);
    void* first = Map(kPage);
    void* second = Map(kPage);
    ASSERT_TRUE(first && second);
    blocks.Keep(first, kPage);
    blocks.Keep(second, kPage);
    // Asked for another length: none fits, and the decoders of the kept length are gone.
    EXPECT_EQ(blocks.Take(2 * kPage), nullptr);
    EXPECT_EQ(blocks.KeptCount(), 0u);
    EXPECT_FALSE(Mapped(first));
    EXPECT_FALSE(Mapped(second));

    void* small = Map(kPage);
    void* large = Map(2 * kPage);
    ASSERT_TRUE(small && large);
    blocks.Keep(small, kPage);
    // Given one of another length: it replaces them.
    blocks.Keep(large, 2 * kPage);
    EXPECT_FALSE(Mapped(small));
    EXPECT_EQ(blocks.KeptBytes(), 2 * kPage);
    // The request finds nothing, yet it still empties the store of the two-page mapping.
    EXPECT_EQ(blocks.Take(kPage), nullptr);
    EXPECT_FALSE(Mapped(large));
}

TEST_F(ReleasedBlocksTest, NothingIsKeptWhileMemoryIsShort) {
    ReleasedBlocks blocks(16 * kPage, &MemoryShortNow);
    void* first = Map(kPage);
    void* second = Map(kPage);
    ASSERT_TRUE(first && second);
    blocks.Keep(first, kPage);
    EXPECT_EQ(blocks.KeptCount(), 1u);
    memoryShort = true;
    // Keep under short memory gives up the offered mapping and also the one kept earlier.
    blocks.Keep(second, kPage);
    EXPECT_EQ(blocks.KeptCount(), 0u);
    EXPECT_FALSE(Mapped(first));
    EXPECT_FALSE(Mapped(second));
    memoryShort = false;
    // The shortage leaves no lasting state: the same object keeps mappings again once the flag is
    // down.
    void* third = Map(kPage);
    ASSERT_TRUE(third);
    blocks.Keep(third, kPage);
    EXPECT_EQ(blocks.Take(kPage), third);
    munmap(third, kPage);
}

TEST_F(ReleasedBlocksTest, ClearUnmapsEverythingKept) {
    ReleasedBlocks blocks(16 * kPage, &MemoryShortNow);
    void* mapping = Map(kPage);
    ASSERT_TRUE(mapping);
    blocks.Keep(mapping, kPage);
    blocks.Clear();
    EXPECT_EQ(blocks.KeptCount(), 0u);
    EXPECT_FALSE(Mapped(mapping));
}

// Decoders on several threads give back and take stores at once: a mapping is held by one of them at a
// time, and the bound holds throughout.
TEST(ReleasedBlocksThreads, ThreadsTakeAndKeepAtOnce) {
    // This test does not use the fixture, so it resets the flag itself.
    memoryShort = false;
    constexpr size_t kBound = 6 * kPage;
    ReleasedBlocks blocks(kBound, &MemoryShortNow);
    std::atomic<int> reused{0};
    std::atomic<bool> overBound{false};
    std::vector<std::thread> threads;
    // Numbered from 1, so that a thread's mark differs from the zeros of a fresh mapping.
    for (int t = 1; t <= 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                auto* block = static_cast<uint8_t*>(blocks.Take(kPage));
                if (block) {
                    ++reused;
                } else {
                    block = static_cast<uint8_t*>(Map(kPage));
                    if (!block) continue;
                }
                for (int i = 0; i < 64; ++i)
                    block[i] = static_cast<uint8_t>(t);
                // Lets other threads run between writing and checking; a mapping handed out twice
                // would then likely show a foreign mark.
                std::this_thread::yield();
                bool mine = true;
                for (int i = 0; i < 64; ++i)
                    mine = mine && block[i] == t;
                EXPECT_TRUE(mine) << "another thread wrote the mapping held by thread " << t;
                // Ownership ends here: another thread may take or unmap the block at once, so the
                // marks are checked before.
                blocks.Keep(block, kPage);
                if (blocks.KeptBytes() > kBound) overBound = true;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(overBound.load());
    // Without any reuse the marks would have shown nothing about sharing.
    EXPECT_GT(reused.load(), 0);
    EXPECT_LE(blocks.KeptBytes(), kBound);
}

}  // namespace
