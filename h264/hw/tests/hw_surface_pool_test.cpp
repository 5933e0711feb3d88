#include <gtest/gtest.h>

#include <vector>

#include "h264/hw/HwSurfacePool.h"
#include "h264/hw/tests/PoolPictures.h"

namespace {

using namespace hw_test;

std::vector<int> DrainOrder(HwSurfacePool& pool) {
    std::vector<int> counts;
    for (;;) {
        HwSurface* out = nullptr;
        int waiting = 0;
        pool.NextOutput(&out, true, &waiting);
        if (!out) return counts;
        counts.push_back(out->PicOrderCnt[kHwFrame]);
        pool.UnlockSurface(out->surfaceIndex);
    }
}

TEST(HwSurfacePool, NeedsFiveSurfacesBeyondTheReferenceFrames) {
    HwSurfacePool pool;
    pool.SetSurfacesOffered(8);
    EXPECT_EQ(pool.Init(kW, kH, kMaxFrameNum, 4), kHwPoolTooFewSurfaces);
    EXPECT_EQ(pool.Count(), 0);
    HwSurface* surface = nullptr;
    EXPECT_EQ(pool.NewPicture(kHwFrame, &surface), kHwPoolNoFreeSurface);
    int index = -1;
    EXPECT_EQ(pool.GetSurface(&index), kHwPoolTooFewSurfaces);
    pool.SetSurfacesOffered(9);
    EXPECT_EQ(pool.Init(kW, kH, kMaxFrameNum, 4), kHwPoolOk);
    EXPECT_EQ(pool.Count(), 9);
    EXPECT_EQ(pool.Record(8).surfaceIndex, 8);
}

TEST(HwSurfacePool, HoldsBackFourPicturesThenOutputsInOrderCountOrder) {
    HwSurfacePool pool = MakePool(10, 1);
    const int counts[] = {8, 2, 6, 4, 0};
    for (int i = 0; i < 5; ++i) {
        Decode(pool, {counts[i], i, false});
        HwSurface* out = nullptr;
        int waiting = -1;
        const int result = pool.NextOutput(&out, false, &waiting);
        if (i < 4) {
            EXPECT_EQ(result, kHwPoolNothingToOutput);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(waiting, i + 1);
        } else {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->PicOrderCnt[kHwFrame], 0);
            EXPECT_EQ(waiting, 4);
            pool.UnlockSurface(out->surfaceIndex);
        }
    }
    EXPECT_EQ(DrainOrder(pool), (std::vector<int>{2, 4, 6, 8}));
}

TEST(HwSurfacePool, IdrKeepsWaitingPicturesAheadOfIt) {
    HwSurfacePool pool = MakePool(8, 2);
    Decode(pool, {10, 1, false});
    Decode(pool, {12, 2, false});
    Decode(pool, {0, 0, true, true});
    std::vector<int> order = DrainOrder(pool);
    EXPECT_EQ(order, (std::vector<int>{10 - 524, 12 - 524, 0}));
}

TEST(HwSurfacePool, IdrWithoutOutputOfPriorPicturesSparesSurfacesTheCallerHolds) {
    HwSurfacePool pool = MakePool(8, 2);
    HwSurface* shown = Decode(pool, {2, 1, false});
    HwSurface* waiting = Decode(pool, {4, 2, false});
    HwSurface* out = nullptr;
    int count = 0;
    pool.NextOutput(&out, true, &count);  // reported and not unlocked: the caller shows it
    ASSERT_EQ(out, shown);
    int taken = -1;
    ASSERT_EQ(pool.GetSurface(&taken), kHwPoolOk);

    Picture idr{0, 0, true, true};
    idr.marking.no_output_of_prior_pics_flag = 1;
    HwSurface* current = Decode(pool, idr);
    EXPECT_EQ(waiting->state, 0u) << "a picture still waiting is dropped";
    EXPECT_NE(shown->state, 0u) << "the surface on display must not be reused";
    EXPECT_NE(pool.Record(taken).state, 0u);
    // No new picture lands on the shown or taken surfaces until they are given back.
    for (int i = 0; i < 5; ++i) {
        HwSurface* next = Decode(pool, {2 + 2 * i, 1 + i, false});
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, shown);
        EXPECT_NE(next->surfaceIndex, taken);
        EXPECT_NE(next, current);
    }
    pool.UnlockSurface(shown->surfaceIndex);
    pool.ReleaseSurface(taken);
    EXPECT_EQ(shown->state, 0u);
    EXPECT_EQ(pool.Record(taken).state, 0u);
}

TEST(HwSurfacePool, SecondFieldSharesTheRecordOfTheFirst) {
    HwSurfacePool pool = MakePool(8, 2);
    HwSurface* top = Decode(pool, {4, 1, true, false, kHwTopField});
    HwSurface* bottom = Decode(pool, {5, 1, true, false, kHwBottomField});
    EXPECT_EQ(top, bottom);
    EXPECT_EQ(top->state & (kHwLockBits | kHwShortTermBits), kHwLockBits | kHwShortTermBits);
    EXPECT_EQ(top->PicOrderCnt[kHwFrame], 4);
}

