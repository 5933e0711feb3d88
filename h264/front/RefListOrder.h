// Sorting helpers of reference list initialisation (8.2.4.2).
#pragma once
#include <algorithm>
#include <vector>

// Sorts items by key(item), descending when `descending`; equal keys keep their order.
template <class T, class Key>
void SortByKey(std::vector<T>& items, Key key, bool descending) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return descending ? key(a) > key(b) : key(a) < key(b); });
}

// RefPicList1 that equals RefPicList0 entry by entry, longer than one entry, gets its first two swapped.
template <class List>
void SwapIfListsEqual(const List& list0, List& list1, int length0, int length1) {
    if (length0 != length1 || length1 <= 1) return;
    for (int i = 0; i < length1; ++i) {
        if (list0[i] != list1[i]) return;
    }
    std::swap(list1[0], list1[1]);
}
