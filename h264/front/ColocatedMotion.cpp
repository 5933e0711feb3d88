// Choosing the co-located picture and fetching its motion (8.4.1.2.1 of ISO/IEC 14496-10), for frames,
// fields and the frame/field mixtures of MBAFF frames.
#include <cstdlib>

#include "h264/front/DecodedPicture.h"
#include "h264/front/DirectMotion.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace {

// A co-located block: its 4x4 position (rows and columns of the picture whose motion is read) and the 8x8
// entry that holds its reference index.
struct ColBlock {
    int32_t row4, col4, row8, col8;
};

bool Small(int32_t mv) {
    // -1, 0 and 1 plus one are 0..2 as unsigned 16-bit values.
    return static_cast<uint16_t>(MvX(mv) + 1) <= 2 && static_cast<uint16_t>(MvY(mv) + 1) <= 2;
}

// colZeroFlag without the test of RefPicList1[0] (the derivation applies that): the block refers to index 0
// with a vector within one quarter sample; list 0 of a long-term picture counts as moving when asked.
bool Still(const DecodedPicture& c, ColBlock b, bool longTermTest) {
    if (c.RefIdx[0][b.row8][b.col8] < 0)
        return c.RefIdx[1][b.row8][b.col8] == 0 && Small(c.Mv[1][b.row4][b.col4]);
    if (longTermTest && c.LongTerm) return false;
    return c.RefIdx[0][b.row8][b.col8] == 0 && Small(c.Mv[0][b.row4][b.col4]);
}

// Fetches one co-located block into block slot `slot` (and, for temporal mode, quadrant q's reference); in
// spatial mode it marks `blocks` still when it is.
void FetchBlock(const DirectSlice& slice, const DecodedPicture& c, ColBlock b, int q, int slot,
                uint16_t blocks, bool longTermTest, bool fetchReference, ColocatedMotion& col) {
    if (slice.spatial) {
        if (Still(c, b, longTermTest)) col.ColStill |= blocks;
        return;
    }
    const int list = c.RefIdx[0][b.row8][b.col8] < 0 ? 1 : 0;
    if (fetchReference) {
        col.ColRefIdx[q] = c.RefIdx[list][b.row8][b.col8];
        col.ColRefId[q] = c.RefId[list][b.row8][b.col8];
    }
    col.ColMv[slot] = c.Mv[list][b.row4][b.col4];
}

constexpr int kQuadrantSlot[4] = {0, 2, 8, 10};

bool DirectQuadrant(const MbInfo& mb, int q) {
    return mb.subKind[q] == kSubDirect;
}

// The four corner blocks of the co-located macroblock at 4x4 position (y, x4), as spatial direct with
// direct_8x8_inference_flag reads them: each quadrant's still test from row pointers fetched once.
void FetchStillCorners(const MbInfo& mb, const DecodedPicture& c, int32_t y, int32_t x4,
                       ColocatedMotion& col) {
    const int32_t y8 = y / 2, x8 = x4 / 2;
    // List 0 of a long-term picture counts as moving: its index then never matches 0.
    const int8_t movingList0 = c.LongTerm ? -1 : 0;
    uint16_t still = 0;
    for (int r = 0; r < 2; ++r) {
        const int8_t* ref0 = c.RefIdx[0][y8 + r] + x8;
        const int8_t* ref1 = c.RefIdx[1][y8 + r] + x8;
        const int32_t* mv0 = c.Mv[0][y + 3 * r] + x4;
        const int32_t* mv1 = c.Mv[1][y + 3 * r] + x4;
        for (int k = 0; k < 2; ++k) {
            // The list the block uses (list 1 when list 0 is unused), without branches.
            const bool list1 = ref0[k] < 0;
            const int8_t refIdx = list1 ? ref1[k] : static_cast<int8_t>(ref0[k] | movingList0);
            const int32_t mv = list1 ? mv1[3 * k] : mv0[3 * k];
            if (refIdx == 0 && Small(mv)) still |= kQuadrantBlocks[2 * r + k];
        }
    }
    for (int q = 0; q < 4; ++q)
        if (DirectQuadrant(mb, q)) col.ColStill |= still & kQuadrantBlocks[q];
}