TEST(HwSurfacePool, GetSurfaceKeepsASurfaceFromNewPicturesAndReleaseIsBounded) {
    HwSurfacePool pool = MakePool(6, 1);
    int taken = -1;
    ASSERT_EQ(pool.GetSurface(&taken), kHwPoolOk);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(pool.Record(0).state, kHwHandedOut);
    for (int i = 0; i < 5; ++i) {
        HwSurface* surface = Decode(pool, {2 * i, i, false});
        ASSERT_NE(surface, nullptr);
        EXPECT_NE(surface->surfaceIndex, taken);
    }
    // Every surface is now in use: the next picture gets none, and nothing is written into a used one.
    HwSurface* none = reinterpret_cast<HwSurface*>(1);
    EXPECT_EQ(pool.NewPicture(kHwFrame, &none), kHwPoolNoFreeSurface);
    EXPECT_EQ(none, nullptr);
    for (int index : {-1, 6, 1000}) {
        pool.ReleaseSurface(index);
        pool.UnlockSurface(index);
    }
    pool.ReleaseSurface(taken);
    EXPECT_EQ(pool.Record(taken).state, 0u);
}

TEST(HwSurfacePool, SlidingWindowDropsTheOldestShortTermFrame) {
    HwSurfacePool pool = MakePool(8, 2);
    HwSurface* first = Decode(pool, {0, 0, true, true});
    HwSurface* second = Decode(pool, {2, 1});
    HwSurface* third = Decode(pool, {4, 2});
    EXPECT_EQ(first->state & kHwReferenceBits, 0u);
    EXPECT_EQ(second->state & kHwReferenceBits, kHwShortTermBits);
    EXPECT_EQ(third->state & kHwReferenceBits, kHwShortTermBits);
}

TEST(HwSurfacePool, SlidingWindowWrapsFrameNum) {
    HwSurfacePool pool = MakePool(8, 2);
    Decode(pool, {0, 14, true, true});
    HwSurface* f15 = Decode(pool, {2, 15});
    HwSurface* f0 = Decode(pool, {4, 0});  // 14 and 15 wrap to -2 and -1: 14 is the oldest
    EXPECT_EQ(f15->state & kHwReferenceBits, kHwShortTermBits);
    EXPECT_EQ(f0->state & kHwReferenceBits, kHwShortTermBits);
}

TEST(HwSurfacePool, MemoryManagementOnFrames) {
    HwSurfacePool pool = MakePool(10, 4);
    HwSurface* f0 = Decode(pool, {0, 0, true, true});
    HwSurface* f1 = Decode(pool, {2, 1});
    HwSurface* f2 = Decode(pool, {4, 2});
    Picture p{6, 3};
    p.marking.adaptive_ref_pic_marking_mode_flag = 1;
    p.marking.mmco[0] = 1;  // picNumX = 3 - 1 = 2: drop f2
    p.marking.mmcoArg[0] = 0;
    p.marking.mmco[1] = 3;  // picNumX = 3 - 3 = 0: f0 becomes long-term index 1
    p.marking.mmcoArg[1] = 2;
    p.marking.mmcoLongTermIdx[1] = 1;
    HwSurface* f3 = Decode(pool, p);
    EXPECT_EQ(f2->state & kHwReferenceBits, 0u);
    EXPECT_EQ(f0->state & kHwReferenceBits, kHwLongTermBits);
    EXPECT_EQ(f0->LongTermFrameIdx[kHwFrame], 1);
    EXPECT_EQ(f1->state & kHwReferenceBits, kHwShortTermBits);
    EXPECT_EQ(f3->state & kHwReferenceBits, kHwShortTermBits);
    EXPECT_EQ(pool.MaxLongTermFrameIdx(), 1);

    Picture missing{8, 4};
    missing.marking.adaptive_ref_pic_marking_mode_flag = 1;
    missing.marking.mmco[0] = 1;
    missing.marking.mmcoArg[0] = 1;  // picNumX = 2: no longer a reference
    HwSurface* cur = nullptr;
    ASSERT_EQ(pool.NewPicture(kHwFrame, &cur), kHwPoolOk);
    cur->FrameNum[kHwFrame] = 4;
    missing.marking.referenceFlag = 1;
    EXPECT_EQ(pool.MarkPicture(*cur, kHwFrame, missing.marking), kHwPoolMmcoTargetMissing);

    Picture six{10, 5};
    six.marking.adaptive_ref_pic_marking_mode_flag = 1;
    six.marking.mmco[0] = 6;  // the current frame takes index 1 from f0
    six.marking.mmcoArg[0] = 1;
    HwSurface* f5 = Decode(pool, six);
    EXPECT_EQ(f0->state & kHwReferenceBits, 0u);
    EXPECT_EQ(f5->state & kHwReferenceBits, kHwLongTermBits);
}

TEST(HwSurfacePool, MemoryManagementOnFields) {
    HwSurfacePool pool = MakePool(10, 4);
    Decode(pool, {0, 0, true, true, kHwTopField});
    HwSurface* first = Decode(pool, {1, 0, true, false, kHwBottomField});
    Decode(pool, {4, 1, true, false, kHwTopField});
    Picture bottom{5, 1, true, false, kHwBottomField};
    bottom.marking.adaptive_ref_pic_marking_mode_flag = 1;
    // Current bottom field, frame_num 1: CurrPicNum 3. picNumX = 3 - 2 = 1: the top field of frame 0
    // (other parity: 2 x 0 + 0 = 0) is not it; the same parity's frame 0 field is 2 x 0 + 1 = 1.
    bottom.marking.mmco[0] = 1;
    bottom.marking.mmcoArg[0] = 1;
    HwSurface* second = Decode(pool, bottom);
    EXPECT_EQ(first->state & kHwReferenceBits, kHwShortTermTop);
    EXPECT_EQ(second->state & kHwReferenceBits, kHwShortTermBits);
}

}  // namespace
