/*
 * Builds the reference lists of a slice from the marks on the pool's records. Build sets up the
 * initial frame or field lists, stores picture numbers in the records, applies the slice header's
 * modification commands and, for MBAFF frames, splits the result into field lists. This order
 * matters: the commands find pictures by the numbers just stored, and the MBAFF lists copy the
 * modified order. The pool is written as well as read, since picture numbers and, for fields, the
 * frame slots of FrameNum and LongTermFrameIdx are updated.
 */
#include "h264/hw/HwRefLists.h"

#include <algorithm>

#include "h264/hw/HwSurfacePool.h"

namespace {

using Frames = std::vector<HwSurface*>;

// Makes frame numbers comparable across a wrap: with maxFrameNum 16 and current frame_num 2, a
// stored 14 becomes -2 and so counts as older than 0.
int FrameNumWrap(int frameNum, int currentFrameNum, int maxFrameNum) {
    return frameNum > currentFrameNum ? frameNum - maxFrameNum : frameNum;
}

// Sorts by ascending key; callers negate the key for descending order. The sort is stable, so
// equal keys stay in pool order and the result is repeatable.
template <class Key>
void SortBy(Frames& frames, Key key) {
    std::stable_sort(frames.begin(), frames.end(),
                     [&](HwSurface* a, HwSurface* b) { return key(a) < key(b); });
}

// 8.2.4.2.5: fields taken alternately from the frames in order, starting with the current parity; when one
// parity runs out the other goes on. `topBit` is the top-field marking bit of the kind of reference wanted.
void AlternateFields(const Frames& frames, uint32_t topBit, int parity, int limit,
                     std::vector<HwRefEntry>& out) {
    // One cursor per parity, indexed by 1 and 2. They persist between calls of `take`, so no field
    // is taken twice.
    size_t next[3] = {0, 0, 0};
    auto take = [&](int p) {
        for (size_t& i = next[p]; i < frames.size(); ++i) {
            if (frames[i]->state & HwFieldBit(topBit, p)) {
                out.push_back({frames[i++], static_cast<uint8_t>(p)});
                return true;
            }
        }
        return false;
    };
    int p = parity;
    // For a current top field and frames A (both fields), B (bottom only) and C (both), the result
    // is A top, A bottom, C top, B bottom, C bottom. The limit counts what `out` already holds, so
    // a second call appends behind the first.
    while (static_cast<int>(out.size()) < limit) {
        if (!take(p) && !take(3 - p)) break;
        p = 3 - p;
    }
}

}  // namespace

int HwRefLists::Build(HwSurfacePool& pool, const HwListContext& context, const SliceHeader& header) {
    std::fill(std::begin(length_), std::end(length_), 0);
    if (context.slice_type == kSliceI) return 0;
    if (context.structure == 0) {
        InitFrameLists(pool, context);
    } else {
        InitFieldLists(pool, context);
    }
    WritePicNums(pool, context);
    int result = 0;
    // Only B slices have a list 1. After a failure in list 0, list 1 keeps its initial order, and
    // the error is returned once the MBAFF lists are built.
    for (int list = 0; list < (context.slice_type == kSliceB ? 2 : 1); ++list) {
        if (header.ref_pic_list_modification_flag[list] && result == 0)
            result = Modify(pool, context, header, list);
    }
    if (context.mbaff) BuildMbaffLists();
    return result;
}

void HwRefLists::InitFrameLists(HwSurfacePool& pool, const HwListContext& context) {
    Frames shortTerm, longTerm;
    for (int i = 0; i < pool.Count(); ++i) {
        HwSurface& r = pool.Record(i);
        if (r.state & kHwShortTermFrame) shortTerm.push_back(&r);
        if (r.state & kHwLongTermFrame) longTerm.push_back(&r);
    }
    SortBy(longTerm, [](HwSurface* r) { return r->LongTermFrameIdx[0]; });
    const int limit = pool.NumRefFrames();
    auto fill = [&](int kind, const std::vector<Frames>& groups) {
        int n = 0;
        // Groups are joined in the given order and cut at the limit, so the last groups lose
        // entries first. The last slot of the array stays free for the shift in Modify.
        for (const Frames& group : groups)
            for (HwSurface* r : group)
                if (n < limit && n < kHwMaxListEntries - 1) lists_[kind][n++] = {r, 0};
        length_[kind] = n;
    };
    if (context.slice_type == kSliceP) {
        // Most recent first: with frame_num 2 and maxFrameNum 16, stored frames 0, 1 and 15 come
        // out as 1, 0, 15.
        SortBy(shortTerm, [&](HwSurface* r) {
            return -FrameNumWrap(r->FrameNum[0], context.frame_num, pool.MaxFrameNum());
        });
        fill(kHwList0, {shortTerm, longTerm});
        return;
    }
    // List 0 starts with the nearest earlier pictures, list 1 with the nearest later ones. At
    // count 8 with references at 2, 4, 12 and 16, list 0 is 4, 2, 12, 16 and list 1 is 12, 16, 4,
    // 2.
    Frames before, after;
    for (HwSurface* r : shortTerm)
        (r->PicOrderCnt[0] < context.currentPoc ? before : after).push_back(r);
    SortBy(before, [](HwSurface* r) { return -r->PicOrderCnt[0]; });
    SortBy(after, [](HwSurface* r) { return r->PicOrderCnt[0]; });
    fill(kHwList0, {before, after, longTerm});
    fill(kHwList1, {after, before, longTerm});
    // Comparing the first entries is enough: `before` and `after` share no surface, so the lists
    // start alike only when one group is empty, and then they are identical.
    if (length_[kHwList1] > 1 && lists_[kHwList1][0] == lists_[kHwList0][0])
        std::swap(lists_[kHwList1][0], lists_[kHwList1][1]);
}

