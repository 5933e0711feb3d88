// The direct blocks' reference indices, vectors and directions (8.4.1.2.2 spatial, 8.4.1.2.3 temporal).
#include "h264/front/DirectMotion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "h264/front/DecodedPicture.h"
#include "h264/front/SkipAndDirectMv.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace {

int32_t Clip3(int32_t low, int32_t high, int32_t value) {
    return std::min(high, std::max(low, value));
}

// The lists and scale factors a macroblock uses: a field macroblock of an MBAFF frame takes the field lists
// of its place in the pair.
struct MbLists {
    const RefPicListView* lists;
    const int32_t* scaleFactors;
};

MbLists ListsOf(const DirectSlice& slice, const MbInfo& mb, const MbWorkArea& work) {
    if (slice.mbaff && mb.fieldFlag) {
        const int bottom = work.CurrMbAddr % 2;
        return {slice.fieldLists[bottom].data(), slice.scaleFactors[1 + bottom]};
    }
    return {slice.frameLists.data(), slice.scaleFactors[0]};
}

// The motion of the macroblock's direct quadrants, gathered before it is written to the picture. Only the
// direct quadrants' entries are set and read.
struct DirectResult {
    std::array<std::array<int8_t, 4>, 2> refIdx;  // per list and quadrant
    std::array<std::array<int32_t, 4>, 2> refId;  // per list and quadrant
    std::array<std::array<int32_t, 16>, 2> mv;    // per list, 4x4 blocks in raster order
    std::array<uint8_t, 4> predFlags;
};

// Raster index (within the macroblock) of block b (0..3, raster) of quadrant q.
int RasterBlock(int q, int b) {
    return 8 * (q / 2) + 2 * (q % 2) + 4 * (b / 2) + b % 2;
}

// Co-located slot of block b of quadrant q: its own (4x4 granularity) or the quadrant's top-left one.
int ColSlot(int q, int b, bool perBlock) {
    return perBlock ? RasterBlock(q, b) : RasterBlock(q, 0);
}

// Quadrant q on both lists at index 0 with zero vectors.
void DefaultBoth(DirectResult& out, const RefPicListView* lists, int q) {
    for (int list = 0; list < 2; ++list) {
        out.refIdx[list][q] = 0;
        out.refId[list][q] = lists[list].entries[0]->RefPicId;
        for (int b = 0; b < 4; ++b)
            out.mv[list][RasterBlock(q, b)] = 0;
    }
    out.predFlags[q] = kPredBi;
}

// Per 4-bit row of a block mask: all ones in the lanes whose bit is clear.
constexpr std::array<std::array<int32_t, 4>, 16> kKeptLanes = [] {
    std::array<std::array<int32_t, 4>, 16> lanes = {};
    for (int bits = 0; bits < 16; ++bits)
        for (int k = 0; k < 4; ++k)
            lanes[bits][k] = bits & (1 << k) ? 0 : -1;
    return lanes;
}();

// At 8x8 granularity each quadrant takes the still flag of its corner block.
uint16_t QuadrantCorners(uint16_t still) {
    // Each corner's bit times its quadrant's mask: whether a co-located block is still follows the
    // picture's content, not a pattern a branch predictor learns.
    uint32_t blocks = 0;
    for (int q = 0; q < 4; ++q)
        blocks |= ((static_cast<uint32_t>(still) >> RasterBlock(q, 0)) & 1u) * kQuadrantBlocks[q];
    return static_cast<uint16_t>(blocks);
}

// The macroblock's rows in the current picture's motion, each pointer read once before any store: the byte
// copies into the rows could otherwise change the pointers, for all the compiler knows.
struct MbMotionRows {
    MbMotionRows(const PictureMotion& motion, const MbWorkArea& work) {
        const int32_t x4 = work.x4, y4 = work.y4, x8 = x4 / 2, y8 = y4 / 2;
        for (int list = 0; list < 2; ++list) {
            for (int r = 0; r < 4; ++r)
                mv[list][r] = motion.mv[list][y4 + r] + x4;
            for (int r = 0; r < 2; ++r) {
                refIdx[list][r] = motion.refIdx[list][y8 + r] + x8;
                refId[list][r] = motion.refId[list][y8 + r] + x8;
            }
        }
    }
    int32_t* mv[2][4];     // 4x4 rows, from the macroblock's first column
    int8_t* refIdx[2][2];  // 8x8 rows
    int32_t* refId[2][2];
};

// One list of spatial direct for the whole macroblock: the index, its identity, the vector, and the blocks
// (raster mask) whose vector is zeroed over a still co-located block.
struct SpatialList {
    int8_t refIdx = 0;
    int32_t refId = 0;
    int32_t mv = 0;
    uint16_t zeroed = 0;
};

struct SpatialChoice {
    std::array<SpatialList, 2> lists;
    uint8_t predFlags = kPredBi;
};