// A co-located macroblock of one 16x16 block with direct_8x8_inference_flag 1: every corner reads the same
// motion, so one cell fills the record.
void FetchWhole(const DirectSlice& slice, const MbInfo& mb, const DecodedPicture& c, int32_t y, int32_t x4,
                ColocatedMotion& col) {
    const ColBlock corner = {y, x4, y / 2, x4 / 2};
    if (slice.spatial) {
        if (!Still(c, corner, true)) return;
        for (int q = 0; q < 4; ++q)
            if (DirectQuadrant(mb, q)) col.ColStill |= kQuadrantBlocks[q];
        return;
    }
    FetchBlock(slice, c, corner, 0, 0, kQuadrantBlocks[0], true, true, col);
    for (int q = 1; q < 4; ++q) {
        col.ColRefIdx[q] = col.ColRefIdx[0];
        col.ColRefId[q] = col.ColRefId[0];
        col.ColMv[kQuadrantSlot[q]] = col.ColMv[0];
    }
}

// Frame-to-frame or field-to-field. colKind: the co-located macroblock's kind (MbKind) when known, else -1.
void FetchSameStructure(const DirectSlice& slice, const MbInfo& mb, const DecodedPicture& c, int32_t y,
                        int32_t x4, ColocatedMotion& col, int32_t colKind = -1) {
    col.ColIsField = c.FieldMb[y / 4][x4 / 4];
    if (slice.direct8x8Inference) {
        // An intra macroblock uses neither list: it is never still.
        if (slice.spatial && IsIntraKind(colKind)) return;
        if (colKind == kMb16x16) return FetchWhole(slice, mb, c, y, x4, col);
    }
    if (slice.spatial && slice.direct8x8Inference) return FetchStillCorners(mb, c, y, x4, col);
    for (int q = 0; q < 4; ++q) {
        if (!DirectQuadrant(mb, q)) continue;
        if (slice.direct8x8Inference) {
            const int32_t row = y + 3 * (q / 2), column = x4 + 3 * (q % 2);
            FetchBlock(slice, c, {row, column, row / 2, column / 2}, q, kQuadrantSlot[q], kQuadrantBlocks[q],
                       true, true, col);
            continue;
        }
        for (int b = 0; b < 4; ++b) {
            const int32_t row = y + 2 * (q / 2) + b / 2, column = x4 + 2 * (q % 2) + b % 2;
            const int slot = kQuadrantSlot[q] + 4 * (b / 2) + b % 2;
            FetchBlock(slice, c, {row, column, row / 2, column / 2}, q, slot, uint16_t(1u << slot), false,
                       b == 0, col);
        }
    }
}

// The corners of the co-located macroblocks of another structure, vertical vectors scaled afterwards.
void FetchCorners(const DirectSlice& slice, const MbInfo& mb, const DecodedPicture& c,
                  const std::array<ColBlock, 4>& corners, ColocatedMotion& col) {
    // A stream that mixes fields with direct_8x8_inference_flag 0 (which the standard rules out) reads
    // every block of a quadrant: they are zero.
    if (!slice.spatial && !slice.direct8x8Inference) col.ColMv.fill(0);
    for (int q = 0; q < 4; ++q)
        if (DirectQuadrant(mb, q))
            FetchBlock(slice, c, corners[q], q, kQuadrantSlot[q], kQuadrantBlocks[q], true, true, col);
}

void ScaleVertical(const MbInfo& mb, ColocatedMotion& col, bool toField) {
    for (int q = 0; q < 4; ++q) {
        if (!DirectQuadrant(mb, q)) continue;
        int32_t& mv = col.ColMv[kQuadrantSlot[q]];
        const int32_t y = MvY(mv);
        mv = PackMv(MvX(mv), static_cast<int16_t>(toField ? y / 2 : y * 2));
    }
}