void HwRefLists::InitFieldLists(HwSurfacePool& pool, const HwListContext& context) {
    Frames shortTerm, longTerm;
    for (int i = 0; i < pool.Count(); ++i) {
        HwSurface& r = pool.Record(i);
        // One marked field is enough for a frame to take part; AlternateFields later skips the
        // unmarked one. The frame slot gets the larger field value because it is the sort key
        // below.
        if (r.state & (kHwShortTermTop | kHwShortTermBottom)) {
            r.FrameNum[0] = std::max(r.FrameNum[kHwTopField], r.FrameNum[kHwBottomField]);
            shortTerm.push_back(&r);
        }
        if (r.state & (kHwLongTermTop | kHwLongTermBottom)) {
            r.LongTermFrameIdx[0] =
                std::max(r.LongTermFrameIdx[kHwTopField], r.LongTermFrameIdx[kHwBottomField]);
            longTerm.push_back(&r);
        }
    }
    SortBy(longTerm, [](HwSurface* r) { return r->LongTermFrameIdx[0]; });
    const int limit = std::min(pool.NumRefFrames(), kHwMaxListEntries - 1);
    auto fill = [&](int kind, const std::vector<Frames>& shortGroups) {
        Frames ordered;
        for (const Frames& group : shortGroups)
            ordered.insert(ordered.end(), group.begin(), group.end());
        std::vector<HwRefEntry> entries;
        // Long-term fields follow all the short-term ones, and their alternation starts again with
        // the current parity.
        AlternateFields(ordered, kHwShortTermTop, context.structure, limit, entries);
        AlternateFields(longTerm, kHwLongTermTop, context.structure, limit, entries);
        std::copy(entries.begin(), entries.end(), lists_[kind]);
        length_[kind] = static_cast<int>(entries.size());
    };
    if (context.slice_type == kSliceP) {
        SortBy(shortTerm, [&](HwSurface* r) {
            return -FrameNumWrap(r->FrameNum[0], context.frame_num, pool.MaxFrameNum());
        });
        fill(kHwList0, {shortTerm});
        return;
    }
    // A count equal to the current one belongs to `before` here, whereas the frame lists put it in
    // `after`.
    Frames before, after;
    for (HwSurface* r : shortTerm)
        (r->PicOrderCnt[0] <= context.currentPoc ? before : after).push_back(r);
    SortBy(before, [](HwSurface* r) { return -r->PicOrderCnt[0]; });
    SortBy(after, [](HwSurface* r) { return r->PicOrderCnt[0]; });
    fill(kHwList0, {before, after});
    fill(kHwList1, {after, before});
    if (length_[kHwList1] > 1 && lists_[kHwList1][0] == lists_[kHwList0][0])
        std::swap(lists_[kHwList1][0], lists_[kHwList1][1]);
}

// Numbers are stored for all records, marked or not, so a lookup must test the marking bits too.
// With frame_num 3 and maxFrameNum 16, a field with frame_num 15 wraps to -1 and gets PicNum -1 in
// the current parity or -2 in the other.
void HwRefLists::WritePicNums(HwSurfacePool& pool, const HwListContext& context) {
    for (int i = 0; i < pool.Count(); ++i) {
        HwSurface& r = pool.Record(i);
        if (context.structure == 0) {
            r.PicNum[0] = FrameNumWrap(r.FrameNum[0], context.frame_num, pool.MaxFrameNum());
            r.LongTermPicNum[0] = r.LongTermFrameIdx[0];
            continue;
        }
        for (int p = kHwTopField; p <= kHwBottomField; ++p) {
            const int same = p == context.structure ? 1 : 0;
            r.PicNum[p] = 2 * FrameNumWrap(r.FrameNum[p], context.frame_num, pool.MaxFrameNum()) + same;
            r.LongTermPicNum[p] = 2 * r.LongTermFrameIdx[p] + same;
        }
    }
}