// Spatial direct: one choice of indices and vectors for the whole macroblock, the index-0 vectors zeroed
// over still co-located blocks; both lists at index 0 with zero vectors when the neighbours use neither.
SpatialChoice ChooseSpatial(const RefPicListView* lists, const SpatialDirectPrediction& prediction,
                            const ColocatedMotion& col, bool perBlock) {
    SpatialChoice choice;
    if (prediction.refIdx[0] < 0 && prediction.refIdx[1] < 0) {
        for (int list = 0; list < 2; ++list)
            choice.lists[list].refId = lists[list].entries[0]->RefPicId;
        return choice;
    }
    const bool shortTermCol = !lists[1].entries[0]->LongTerm;
    const uint16_t still = perBlock ? col.ColStill : QuadrantCorners(col.ColStill);
    for (int list = 0; list < 2; ++list) {
        const int8_t refIdx = prediction.refIdx[list];
        SpatialList& l = choice.lists[list];
        l.refIdx = refIdx;
        if (refIdx < 0) {
            l.refId = 0;
            continue;
        }
        l.refId = lists[list].entries[refIdx]->RefPicId;
        l.mv = prediction.mv[list];
        l.zeroed = refIdx == 0 && shortTermCol ? still : 0;
    }
    choice.predFlags = prediction.refIdx[0] >= 0 && prediction.refIdx[1] >= 0 ? kPredBi
                       : prediction.refIdx[0] >= 0                            ? kPredL0
                                                                              : kPredL1;
    return choice;
}

// Row r (0..3) of the list's vectors.
std::array<int32_t, 4> SpatialRow(const SpatialList& l, int r) {
    const auto& kept = kKeptLanes[(l.zeroed >> (4 * r)) & 0xF];
    std::array<int32_t, 4> row;
    for (int k = 0; k < 4; ++k)
        row[k] = l.mv & kept[k];
    return row;
}

// A macroblock whose four quadrants are direct: its rows written straight from the choice.
// One list at a time: its row pointers are read before its stores, and few enough stay live that none is
// spilled.
void StoreSpatialMacroblock(const SpatialChoice& choice, const PictureMotion& motion,
                            const MbWorkArea& work) {
    const int32_t x4 = work.x4, y4 = work.y4, x8 = x4 / 2, y8 = y4 / 2;
    for (int list = 0; list < 2; ++list) {
        int32_t* const* const mvRows = motion.mv[list] + y4;
        int32_t* const mv[4] = {mvRows[0] + x4, mvRows[1] + x4, mvRows[2] + x4, mvRows[3] + x4};
        int8_t* const refIdx[2] = {motion.refIdx[list][y8] + x8, motion.refIdx[list][y8 + 1] + x8};
        int32_t* const refId[2] = {motion.refId[list][y8] + x8, motion.refId[list][y8 + 1] + x8};
        const SpatialList& l = choice.lists[list];
        for (int r = 0; r < 4; ++r) {
            const std::array<int32_t, 4> row = SpatialRow(l, r);
            std::memcpy(mv[r], row.data(), sizeof row);
        }
        const int8_t refIdxs[2] = {l.refIdx, l.refIdx};
        const int32_t refIds[2] = {l.refId, l.refId};
        for (int r = 0; r < 2; ++r) {
            std::memcpy(refIdx[r], refIdxs, sizeof refIdxs);
            std::memcpy(refId[r], refIds, sizeof refIds);
        }
    }
}

// The choice gathered for some of the quadrants.
void GatherSpatial(const SpatialChoice& choice, DirectResult& out) {
    for (int list = 0; list < 2; ++list) {
        const SpatialList& l = choice.lists[list];
        out.refIdx[list].fill(l.refIdx);
        out.refId[list].fill(l.refId);
        for (int r = 0; r < 4; ++r) {
            const std::array<int32_t, 4> row = SpatialRow(l, r);
            std::copy(row.begin(), row.end(), out.mv[list].begin() + 4 * r);
        }
    }
    out.predFlags.fill(choice.predFlags);
}

int16_t ScaledComponent(int32_t factor, int16_t colComponent) {
    return static_cast<int16_t>((factor * colComponent + 128) >> 8);
}

