// The reference picture lists of a slice on the hardware path (clause 8.2.4), built from the surface
// records: the frame or field lists 0 and 1 and, in MBAFF frames, the field lists of top-field and
// bottom-field macroblocks. Each entry names a surface and the parity used (0 frame, 1 top, 2 bottom).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "h264/front/syntax/SliceHeader.h"

class HwSurfacePool;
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
// Room of one list: 32 references, and in MBAFF field lists twice 16 frames; one more for modification.
inline constexpr int kHwMaxListEntries = 33;

// What the lists are built for.
struct HwListContext {
    int32_t slice_type = kSliceP;
    int32_t structure = 0;  // 0 frame, 1 top field, 2 bottom field
    int32_t frame_num = 0;
    int32_t currentPoc = 0;  // PicOrderCnt of the picture structure
    bool mbaff = false;
};

class HwRefLists {
  public:
    // Initial lists (8.2.4.2), then the modification commands of the slice (8.2.4.3). 0, or 5 when a
    // command names a picture that is not a reference or runs past the list (the lists stay as modified).
    int Build(HwSurfacePool& pool, const HwListContext& context, const SliceHeader& header);

    void Clear() { std::fill(std::begin(length_), std::end(length_), 0); }
    // Appends an entry to a list that is not full.
    void Append(int kind, HwRefEntry entry) {
        if (length_[kind] < kHwMaxListEntries - 1) lists_[kind][length_[kind]++] = entry;
    }

    const HwRefEntry* List(int kind) const { return lists_[kind]; }
    int Length(int kind) const { return length_[kind]; }
    std::vector<HwRefEntry> Entries(int kind) const { return {lists_[kind], lists_[kind] + length_[kind]}; }

  private:
    void InitFrameLists(HwSurfacePool& pool, const HwListContext& context);
    void InitFieldLists(HwSurfacePool& pool, const HwListContext& context);
    void WritePicNums(HwSurfacePool& pool, const HwListContext& context);
    int Modify(HwSurfacePool& pool, const HwListContext& context, const SliceHeader& header, int list);
    void BuildMbaffLists();

    HwRefEntry lists_[kHwListKinds][kHwMaxListEntries] = {};
    int length_[kHwListKinds] = {};
};