int HwRefLists::Modify(HwSurfacePool& pool, const HwListContext& context, const SliceHeader& header,
                       int list) {
    const bool field = context.structure != 0;
    const int maxPicNum = field ? 2 * pool.MaxFrameNum() : pool.MaxFrameNum();
    const int currPicNum = field ? 2 * context.frame_num + 1 : context.frame_num;
    // Each short-term command is relative to the number the previous one reached, starting from
    // the current picture. Long-term commands leave this value alone.
    int picNumPred = currPicNum;
    HwRefEntry* entries = lists_[list];
    int& length = length_[list];
    int refIdx = 0;
    for (const RefPicListCommand& command : header.ref_pic_list_modification[list]) {
        const int idc = command.modification_of_pic_nums_idc;
        if (idc == 3) break;
        if (idc > 3 || refIdx >= length) return 5;
        HwRefEntry found;
        if (idc < 2) {
            const int diff = command.abs_diff_pic_num_minus1 + 1;
            // The prediction stays within 0 to maxPicNum - 1, while the lookup needs the wrapped
            // form held in the records. With maxPicNum 16, currPicNum 2 and a subtracted
            // difference of 4, -2 becomes 14 for the next prediction and -2 again for the search.
            int noWrap = idc == 0 ? picNumPred - diff : picNumPred + diff;
            if (noWrap < 0) noWrap += maxPicNum;
            if (noWrap >= maxPicNum) noWrap -= maxPicNum;
            picNumPred = noWrap;
            const int picNum = noWrap > currPicNum ? noWrap - maxPicNum : noWrap;
            for (int i = 0; i < pool.Count() && !found.surface; ++i) {
                HwSurface& r = pool.Record(i);
                if (!field && (r.state & kHwShortTermFrame) && r.PicNum[0] == picNum) found = {&r, 0};
                for (int p = kHwTopField; field && p <= kHwBottomField && !found.surface; ++p)
                    if ((r.state & HwFieldBit(kHwShortTermTop, p)) && r.PicNum[p] == picNum)
                        found = {&r, static_cast<uint8_t>(p)};
            }
        } else {
            for (int i = 0; i < pool.Count() && !found.surface; ++i) {
                HwSurface& r = pool.Record(i);
                if (!field && (r.state & kHwLongTermFrame) &&
                    r.LongTermPicNum[0] == command.long_term_pic_num)
                    found = {&r, 0};
                for (int p = kHwTopField; field && p <= kHwBottomField && !found.surface; ++p)
                    if ((r.state & HwFieldBit(kHwLongTermTop, p)) &&
                        r.LongTermPicNum[p] == command.long_term_pic_num)
                        found = {&r, static_cast<uint8_t>(p)};
            }
        }
        if (!found.surface) return 5;
        // Insert at refIdx, drop a later copy of the same picture (8.2.4.3.1 and 8.2.4.3.2).
        std::copy_backward(entries + refIdx, entries + length, entries + length + 1);
        entries[refIdx++] = found;
        // The loop runs through index `length` because the insertion made the list one longer.
        // Moving C to the front of A, B, C gives C, A, B, C, and dropping the later copy leaves C,
        // A, B. A picture that was not listed lengthens the list, up to 32 entries.
        int out = refIdx;
        for (int i = refIdx; i <= length; ++i)
            if (!(entries[i] == found)) entries[out++] = entries[i];
        length = std::min(out, kHwMaxListEntries - 1);
    }
    return 0;
}

// Each frame yields two fields, the one of the macroblock's own parity first: frames A, B become A
// top, A bottom, B top, B bottom for top-field macroblocks. At most 16 frames are split, which
// fills 32 entries.
void HwRefLists::BuildMbaffLists() {
    for (int list = 0; list < 2; ++list) {
        const int n = std::min(length_[list], (kHwMaxListEntries - 1) / 2);
        for (int k = 0; k < n; ++k) {
            HwSurface* s = lists_[list][k].surface;
            lists_[kHwTopList0 + list][2 * k] = {s, 1};
            lists_[kHwTopList0 + list][2 * k + 1] = {s, 2};
            lists_[kHwBottomList0 + list][2 * k] = {s, 2};
            lists_[kHwBottomList0 + list][2 * k + 1] = {s, 1};
        }
        length_[kHwTopList0 + list] = length_[kHwBottomList0 + list] = 2 * n;
    }
}
