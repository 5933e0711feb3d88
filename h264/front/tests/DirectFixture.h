// A B macroblock at (1, 1) of a 2 x 2 macroblock frame with its co-located picture, two more references
// and the slice record of the direct derivation, on real frame stores (optionally with field views) whose
// motion arrays the tests fill. RefPicList0 = {poc 0, poc 2, poc 8}, RefPicList1 = {poc 8, poc 0}; the
// current picture has order count 4.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "h264/front/DecodedPicture.h"
#include "h264/front/DirectMotion.h"
#include "h264/front/PictureMotionRows.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace h264_test {

struct DirectFixture {
    explicit DirectFixture(int32_t spatial, int32_t inference = 1, bool withFields = false) {
        for (auto* store : {&current, &col, &ref0, &ref1}) {
            *store = CreateFrameStore(PictureGeometry{32, 32, 16, 16, withFields});
            EXPECT_NE(*store, nullptr);
            if (!withFields) continue;
            (*store)->Frame->TopField = (*store)->TopField.get();
            (*store)->Frame->BottomField = (*store)->BottomField.get();
        }
        Frame(col).RefPicId = 2 * 8;
        Frame(col).PicOrderCnt = 8;
        Frame(ref0).RefPicId = 2 * 0;
        Frame(ref1).RefPicId = 2 * 2;
        Frame(ref1).PicOrderCnt = 2;
        Frame(current).PicOrderCnt = 4;
        list0 = {&Frame(ref0), &Frame(ref1), &Frame(col)};
        list1 = {&Frame(col), &Frame(ref0)};
        ClearMotion(Frame(current));
        ClearMotion(Frame(col));
        rows = std::make_unique<PictureMotionRows>(Frame(current));
        slice.spatial = spatial;
        slice.direct8x8Inference = inference;
        slice.currentPoc = 4;
        slice.numRefIdxL0Active = 3;
        slice.frameLists = {RefPicListView{list0.data(), 3}, RefPicListView{list1.data(), 2}};
        for (DecodedPicture* p : list0)
            scale.push_back(TemporalScaleFactor(4, p->PicOrderCnt, 8));
        slice.scaleFactors = {scale.data(), nullptr, nullptr};
        slice.current = rows->Motion();
        for (auto& refs : caches.refIdx)
            refs.fill(kRefNotAvailable);
        // The macroblock at (1, 1): 4x4 position (4, 4).
        work.mb_x = work.mb_y = 1;
        work.x4 = work.y4 = 4;
        work.CurrMbAddr = 3;
    }
    static DecodedPicture& Frame(std::unique_ptr<FrameStore>& store) { return *store->Frame; }
    static void ClearMotion(DecodedPicture& p) {
        for (int list = 0; list < 2; ++list) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    p.RefIdx[list][r][c] = -1;
                    p.RefId[list][r][c] = 0;
                }
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    p.Mv[list][r][c] = 0;
        }
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.FieldMb[r][c] = 0;
    }
    // Sets the co-located picture's 8x8 block (x8, y8) in list `list`, with one vector for its 4x4 blocks.
    void SetCol(int list, int x8, int y8, int8_t refIdx, int32_t refId, int32_t mv) {
        DecodedPicture& c = Frame(col);
        c.RefIdx[list][y8][x8] = refIdx;
        c.RefId[list][y8][x8] = refId;
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                c.Mv[list][2 * y8 + r][2 * x8 + k] = mv;
    }
    // Runs both steps for a B_Skip macroblock.
    int Derive(int32_t shape = 0) {
        mb.subKind = {kSubDirect, kSubDirect, kSubDirect, kSubDirect};
        EXPECT_EQ(SelectColocated(slice, mb, work, colocated), 0);
        return DeriveDirectMotion(slice, caches, work, shape, colocated, mb);
    }
    int32_t Mv(int list, int x4, int y4) { return Frame(current).Mv[list][4 + y4][4 + x4]; }
    int8_t RefIdx(int list, int q) { return Frame(current).RefIdx[list][2 + q / 2][2 + q % 2]; }
    int32_t RefId(int list, int q) { return Frame(current).RefId[list][2 + q / 2][2 + q % 2]; }

    std::unique_ptr<FrameStore> current, col, ref0, ref1;
    std::vector<DecodedPicture*> list0, list1;
    std::vector<int32_t> scale;
    std::unique_ptr<PictureMotionRows> rows;
    DirectSlice slice;
    MotionCaches caches;
    MbWorkArea work;
    MbInfo mb;
    ColocatedMotion colocated;
};

}  // namespace h264_test
