// The growable array of item pointers handed between subsystems (file name lists, split texts, table rows).
// An item keeps its index until it is removed, so an index can serve as a handle; a removed item leaves a
// null slot that the next Add fills. Users read the fields directly and walk the slots from 0 to
// highWater - 1, skipping null slots.
//
// T is the item type; Deleter frees an item of an owning array (std::default_delete<char[]> for texts).
// Allocation failures are reported, never fatal: Add and SetAt return -1 and leave the item with the caller.
#pragma once
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "core/services/AlignedAlloc.h"

template <class T, class Deleter = std::default_delete<T>>
struct CPtrSlotArray {
    int capacity = 0;  // slots allocated
    int growStep = 2;  // slots added when an insertion needs more room
    int owning = 1;    // 1: the array deletes its items
    T** slots = nullptr;
    int count = 0;      // items stored
    int highWater = 0;  // one past the highest slot ever filled; slots at or beyond it are unused

    // An owning array of n zeroed slots; growStep is 3n / 4, at least 2.
    explicit CPtrSlotArray(int n = kDefaultCapacity) { Init(n, GrowStepFor(n), true); }

    static std::unique_ptr<CPtrSlotArray> CreateNonOwning(int n) {
        auto array = std::make_unique<CPtrSlotArray>(n);
        array->owning = 0;
        return array;
    }

    ~CPtrSlotArray() { FreeAll(); }

    CPtrSlotArray(const CPtrSlotArray&) = delete;
    CPtrSlotArray& operator=(const CPtrSlotArray&) = delete;

    // Re-initialise as an empty owning array of 100 slots (growStep 75), releasing what was held.
    void InitDefault() { Reinit(kDefaultCapacity, 75); }
    // Re-initialise as an empty owning array of 10 slots (growStep 7), releasing what was held.
    void InitSmall() { Reinit(10, 7); }

    // Stores the item in the first free slot and returns its index; -1 (item not taken) for a null item or
    // when the slot table cannot grow.
    int Add(T* item) {
        if (!item) return -1;
        return Store(FirstFreeSlot(), item);
    }

    // Stores the item at `index` (a negative index finds a free slot as Add does), deleting the item that
    // was there when owning. Returns the index, or -1 when the table cannot grow (item not taken). A null
    // item empties the slot.
    int SetAt(int index, T* item) {
        if (index < 0) {
            if (!item) return -1;
            index = FirstFreeSlot();
        }
        if (index < highWater && slots[index]) {
            if (slots[index] == item) return index;
            if (owning) Deleter()(slots[index]);
            slots[index] = nullptr;
            --count;
        }
        if (!item) return index;
        return Store(index, item);
    }

    // Empties every slot (deleting the items when owning); the table and highWater stay, so later Adds refill
    // from index 0.
    void RemoveAll() {
        for (int i = 0; i < highWater; ++i) {
            if (slots[i] && owning) Deleter()(slots[i]);
            slots[i] = nullptr;
        }
        count = 0;
    }

    // Deletes the items when owning and frees the slot table; the array holds nothing afterwards.
    void FreeAll() {
        if (slots) {
            for (int i = 0; i < highWater; ++i) {
                if (slots[i] && owning) Deleter()(slots[i]);
                slots[i] = nullptr;
            }
            AlignedFree(slots);
            slots = nullptr;
        }
        capacity = 0;
        count = 0;
        highWater = 0;
    }

    T* operator[](int index) const { return index >= 0 && index < highWater ? slots[index] : nullptr; }

  private:
    static constexpr int kDefaultCapacity = 100;

    static int GrowStepFor(int n) { return 3 * n < 12 ? 2 : 3 * n / 4; }

    void Init(int n, int step, bool owns) {
        n = std::max(n, 0);
        growStep = std::max(step, 2);
        owning = owns ? 1 : 0;
        count = 0;
        highWater = 0;
        slots = static_cast<T**>(AlignedAllocZeroed(static_cast<size_t>(n) * sizeof(T*)));
        capacity = slots ? n : 0;
    }

    void Reinit(int n, int step) {
        FreeAll();
        Init(n, step, true);
    }

    int FirstFreeSlot() const {
        for (int i = 0; i < highWater; ++i) {
            if (!slots[i]) return i;
        }
        return highWater;
    }

    bool Reserve(int index) {
        if (index < capacity) return true;
        const int newCapacity = std::max(capacity + growStep, index + 1);
        auto* grown = static_cast<T**>(AlignedRealloc(slots, static_cast<size_t>(newCapacity) * sizeof(T*)));
        if (!grown) return false;
        slots = grown;
        capacity = newCapacity;
        return true;
    }

    int Store(int index, T* item) {
        if (!Reserve(index)) return -1;
        if (index >= highWater) {
            // Slots skipped by an explicit index fall below highWater and must read as empty.
            std::fill(slots + highWater, slots + index, nullptr);
            highWater = index + 1;
        }
        slots[index] = item;
        ++count;
        return index;
    }
};

// Texts as heap copies (char arrays), deleted with delete[].
using CStringSlotArray = CPtrSlotArray<char, std::default_delete<char[]>>;

// Frees the items (when owning), the slot table and the array object.
template <class T, class D>
void DeleteSlotArray(CPtrSlotArray<T, D>* array) {
    delete array;
}
