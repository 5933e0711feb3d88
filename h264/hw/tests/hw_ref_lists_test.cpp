// The lists the hardware path's references build for a slice, as the records name them: surfaces and
// parities.
#include <gtest/gtest.h>

#include <vector>

#include "h264/hw/HwRefLists.h"
#include "h264/hw/tests/PoolPictures.h"

namespace {

using namespace hw_test;

// The order counts of a list's entries (of the field for field entries).
std::vector<int> Counts(const HwRefLists& lists, int kind) {
    // PicOrderCnt is indexed by parity: 0 for the frame, 1 for the top field and 2 for the bottom
    // one.
    std::vector<int> counts;
    for (const HwRefEntry& e : lists.Entries(kind))
        counts.push_back(e.surface->PicOrderCnt[e.parity]);
    return counts;
}
std::vector<int> Parities(const HwRefLists& lists, int kind) {
    std::vector<int> parities;
    for (const HwRefEntry& e : lists.Entries(kind))
        parities.push_back(e.parity);
    return parities;
}

// Starts `current` and builds the lists of its slice of type `sliceType` with `active` references per list.
int BuildFor(PoolWithReferences& p, const Picture& current, int32_t sliceType, int active, HwRefLists& lists,
             SliceHeader header = {}) {
    // The caller's header carries only what the test is about, such as list modifications or the
    // MBAFF flag. The fields that describe the picture are copied over it from HeaderOf, one by
    // one, so the caller's own settings survive.
    const SliceHeader h = HeaderOf(current, sliceType);
    header.slice_type = h.slice_type;
    header.nal_ref_idc = h.nal_ref_idc;
    header.frame_num = h.frame_num;
    header.structure = h.structure;
    header.field_pic_flag = h.field_pic_flag;
    header.bottom_field_flag = h.bottom_field_flag;
    header.num_ref_idx_active[0] = header.num_ref_idx_active[1] = active;
    // The picture has to be started before its lists are built.
    EXPECT_NE(Start(p, current, header), nullptr);
    return p.refs.BuildLists(header, OrderOf(current), p.pool, lists);
}

TEST(HwRefLists, BFrameListsSplitAtTheCurrentCount) {
    PoolWithReferences p(10, 4);
    Decode(p, {2, 0, true, true});
    Decode(p, {4, 1});
    Decode(p, {8, 2});
    Decode(p, {10, 3});
    HwRefLists lists;
    ASSERT_EQ(BuildFor(p, {6, 4, false}, kSliceB, 4, lists), 0);
    // The current count is 6. List 0 takes the earlier pictures from the nearest back (4, 2) and
    // then the later ones (8, 10); list 1 takes the two groups the other way round.
    EXPECT_EQ(Counts(lists, kHwList0), (std::vector<int>{4, 2, 8, 10}));
    EXPECT_EQ(Counts(lists, kHwList1), (std::vector<int>{8, 10, 4, 2}));
}

TEST(HwRefLists, PFrameListsByDescendingPicNumThenLongTerm) {
    PoolWithReferences p(10, 4, true);
    Picture idr{0, 0, true, true};
    idr.long_term_reference_flag = 1;
    Decode(p, idr);
    Decode(p, {2, 14});
    Decode(p, {4, 15});
    Decode(p, {6, 0});  // frame_num wrapped: 14 and 15 count as -2 and -1
    HwRefLists lists;
    SliceHeader mbaff;
    mbaff.MbaffFrameFlag = 1;
    ASSERT_EQ(BuildFor(p, {8, 1}, kSliceP, 4, lists, mbaff), 0);
    // The short-term pictures come by picture number 0, -1, -2, which are counts 6, 4 and 2. The
    // IDR picture was marked long-term and therefore comes last, although its frame_num is 0 too.
    EXPECT_EQ(Counts(lists, kHwList0), (std::vector<int>{6, 4, 2, 0}));
    EXPECT_EQ(lists.Length(kHwTopList0), 8);
    // For field macroblocks each of the four frames is split into its two fields, giving eight
    // entries, with the macroblock's own parity first in each pair.
    EXPECT_EQ(Parities(lists, kHwTopList0), (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(Parities(lists, kHwBottomList0), (std::vector<int>{2, 1, 2, 1, 2, 1, 2, 1}));
    // Field entry 3 belongs to frame entry 3 / 2 = 1, so both must name the same surface.
    EXPECT_EQ(lists.List(kHwBottomList0)[3].surface, lists.List(kHwList0)[1].surface);
}

TEST(HwRefLists, PFieldListsAlternateParityStartingWithTheCurrentOne) {
    PoolWithReferences p(10, 4, true);
    Decode(p, {0, 0, true, true, kHwTopField});
    Decode(p, {1, 0, true, false, kHwBottomField});
    Decode(p, {4, 1, true, false, kHwTopField});
    Decode(p, {5, 1, true, false, kHwBottomField});
    HwRefLists lists;
    ASSERT_EQ(BuildFor(p, {9, 2, true, false, kHwBottomField}, kSliceP, 4, lists), 0);
    // The current field is a bottom one, so bottom fields open each pair: bottom and top of
    // frame_num 1 (5, 4), then bottom and top of frame_num 0 (1, 0).
    EXPECT_EQ(Counts(lists, kHwList0), (std::vector<int>{5, 4, 1, 0}));
    EXPECT_EQ(Parities(lists, kHwList0), (std::vector<int>{2, 1, 2, 1}));
}

TEST(HwRefLists, ModificationMovesThePictureNamedToTheFront) {
    PoolWithReferences p(10, 4);
    Decode(p, {0, 0, true, true});
    Decode(p, {2, 1});
    Decode(p, {4, 2});
    SliceHeader header;
    header.ref_pic_list_modification_flag[0] = 1;
    // Operation 0 subtracts its value plus one from the current picture number, and operation 3
    // ends the commands. The picture named moves to the front and the others keep their order, so
    // 4, 2, 0 becomes 0, 4, 2.
    header.ref_pic_list_modification[0] = {{0, 2, 0}, {3, 0, 0}};  // 3 - 3 = frame_num 0 first
    HwRefLists lists;
    const Picture current{6, 3};
    ASSERT_EQ(BuildFor(p, current, kSliceP, 3, lists, header), 0);
    EXPECT_EQ(Counts(lists, kHwList0), (std::vector<int>{0, 4, 2}));

    // A later slice of the picture names frame_num -3: no such reference.
    header.ref_pic_list_modification[0] = {{0, 5, 0}, {3, 0, 0}};
    // BuildFor filled in its own copy of the header, so the fields needed here are set by hand.
    // Only the lists are built again, as the picture has already been started.
    header.num_ref_idx_active[0] = 3;
    header.slice_type = kSliceP;
    header.nal_ref_idc = 1;
    header.frame_num = 3;
    // A command that names no held reference makes the build fail with 5.
    EXPECT_EQ(p.refs.BuildLists(header, OrderOf(current), p.pool, lists), 5);
}

}  // namespace
