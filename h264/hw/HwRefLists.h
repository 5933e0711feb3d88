// The reference picture lists of a slice on the hardware path as the records name them (clause 8.2.4): the
// frame or field lists 0 and 1 and, in MBAFF frames, the field lists of top-field and bottom-field
// macroblocks. Each entry names a surface and the parity used (0 frame, 1 top, 2 bottom). HwReferences
// fills them from the reference manager's lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct HwSurface;

struct HwRefEntry {
    HwSurface* surface = nullptr;
    uint8_t parity = 0;
    bool operator==(const HwRefEntry&) const = default;
};

// The six lists: frame (or field picture) lists, then those of top-field and bottom-field macroblocks of
// MBAFF frames.
enum HwListKind : int { kHwList0 = 0, kHwList1, kHwTopList0, kHwTopList1, kHwBottomList0, kHwBottomList1 };
inline constexpr int kHwListKinds = 6;
// Room of one list: 32 references (in MBAFF field lists twice 16 frames) and an empty entry behind them.
inline constexpr int kHwMaxListEntries = 33;

class HwRefLists {
  public:
    void Clear() { std::fill(std::begin(length_), std::end(length_), 0); }
    // Appends an entry to a list that is not full.
    void Append(int kind, HwRefEntry entry) {
        if (length_[kind] < kHwMaxListEntries - 1) lists_[kind][length_[kind]++] = entry;
    }

    const HwRefEntry* List(int kind) const { return lists_[kind]; }
    int Length(int kind) const { return length_[kind]; }
    std::vector<HwRefEntry> Entries(int kind) const { return {lists_[kind], lists_[kind] + length_[kind]}; }

  private:
    HwRefEntry lists_[kHwListKinds][kHwMaxListEntries] = {};
    int length_[kHwListKinds] = {};
};
