/*
 * Checks which surfaces HwSurfacePool hands out, outputs and frees, mostly by decoding made-up
 * pictures through Decode and reading the state bits of the records it returns. A surface can be
 * held for several reasons at once: it is used for reference, waits for output, is locked by the
 * caller, or was taken with GetSurface. It is free again when its state is 0. The later tests
 * follow the reference bits alone, through the sliding window and explicit marking commands on
 * frames and fields.
 */
#include <gtest/gtest.h>

#include <vector>

#include "h264/hw/HwSurfacePool.h"
#include "h264/hw/tests/PoolPictures.h"

namespace {

using namespace hw_test;

// Empties the pool's output queue and returns the order counts as they come out. The true argument
// asks for pictures without holding any back, and a null surface ends the loop. Unlocking each one
// gives it back as a caller would after showing it.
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
    // 4 reference frames need 4 + 5 = 9 surfaces, so 8 is one too few.
    pool.SetSurfacesOffered(8);
    EXPECT_EQ(pool.Init(kW, kH, 4), kHwPoolTooFewSurfaces);
    // A refused Init leaves an empty pool, and later calls report an error and do not touch a
    // record.
    EXPECT_EQ(pool.Count(), 0);
    HwSurface* surface = nullptr;
    EXPECT_EQ(pool.NewPicture(kHwFrame, &surface), kHwPoolNoFreeSurface);
    int index = -1;
    EXPECT_EQ(pool.GetSurface(&index), kHwPoolTooFewSurfaces);
    pool.SetSurfacesOffered(9);
    EXPECT_EQ(pool.Init(kW, kH, 4), kHwPoolOk);
    EXPECT_EQ(pool.Count(), 9);
    EXPECT_EQ(pool.Record(8).surfaceIndex, 8);
}

TEST(HwSurfacePool, HoldsBackFourPicturesThenOutputsInOrderCountOrder) {
    PoolWithReferences p(10, 1);
    HwSurfacePool& pool = p.pool;
    // With 8, 2, 6 and 4 waiting, nothing may go out yet, as a smaller count can still arrive. The
    // fifth picture brings 0, which is output at once and leaves four waiting.
    const int counts[] = {8, 2, 6, 4, 0};
    for (int i = 0; i < 5; ++i) {
        Decode(p, {counts[i], i, false});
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
    PoolWithReferences p(8, 2);
    HwSurfacePool& pool = p.pool;
    Decode(p, {10, 1, false});
    Decode(p, {12, 2, false});
    Decode(p, {0, 0, true, true});
    std::vector<int> order = DrainOrder(pool);
    // The waiting counts are lowered to -514 and -512, so they sort ahead of the new picture's 0
    // and keep their own order.
    EXPECT_EQ(order, (std::vector<int>{10 - 524, 12 - 524, 0}));
}

TEST(HwSurfacePool, IdrWithoutOutputOfPriorPicturesSparesSurfacesTheCallerHolds) {
    PoolWithReferences p(8, 2);
    HwSurfacePool& pool = p.pool;
    HwSurface* shown = Decode(p, {2, 1, false});
    HwSurface* waiting = Decode(p, {4, 2, false});
    HwSurface* out = nullptr;
    int count = 0;
    pool.NextOutput(&out, true, &count);  // reported and not unlocked: the caller shows it
    ASSERT_EQ(out, shown);
    // Taken before the IDR, so that it has to spare a surface held through GetSurface as well as
    // one held for display.
    int taken = -1;
    ASSERT_EQ(pool.GetSurface(&taken), kHwPoolOk);

    Picture idr{0, 0, true, true};
    idr.no_output_of_prior_pics_flag = 1;
    HwSurface* current = Decode(p, idr);
    EXPECT_EQ(waiting->state, 0u) << "a picture still waiting is dropped";
    EXPECT_NE(shown->state, 0u) << "the surface on display must not be reused";
    EXPECT_NE(pool.Record(taken).state, 0u);
    // No new picture lands on the shown or taken surfaces until they are given back.
    for (int i = 0; i < 5; ++i) {
        // Of 8 surfaces, shown, taken and current are in use, which leaves exactly 5. All five
        // pictures find a place because the dropped picture's surface is free again.
        HwSurface* next = Decode(p, {2 + 2 * i, 1 + i, false});
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, shown);
        EXPECT_NE(next->surfaceIndex, taken);
        EXPECT_NE(next, current);
    }
    // The two holds end through different calls: UnlockSurface for a picture that was output,
    // ReleaseSurface for a surface from GetSurface.
    pool.UnlockSurface(shown->surfaceIndex);
    pool.ReleaseSurface(taken);
    EXPECT_EQ(shown->state, 0u);
    EXPECT_EQ(pool.Record(taken).state, 0u);
}

