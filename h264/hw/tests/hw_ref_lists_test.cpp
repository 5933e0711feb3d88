#include <gtest/gtest.h>

#include <vector>

#include "h264/hw/HwRefLists.h"
#include "h264/hw/tests/PoolPictures.h"

namespace {

using namespace hw_test;

// The order counts (frames) or "count/parity" of a list's entries.
std::vector<int> Counts(const HwRefLists& lists, int kind) {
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

TEST(HwRefLists, BFrameListsSplitAtTheCurrentCount) {
    HwSurfacePool pool = MakePool(10, 4);
    Decode(pool, {2, 0, true, true});
    Decode(pool, {4, 1});
    Decode(pool, {8, 2});
    Decode(pool, {10, 3});
    HwRefLists lists;
    ASSERT_EQ(lists.Build(pool, {kSliceB, 0, 4, 6, false}, SliceHeader{}), 0);
    EXPECT_EQ(Counts(lists, kHwList0), (std::vector<int>{4, 2, 8, 10}));
    EXPECT_EQ(Counts(lists, kHwList1), (std::vector<int>{8, 10, 4, 2}));
}

TEST(HwRefLists, PFrameListsByDescendingPicNumThenLongTerm) {
    HwSurfacePool pool = MakePool(10, 4);
    Picture idr{0, 0, true, true};
    idr.marking.long_term_reference_flag = 1;
    Decode(pool, idr);
    Decode(pool, {2, 14});
    Decode(pool, {4, 15});
    Decode(pool, {6, 0});  // frame_num wrapped: 14 and 15 count as -2 and -1
    HwRefLists lists;
    ASSERT_EQ(lists.Build(pool, {kSliceP, 0, 1, 8, true}, SliceHeader{}), 0);
    EXPECT_EQ(Counts(lists, kHwList0), (std::vector<int>{6, 4, 2, 0}));
    EXPECT_EQ(lists.Length(kHwTopList0), 8);
    EXPECT_EQ(Parities(lists, kHwTopList0), (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(Parities(lists, kHwBottomList0), (std::vector<int>{2, 1, 2, 1, 2, 1, 2, 1}));
    EXPECT_EQ(lists.List(kHwBottomList0)[3].surface, lists.List(kHwList0)[1].surface);
}

TEST(HwRefLists, PFieldListsAlternateParityStartingWithTheCurrentOne) {
    HwSurfacePool pool = MakePool(10, 4);
    Decode(pool, {0, 0, true, true, kHwTopField});
    Decode(pool, {1, 0, true, false, kHwBottomField});
    Decode(pool, {4, 1, true, false, kHwTopField});
    Decode(pool, {5, 1, true, false, kHwBottomField});
    HwRefLists lists;
    ASSERT_EQ(lists.Build(pool, {kSliceP, kHwBottomField, 2, 9, false}, SliceHeader{}), 0);
    EXPECT_EQ(Counts(lists, kHwList0), (std::vector<int>{5, 4, 1, 0}));
    EXPECT_EQ(Parities(lists, kHwList0), (std::vector<int>{2, 1, 2, 1}));
}

TEST(HwRefLists, ModificationMovesThePictureNamedToTheFront) {
    HwSurfacePool pool = MakePool(10, 4);
    Decode(pool, {0, 0, true, true});
    Decode(pool, {2, 1});
    Decode(pool, {4, 2});
    SliceHeader header;
    header.ref_pic_list_modification_flag[0] = 1;
    header.ref_pic_list_modification[0] = {{0, 2, 0}, {3, 0, 0}};  // 3 - 3 = frame_num 0 first
    HwRefLists lists;
    ASSERT_EQ(lists.Build(pool, {kSliceP, 0, 3, 6, false}, header), 0);
    EXPECT_EQ(Counts(lists, kHwList0), (std::vector<int>{0, 4, 2}));

    header.ref_pic_list_modification[0] = {{0, 5, 0}, {3, 0, 0}};  // frame_num -3: no such reference
    EXPECT_EQ(lists.Build(pool, {kSliceP, 0, 3, 6, false}, header), 5);
}

}  // namespace