// Current field (or field macroblock) over co-located frame macroblocks; y is the field's 4x4 row.
void FetchFrameToField(const DirectSlice& slice, const MbInfo& mb, const DecodedPicture& frame, int32_t y,
                       int32_t x4, ColocatedMotion& col) {
    col.ColIsField = 0;
    const int32_t upper = 2 * y, lower = 2 * y + 6, left = x4, right = x4 + 3;
    const std::array<ColBlock, 4> corners = {
        ColBlock{upper, left, y, left / 2}, ColBlock{upper, right, y, right / 2},
        ColBlock{lower, left, y + 3, left / 2}, ColBlock{lower, right, y + 3, right / 2}};
    FetchCorners(slice, mb, frame, corners, col);
    if (!slice.spatial) ScaleVertical(mb, col, true);
}

// Current frame macroblock over a co-located field.
void FetchFieldToFrame(const DirectSlice& slice, const MbInfo& mb, const DecodedPicture& field, int32_t y4,
                       int32_t x4, ColocatedMotion& col) {
    col.ColIsField = 1;
    const int32_t m = y4 / 4, upper = y4 / 2, lower = y4 / 2 + 1, left = x4, right = x4 + 3;
    const std::array<ColBlock, 4> corners = {
        ColBlock{upper, left, m, left / 2}, ColBlock{upper, right, m, right / 2},
        ColBlock{lower, left, m, left / 2}, ColBlock{lower, right, m, right / 2}};
    FetchCorners(slice, mb, field, corners, col);
    if (slice.spatial) return;
    ScaleVertical(mb, col, false);
    for (int32_t& id : col.ColRefId)
        id &= ~1;  // the frame of the referenced field
}

}  // namespace

int SelectColocated(const DirectSlice& slice, const MbInfo& mb, const MbWorkArea& work,
                    ColocatedMotion& col) {
    const RefPicListView& list1 = slice.frameLists[1];
    if (list1.count <= 0 || !list1.entries[0]) return -1;
    const DecodedPicture* p1 = list1.entries[0];
    if (slice.fieldPic) {
        const int32_t parity = slice.bottomField ? 2 : 1;
        if (p1->Structure != parity && p1->CodedAsFrame && p1->Frame)
            p1 = parity == 1 ? p1->Frame->TopField : p1->Frame->BottomField;
        if (!p1) return -1;
        if (p1->FieldMb[work.mb_y][work.mb_x] == 0 && p1->Frame)
            FetchFrameToField(slice, mb, *p1->Frame, work.y4, work.x4, col);
        else
            FetchSameStructure(slice, mb, *p1, work.y4, work.x4, col);
        return 0;
    }
    if (slice.mbaff && mb.fieldFlag) {
        const int32_t bottom = work.CurrMbAddr % 2;
        const int32_t fieldRow = (work.y4 - 4 * bottom) / 2;
        if (p1->FieldMb[work.mb_y - bottom][work.mb_x] == 0) {
            FetchFrameToField(slice, mb, *p1, fieldRow, work.x4, col);
            return 0;
        }
        const DecodedPicture* field = bottom ? p1->BottomField : p1->TopField;
        if (!field) return -1;
        // A field pair of an MBAFF frame: the macroblock of this parity has the current one's address. The
        // kinds of a frame made of two coded fields are in raster order and are not read.
        const int32_t colKind = p1->CodedAsFrame ? p1->MbType[static_cast<size_t>(work.CurrMbAddr)] : -1;
        FetchSameStructure(slice, mb, *field, fieldRow, work.x4, col, colKind);
        return 0;
    }
    if (p1->FieldMb[work.mb_y][work.mb_x] == 1) {
        if (!p1->TopField || !p1->BottomField) return -1;
        const bool top = std::abs(slice.currentPoc - p1->TopField->PicOrderCnt) <
                         std::abs(slice.currentPoc - p1->BottomField->PicOrderCnt);
        FetchFieldToFrame(slice, mb, top ? *p1->TopField : *p1->BottomField, work.y4, work.x4, col);
        return 0;
    }
    // A frame over a frame: the co-located macroblock has the current one's address, and its kind says
    // whether it holds one motion (P_Skip is kMbSkipOrDirect as B_Skip is, and is read per corner).
    FetchSameStructure(slice, mb, *p1, work.y4, work.x4, col,
                       p1->MbType[static_cast<size_t>(work.CurrMbAddr)]);
    return 0;
}
