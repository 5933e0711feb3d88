/*
 * Checks how the slot array grows, fills holes, replaces items and frees what it owns. Items are
 * small objects that add to a counter in the test when they are destroyed, which makes every
 * missing or doubled deletion visible. The tests look at count, the number of filled slots, apart
 * from highWater, the end of the range used so far, because emptying slots lowers only the first.
 * Separate tests cover arrays that don't own their items and text arrays, which need a different
 * form of delete.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/services/PtrSlotArray.h"

namespace {

// An item that counts its deletions.
struct Tracked {
    explicit Tracked(int* deletions) : deletions(deletions) {}
    ~Tracked() { ++*deletions; }
    // Points at a counter in the test, which is declared before the array so that it outlives the
    // items the array deletes.
    int* deletions;
};

using TrackedArray = CPtrSlotArray<Tracked>;

// The step is three quarters of the capacity, rounded down, but at least 2: 8 gives 6, while 3
// gives 2.25 and so 2.
TEST(ServicesSlotArrayTest, GrowStepFollowsCapacity) {
    const struct {
        int capacity;
        int growStep;
    } cases[] = {{0, 2}, {1, 2}, {3, 2}, {4, 3}, {8, 6}, {100, 75}};
    for (const auto& c : cases) {
        TrackedArray array(c.capacity);
        EXPECT_EQ(array.capacity, c.capacity);
        EXPECT_EQ(array.growStep, c.growStep) << c.capacity;
        EXPECT_EQ(array.owning, 1);
        EXPECT_EQ(array.count, 0);
        EXPECT_EQ(array.highWater, 0);
    }
}

// The item that finds the array full grows it by the grow step the capacity gave.
TEST(ServicesSlotArrayTest, AddingToAFullArrayGrowsItByItsGrowStep) {
    const struct {
        int capacity;
        int grown;
    } cases[] = {{0, 2}, {1, 3}, {4, 7}, {8, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        int deletions = 0;
        TrackedArray array(c.capacity);
        for (int i = 0; i < c.capacity; ++i)
            EXPECT_EQ(array.Add(new Tracked(&deletions)), i);
        EXPECT_EQ(array.capacity, c.capacity);
        // The array is exactly full here, so this call has to grow it first: 8 slots plus a step
        // of 6 makes 14.
        EXPECT_EQ(array.Add(new Tracked(&deletions)), c.capacity);
        EXPECT_EQ(array.capacity, c.grown);
        EXPECT_EQ(array.count, c.capacity + 1);
        EXPECT_EQ(array.highWater, c.capacity + 1);
    }
}

TEST(ServicesSlotArrayTest, AddFillsTheFirstHole) {
    int deletions = 0;
    TrackedArray array(8);
    Tracked* items[3];
    for (auto*& item : items) {
        item = new Tracked(&deletions);
        array.Add(item);
    }
    array.slots[1] = nullptr;  // a user takes slot 1 out
    delete items[1];
    // Writing to slots directly bypasses the bookkeeping, so count has to be lowered by hand.
    // highWater stays at 3, because slot 2 is still in use.
    --array.count;
    EXPECT_EQ(array.Add(new Tracked(&deletions)), 1);
    EXPECT_EQ(array.highWater, 3);
    EXPECT_EQ(array.count, 3);
}

TEST(ServicesSlotArrayTest, RemoveAllDeletesEachItemOnceAndRefillsFromZero) {
    int deletions = 0;
    {
        TrackedArray array(2);
        for (int i = 0; i < 5; ++i)
            array.Add(new Tracked(&deletions));
        array.RemoveAll();
        EXPECT_EQ(deletions, 5);
        EXPECT_EQ(array.count, 0);
        // RemoveAll keeps highWater and leaves null slots below it, which is why the next Add
        // returns 0.
        EXPECT_EQ(array.highWater, 5);
        // A second call finds only null slots and deletes nothing.
        array.RemoveAll();
        EXPECT_EQ(deletions, 5);
        EXPECT_EQ(array.Add(new Tracked(&deletions)), 0);
    }
    EXPECT_EQ(deletions, 6);  // the destructor frees what is left
}

TEST(ServicesSlotArrayTest, NonOwningArrayDeletesNothing) {
    int deletions = 0;
    // These live on the stack, so deleting them through the array would be an error, not just a
    // wrong count.
    Tracked a(&deletions), b(&deletions);
    {
        auto array = TrackedArray::CreateNonOwning(1);
        EXPECT_EQ(array->owning, 0);
        array->Add(&a);
        array->Add(&b);
        array->RemoveAll();
        array->Add(&a);
        // After FreeAll the slot block is gone, and the destructor still has to cope with that at
        // the end of the block.
        array->FreeAll();
        EXPECT_EQ(array->slots, nullptr);
    }
    EXPECT_EQ(deletions, 0);
}

TEST(ServicesSlotArrayTest, SetAtReplacesAndClearsSkippedSlots) {
    int deletions = 0;
    TrackedArray array(2);
    // Index 5 lies beyond the capacity of 2, so the array grows, and slots 0 to 4 must read as
    // null because later walks go up to highWater.
    EXPECT_EQ(array.SetAt(5, new Tracked(&deletions)), 5);
    EXPECT_EQ(array.highWater, 6);
    EXPECT_GE(array.capacity, 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(array.slots[i], nullptr) << i;
    EXPECT_EQ(array.count, 1);

    EXPECT_EQ(array.SetAt(5, new Tracked(&deletions)), 5);  // replaces: the old item is deleted
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(array.count, 1);

    EXPECT_EQ(array.SetAt(-1, new Tracked(&deletions)), 0);  // a negative index finds a slot as Add does
    EXPECT_EQ(array.SetAt(5, nullptr), 5);                   // a null item empties the slot
    EXPECT_EQ(deletions, 2);
    // Slot 0 remains: the negative index added a second item, and emptying slot 5 took one away
    // again.
    EXPECT_EQ(array.count, 1);
}

TEST(ServicesSlotArrayTest, NullItemIsRefused) {
    TrackedArray array(4);
    EXPECT_EQ(array.Add(nullptr), -1);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.highWater, 0);
}

TEST(ServicesSlotArrayTest, InitDefaultAndInitSmall) {
    int deletions = 0;
    TrackedArray array(3);
    array.Add(new Tracked(&deletions));
    // Unlike RemoveAll, this also resets highWater and replaces the capacity; the item held so far
    // is deleted.
    array.InitSmall();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(array.capacity, 10);
    EXPECT_EQ(array.growStep, 7);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.highWater, 0);
    array.InitDefault();
    EXPECT_EQ(array.capacity, 100);
    EXPECT_EQ(array.growStep, 75);
    EXPECT_EQ(array.owning, 1);
}

TEST(ServicesSlotArrayTest, TextArrayFreesWithArrayDelete) {
    auto* texts = new CStringSlotArray(8);
    texts->Add(new char[4]{'a', 'b', 'c', '\0'});
    EXPECT_STREQ((*texts)[0], "abc");
    // Index 7 is within the capacity but past highWater, and still reads as null.
    EXPECT_EQ((*texts)[7], nullptr);
    DeleteSlotArray(texts);  // ASan reports a mismatched delete if texts were freed the wrong way
}

}  // namespace