TEST(HwSurfacePool, SecondFieldSharesTheRecordOfTheFirst) {
    PoolWithReferences p(8, 2, true);
    HwSurface* top = Decode(p, {4, 1, true, false, kHwTopField});
    HwSurface* bottom = Decode(p, {5, 1, true, false, kHwBottomField});
    EXPECT_EQ(top, bottom);
    // Both lock bits and both short-term bits must be set, which shows that the second field added
    // its marks to the first one's.
    EXPECT_EQ(top->state & (kHwLockBits | kHwShortTermBits), kHwLockBits | kHwShortTermBits);
    // The frame's order count is the smaller of its fields' counts, 4 and 5.
    EXPECT_EQ(top->PicOrderCnt[kHwFrame], 4);
}

TEST(HwSurfacePool, GetSurfaceKeepsASurfaceFromNewPicturesAndReleaseIsBounded) {
    // 6 surfaces are the minimum for 1 reference frame. One taken surface and five pictures fill
    // the pool.
    PoolWithReferences p(6, 1);
    HwSurfacePool& pool = p.pool;
    int taken = -1;
    ASSERT_EQ(pool.GetSurface(&taken), kHwPoolOk);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(pool.Record(0).state, kHwHandedOut);
    for (int i = 0; i < 5; ++i) {
        HwSurface* surface = Decode(p, {2 * i, i, false});
        ASSERT_NE(surface, nullptr);
        EXPECT_NE(surface->surfaceIndex, taken);
    }
    // Every surface is now in use: the next picture gets none, and nothing is written into a used one.
    HwSurface* none = reinterpret_cast<HwSurface*>(1);
    EXPECT_EQ(pool.NewPicture(kHwFrame, &none), kHwPoolNoFreeSurface);
    EXPECT_EQ(none, nullptr);
    // Valid indices are 0 to 5, so 6 is the first one past the end. Both calls must ignore such
    // values.
    for (int index : {-1, 6, 1000}) {
        pool.ReleaseSurface(index);
        pool.UnlockSurface(index);
    }
    pool.ReleaseSurface(taken);
    EXPECT_EQ(pool.Record(taken).state, 0u);
}

TEST(HwSurfacePool, SlidingWindowDropsTheOldestShortTermFrame) {
    PoolWithReferences p(8, 2);
    HwSurface* first = Decode(p, {0, 0, true, true});
    HwSurface* second = Decode(p, {2, 1});
    HwSurface* third = Decode(p, {4, 2});
    // The window holds 2 frames, so the third pushes out frame_num 0. The mask leaves out the
    // other state bits, since a picture may still wait for output after its use as a reference
    // ends.
    EXPECT_EQ(first->state & kHwReferenceBits, 0u);
    EXPECT_EQ(second->state & kHwReferenceBits, kHwShortTermBits);
    EXPECT_EQ(third->state & kHwReferenceBits, kHwShortTermBits);
}

