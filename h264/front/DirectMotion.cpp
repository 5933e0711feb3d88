// The direct blocks' reference indices, vectors and directions (8.4.1.2.2 spatial, 8.4.1.2.3 temporal).
#include "h264/front/DirectMotion.h"

#include <algorithm>
#include <cstdlib>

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

// Where the quadrant's motion goes in the current picture.
class QuadrantWriter {
  public:
    QuadrantWriter(const DirectSlice& slice, const MbWorkArea& work, int q)
        : motion_(slice.current),
          row8_(work.y4 / 2 + q / 2),
          col8_(work.x4 / 2 + q % 2),
          row4_(work.y4 + 2 * (q / 2)),
          col4_(work.x4 + 2 * (q % 2)) {}
    void Reference(int list, int8_t refIdx, int32_t refId) const {
        motion_.refIdx[list][row8_][col8_] = refIdx;
        motion_.refId[list][row8_][col8_] = refId;
    }
    // b: the block within the quadrant, 0..3 in raster order.
    void Vector(int list, int b, int32_t mv) const { motion_.mv[list][row4_ + b / 2][col4_ + b % 2] = mv; }

  private:
    const PictureMotion& motion_;
    int32_t row8_, col8_, row4_, col4_;
};

// Co-located slot of block b of quadrant q: its own (4x4 granularity) or the quadrant's top-left one.
int ColSlot(int q, int b, bool perBlock) {
    const int topLeft = 8 * (q / 2) + 2 * (q % 2);
    return perBlock ? topLeft + 4 * (b / 2) + b % 2 : topLeft;
}

// Both lists at index 0 with zero vectors.
uint8_t DefaultBoth(const QuadrantWriter& writer, const RefPicListView* lists) {
    for (int list = 0; list < 2; ++list) {
        writer.Reference(list, 0, lists[list].entries[0]->RefPicId);
        for (int b = 0; b < 4; ++b)
            writer.Vector(list, b, 0);
    }
    return kPredBi;
}

uint8_t DeriveSpatial(const QuadrantWriter& writer, const RefPicListView* lists,
                      const SpatialDirectPrediction& prediction, const ColocatedMotion& col, int q,
                      bool perBlock) {
    if (prediction.refIdx[0] < 0 && prediction.refIdx[1] < 0) return DefaultBoth(writer, lists);
    const bool shortTermCol = !lists[1].entries[0]->LongTerm;
    for (int list = 0; list < 2; ++list) {
        const int8_t refIdx = prediction.refIdx[list];
        if (refIdx < 0) {
            writer.Reference(list, -1, 0);
            for (int b = 0; b < 4; ++b)
                writer.Vector(list, b, 0);
            continue;
        }
        writer.Reference(list, refIdx, lists[list].entries[refIdx]->RefPicId);
        for (int b = 0; b < 4; ++b) {
            const bool still = refIdx == 0 && shortTermCol && col.ColMoving[ColSlot(q, b, perBlock)] == 0;
            writer.Vector(list, b, still ? 0 : prediction.mv[list]);
        }
    }
    if (prediction.refIdx[0] >= 0 && prediction.refIdx[1] >= 0) return kPredBi;
    return prediction.refIdx[0] >= 0 ? kPredL0 : kPredL1;
}

int16_t ScaledComponent(int32_t factor, int16_t colComponent) {
    return static_cast<int16_t>((factor * colComponent + 128) >> 8);
}

uint8_t DeriveTemporal(const DirectSlice& slice, const QuadrantWriter& writer, const MbLists& mbLists,
                       bool fieldMb, const ColocatedMotion& col, int q, bool perBlock) {
    const RefPicListView* lists = mbLists.lists;
    if (col.ColRefIdx[q] < 0) return DefaultBoth(writer, lists);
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
        if (unscaled) {
            writer.Vector(0, b, mvCol);
            writer.Vector(1, b, 0);
            continue;
        }
        const int16_t x = ScaledComponent(factor, MvX(mvCol)), y = ScaledComponent(factor, MvY(mvCol));
        writer.Vector(0, b, PackMv(x, y));
        writer.Vector(1, b,
                      PackMv(static_cast<int16_t>(x - MvX(mvCol)), static_cast<int16_t>(y - MvY(mvCol))));
    }
    writer.Reference(0, refIdxL0, ref0.RefPicId);
    writer.Reference(1, 0, lists[1].entries[0]->RefPicId);
    return kPredBi;
}

// What the block routines of one macroblock share: its lists, the spatial prediction and the co-located
// motion.
struct DirectBlockInputs {
    const DirectSlice& slice;
    const MbLists& mbLists;
    const SpatialDirectPrediction& prediction;
    const ColocatedMotion& col;
    const MbWorkArea& work;
    bool fieldMb;
};

uint8_t DeriveDirectBlocks(const DirectBlockInputs& in, int q, bool perBlock) {
    const QuadrantWriter writer(in.slice, in.work, q);
    return in.slice.spatial ? DeriveSpatial(writer, in.mbLists.lists, in.prediction, in.col, q, perBlock)
                            : DeriveTemporal(in.slice, writer, in.mbLists, in.fieldMb, in.col, q, perBlock);
}

// Quadrant q at 8x8 granularity: its four blocks take the co-located motion of the quadrant's corner block.
uint8_t DeriveDirect8x8(const DirectBlockInputs& in, int q) {
    return DeriveDirectBlocks(in, q, false);
}

// Quadrant q at 4x4 granularity: each block takes the co-located motion of its own block.
uint8_t DeriveDirect4x4(const DirectBlockInputs& in, int q) {
    return DeriveDirectBlocks(in, q, true);
}

bool UsableList(const RefPicListView& list, int32_t needed) {
    if (list.count < needed || !list.entries) return false;
    return std::all_of(list.entries, list.entries + needed,
                       [](const DecodedPicture* p) { return p != nullptr; });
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
    const bool blockGranularity = !slice.direct8x8Inference && directShape == 0;
    const DirectBlockInputs inputs{slice, mbLists, prediction, col, work, slice.fieldPic || mb.fieldFlag};
    for (int q = 0; q < 4; ++q) {
        if (mb.subKind[q] != kSubDirect) continue;
        mb.predFlags[q] = blockGranularity ? DeriveDirect4x4(inputs, q) : DeriveDirect8x8(inputs, q);
    }
    return status;
}
