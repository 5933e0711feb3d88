// Temporal direct across frame and field structures: a frame macroblock whose co-located pair was coded as
// fields, and a field picture whose co-located picture is the other field of a frame-coded picture.
#include <gtest/gtest.h>

#include "h264/front/tests/DirectFixture.h"

namespace {

using h264_test::DirectFixture;

// Co-located field `g` refers, at the corner of the current macroblock's quadrant 0, to a field of the
// poc-0 picture with vector (x, y).
void SetFieldCorner(DecodedPicture& g, int32_t x, int32_t y) {
    g.RefIdx[0][1][2] = 0;
    g.RefId[0][1][2] = 1;  // the bottom field of the picture at order count 0
    g.Mv[0][2][4] = PackMv(x, y);
}

TEST(TemporalDirectFields, FrameMacroblockOverAFieldPairDoublesTheVerticalVectorOfTheCloserField) {
    struct Case {
        int32_t topPoc, bottomPoc;
        bool topChosen;
    };
    for (const Case c : {Case{7, 9, true}, Case{2, 6, false} /* a tie takes the bottom field */}) {
        DirectFixture f(0, 1, true);
        DecodedPicture& col = f.Frame(f.col);
        col.FieldMb[1][1] = 1;
        col.TopField->PicOrderCnt = c.topPoc;
        col.BottomField->PicOrderCnt = c.bottomPoc;
        SetFieldCorner(c.topChosen ? *col.TopField : *col.BottomField, 5, 3);
        SetFieldCorner(c.topChosen ? *col.BottomField : *col.TopField, 40, 40);
        ASSERT_EQ(f.Derive(), 0);
        EXPECT_EQ(f.colocated.ColIsField, 1);
        // mvCol (5, 6) after doubling; DistScaleFactor 128; the referenced field's frame is RefPicList0[0].
        EXPECT_EQ(f.RefIdx(0, 0), 0) << c.topPoc;
        EXPECT_EQ(f.Mv(0, 0, 0), PackMv(3, 3)) << c.topPoc;
        EXPECT_EQ(f.Mv(1, 1, 1), PackMv(-2, -3)) << c.topPoc;
    }
}

TEST(TemporalDirectFields, FieldOverTheOtherFieldOfAFrameCodedPictureHalvesTheFramesVector) {
    DirectFixture f(0, 1, true);
    DecodedPicture& col = f.Frame(f.col);
    col.CodedAsFrame = col.TopField->CodedAsFrame = col.BottomField->CodedAsFrame = 1;
    col.BottomField->RefPicId = 17;
    col.TopField->RefPicId = 16;
    DecodedPicture& ref0Top = *f.ref0->TopField;
    ref0Top.RefPicId = 0;
    // The frame's co-located corner (4x4 row 0, column 4) refers to the poc-0 frame with (4, -7).
    col.RefIdx[0][0][2] = 0;
    col.RefId[0][0][2] = 0;
    col.Mv[0][0][4] = PackMv(4, -7);

    // The current picture is a top field; RefPicList1[0] is the bottom field of the co-located frame.
    DecodedPicture* fieldList0[] = {&ref0Top};
    DecodedPicture* fieldList1[] = {col.BottomField};
    f.slice.fieldPic = 1;
    f.slice.bottomField = 0;
    f.slice.frameLists = {RefPicListView{fieldList0, 1}, RefPicListView{fieldList1, 1}};
    f.scale = {TemporalScaleFactor(4, 0, 8)};
    f.slice.scaleFactors = {f.scale.data(), nullptr, nullptr};
    PictureMotionRows fieldRows(*f.current->TopField);
    f.slice.current = fieldRows.Motion();
    f.work.mb_x = 1;
    f.work.mb_y = 0;
    f.work.x4 = 4;
    f.work.y4 = 0;
    f.work.CurrMbAddr = 1;
    f.mb.subKind = {kSubDirect, kSubDirect, kSubDirect, kSubDirect};
    ASSERT_EQ(SelectColocated(f.slice, f.mb, f.work, f.colocated), 0);
    EXPECT_EQ(f.colocated.ColIsField, 0);
    EXPECT_EQ(f.colocated.ColMv[0], PackMv(4, -3)) << "the vertical component halved toward 0";
    ASSERT_EQ(DeriveDirectMotion(f.slice, f.caches, f.work, 0, f.colocated, f.mb), 0);
    const DecodedPicture& field = *f.current->TopField;
    EXPECT_EQ(field.RefIdx[0][0][2], 0);
    EXPECT_EQ(field.RefId[0][0][2], 0) << "found by the identity with the parity bit cleared";
    EXPECT_EQ(field.RefId[1][0][2], 17);
    EXPECT_EQ(field.Mv[0][0][4], PackMv(2, -1));
    EXPECT_EQ(field.Mv[1][1][5], PackMv(-2, 2));
}

}  // namespace