TEST(HwSurfacePool, SlidingWindowWrapsFrameNum) {
    PoolWithReferences p(8, 2);
    Decode(p, {0, 14, true, true});
    HwSurface* f15 = Decode(p, {2, 15});
    HwSurface* f0 = Decode(p, {4, 0});  // 14 and 15 wrap to -2 and -1: 14 is the oldest
    // Both later frames stay within the window of 2, so the frame that left is the one with
    // frame_num 14.
    EXPECT_EQ(f15->state & kHwReferenceBits, kHwShortTermBits);
    EXPECT_EQ(f0->state & kHwReferenceBits, kHwShortTermBits);
}

TEST(HwSurfacePool, MemoryManagementOnFrames) {
    PoolWithReferences p(10, 4);
    HwSurface* f0 = Decode(p, {0, 0, true, true});
    HwSurface* f1 = Decode(p, {2, 1});
    HwSurface* f2 = Decode(p, {4, 2});
    // picNumX = 3 - 1 = 2: drop f2; picNumX = 3 - 3 = 0: f0 becomes long-term index 1.
    HwSurface* f3 = Decode(p, {6, 3, true, false, kHwFrame, {{1, 0, 0, 0, 0}, {3, 2, 0, 1, 0}}});
    EXPECT_EQ(f2->state & kHwReferenceBits, 0u);
    EXPECT_EQ(f0->state & kHwReferenceBits, kHwLongTermBits);
    // Stores are indexed by surface index, so a surface and its reference marking share one
    // number.
    EXPECT_EQ(p.refs.Manager()->Stores[static_cast<size_t>(f0->surfaceIndex)]->LongTermFrameIdx, 1);
    EXPECT_EQ(f1->state & kHwReferenceBits, kHwShortTermBits);
    EXPECT_EQ(f3->state & kHwReferenceBits, kHwShortTermBits);

    // picNumX = 4 - 2 = 2 is no longer a reference: the command changes nothing.
    HwSurface* f4 = Decode(p, {8, 4, true, false, kHwFrame, {{1, 1, 0, 0, 0}}});
    // f0 has become long-term, so a short-term command must not reach it. Four frames are now
    // marked, which is the limit of 4.
    EXPECT_EQ(f0->state & kHwReferenceBits, kHwLongTermBits);
    for (const HwSurface* shortTerm : {f1, f3, f4})
        EXPECT_EQ(shortTerm->state & kHwReferenceBits, kHwShortTermBits);

    HwSurface* f5 = Decode(p, {10, 5, true, false, kHwFrame, {{6, 0, 0, 1, 0}}});  // takes index 1 from f0
    // A long-term index belongs to one frame at a time, so f0 loses its marking when f5 takes
    // index 1, and the total stays at 4.
    EXPECT_EQ(f0->state & kHwReferenceBits, 0u);
    EXPECT_EQ(f5->state & kHwReferenceBits, kHwLongTermBits);
}

TEST(HwSurfacePool, MemoryManagementOnFields) {
    PoolWithReferences p(10, 4, true);
    Decode(p, {0, 0, true, true, kHwTopField});
    // The second field returns the record it shares with the first, so this pointer shows the
    // marks of both fields of frame 0.
    HwSurface* first = Decode(p, {1, 0, true, false, kHwBottomField});
    Decode(p, {4, 1, true, false, kHwTopField});
    // Current bottom field, frame_num 1: CurrPicNum 3. picNumX = 3 - 2 = 1: the top field of frame 0
    // (other parity: 2 x 0 + 0 = 0) is not it; the same parity's frame 0 field is 2 x 0 + 1 = 1.
    HwSurface* second = Decode(p, {5, 1, true, false, kHwBottomField, {{1, 1, 0, 0, 0}}});
    // Dropping one field clears that parity's bit alone: the top field of frame 0 stays a
    // reference.
    EXPECT_EQ(first->state & kHwReferenceBits, kHwShortTermTop);
    EXPECT_EQ(second->state & kHwReferenceBits, kHwShortTermBits);
}

}  // namespace