void DeriveTemporal(DirectResult& out, const DirectSlice& slice, const MbLists& mbLists, bool fieldMb,
                    const ColocatedMotion& col, int q, bool perBlock) {
    const RefPicListView* lists = mbLists.lists;
    if (col.ColRefIdx[q] < 0) return DefaultBoth(out, lists, q);
    // A field macroblock of an MBAFF frame has twice the active entries, as in its reference indices.
    const int32_t active = slice.mbaff && fieldMb ? 2 * slice.numRefIdxL0Active : slice.numRefIdxL0Active;
    const int32_t searched = std::min(active, lists[0].count);
    const bool clearParity = fieldMb && !col.ColIsField;
    int8_t refIdxL0 = 0;
    for (int32_t i = 0; i < searched; ++i) {
        const DecodedPicture* entry = lists[0].entries[i];
        if (entry && (clearParity ? entry->RefPicId & ~1 : entry->RefPicId) == col.ColRefId[q]) {
            refIdxL0 = static_cast<int8_t>(i);
            break;
        }
    }
    const DecodedPicture& ref0 = *lists[0].entries[refIdxL0];
    const int32_t factor = mbLists.scaleFactors ? mbLists.scaleFactors[refIdxL0] : kNoScaleFactor;
    const bool unscaled = factor == kNoScaleFactor || ref0.LongTerm;
    for (int b = 0; b < 4; ++b) {
        const int32_t mvCol = col.ColMv[ColSlot(q, b, perBlock)];
        const int block = RasterBlock(q, b);
        if (unscaled) {
            out.mv[0][block] = mvCol;
            out.mv[1][block] = 0;
            continue;
        }
        const int16_t x = ScaledComponent(factor, MvX(mvCol)), y = ScaledComponent(factor, MvY(mvCol));
        out.mv[0][block] = PackMv(x, y);
        out.mv[1][block] = PackMv(static_cast<int16_t>(x - MvX(mvCol)), static_cast<int16_t>(y - MvY(mvCol)));
    }
    out.refIdx[0][q] = refIdxL0;
    out.refId[0][q] = ref0.RefPicId;
    out.refIdx[1][q] = 0;
    out.refId[1][q] = lists[1].entries[0]->RefPicId;
    out.predFlags[q] = kPredBi;
}

// Writes the direct quadrants (bit q of `quadrants`) into the picture: whole rows when all four are direct.
void StoreDirect(const DirectResult& out, const PictureMotion& motion, const MbWorkArea& work,
                 unsigned quadrants) {
    const MbMotionRows rows(motion, work);
    for (int list = 0; list < 2; ++list) {
        if (quadrants == 0xF) {
            for (int r = 0; r < 4; ++r)
                std::memcpy(rows.mv[list][r], &out.mv[list][4 * r], 4 * sizeof(int32_t));
            for (int r = 0; r < 2; ++r) {
                std::memcpy(rows.refIdx[list][r], &out.refIdx[list][2 * r], 2 * sizeof(int8_t));
                std::memcpy(rows.refId[list][r], &out.refId[list][2 * r], 2 * sizeof(int32_t));
            }
            continue;
        }
        for (int q = 0; q < 4; ++q) {
            if (!(quadrants & (1u << q))) continue;
            const int r8 = q / 2, c8 = q % 2;
            rows.refIdx[list][r8][c8] = out.refIdx[list][q];
            rows.refId[list][r8][c8] = out.refId[list][q];
            for (int r = 0; r < 2; ++r)
                std::memcpy(rows.mv[list][2 * r8 + r] + 2 * c8, &out.mv[list][RasterBlock(q, 2 * r)],
                            2 * sizeof(int32_t));
        }
    }
}

bool UsableList(const RefPicListView& list, int32_t needed) {
    return needed <= list.usable;
}

}  // namespace

int32_t TemporalScaleFactor(int32_t currentPoc, int32_t poc0, int32_t poc1) {
    const int32_t td = Clip3(-128, 127, poc1 - poc0);
    if (td == 0) return kNoScaleFactor;
    const int32_t tb = Clip3(-128, 127, currentPoc - poc0);
    const int32_t tx = (16384 + std::abs(td / 2)) / td;
    return Clip3(-1024, 1023, (tb * tx + 32) >> 6);
}

int DeriveDirectMotion(const DirectSlice& slice, const MotionCaches& caches, const MbWorkArea& work,
                       int32_t directShape, const ColocatedMotion& col, MbInfo& mb) {
    const MbLists mbLists = ListsOf(slice, mb, work);
    const RefPicListView* lists = mbLists.lists;
    if (!UsableList(lists[0], 1) || !UsableList(lists[1], 1)) return -1;
    SpatialDirectPrediction prediction;
    int status = 0;
    if (slice.spatial) {
        prediction = PredictSpatialDirect(caches);
        for (int list = 0; list < 2; ++list)
            if (!UsableList(lists[list], prediction.refIdx[list] + 1)) {
                prediction = SpatialDirectPrediction{};  // both unused: index 0 with zero vectors
                status = -1;
            }
    }
    const bool perBlock = !slice.direct8x8Inference && directShape == 0;
    unsigned quadrants = 0;
    for (int q = 0; q < 4; ++q)
        if (mb.subKind[q] == kSubDirect) quadrants |= 1u << q;
    DirectResult out;
    if (slice.spatial) {
        const SpatialChoice choice = ChooseSpatial(lists, prediction, col, perBlock);
        if (quadrants == 0xF) {
            StoreSpatialMacroblock(choice, slice.current, work);
            mb.predFlags.fill(choice.predFlags);
            return status;
        }
        GatherSpatial(choice, out);
    } else {
        const bool fieldMb = slice.fieldPic || mb.fieldFlag;
        for (int q = 0; q < 4; ++q)
            if (quadrants & (1u << q)) DeriveTemporal(out, slice, mbLists, fieldMb, col, q, perBlock);
    }
    StoreDirect(out, slice.current, work, quadrants);
    for (int q = 0; q < 4; ++q)
        if (quadrants & (1u << q)) mb.predFlags[q] = out.predFlags[q];
    return status;
}
