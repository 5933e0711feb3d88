#include "h264/pipeline/NeighbourSetup.h"

#include <array>
#include <cstddef>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/MbContext.h"

namespace {

constexpr int32_t kNoMb = -1;

// Where a neighbour cell's data comes from: a macroblock (kNoMb when not available) and a 4x4 row in it.
struct Source {
    int32_t mbAddr = kNoMb;
    int32_t row = 3;
};

// The neighbours of the current macroblock, as 6.4.12 of ISO/IEC 14496-10 chooses them.
struct Neighbourhood {
    std::array<Source, 4> left;    // left of the current 4x4 rows 0-3
    std::array<Source, 3> upLeft;  // up-left of rows 1-3 (the copy column)
    Source above, aboveRight, aboveLeft;
    // MBAFF: the left pair's top macroblock when the left pair is available.
    int32_t leftPairTop = kNoMb;
    bool mbaff = false;
};

// Cells of the left column (rows 0-3), the copy column (rows 1-3) and the fixed neighbour cells.
constexpr std::array<int, 4> kLeftCells = {11, 19, 27, 35};
constexpr std::array<int, 3> kCopyCells = {10, 18, 26};
constexpr std::array<int, 4> kAboveCells = {4, 5, 6, 7};
constexpr int kAboveRightCell = 8, kAboveLeftCell = 3, kAboveLeftCopyCell = 2;
// Above-right cells of blkIdx 3, 7, 13, 11 and 15: not yet decoded when those blocks are predicted.
constexpr std::array<int, 5> kUndecodedCells = {14, 16, 24, 30, 32};

struct MbPlace {
    int32_t x4, y4;
};

MbPlace PlaceOf(const MbContext& context, int32_t mbAddr, bool mbaff) {
    const int32_t columns = context.slice->geometry.PicWidthInMbs;
    if (!mbaff) return {4 * (mbAddr % columns), 4 * (mbAddr / columns)};
    const int32_t pair = mbAddr / 2;
    return {4 * (pair % columns), 4 * (2 * (pair / columns) + mbAddr % 2)};
}

int32_t KindOf(const MbContext& context, const Source& source) {
    return source.mbAddr == kNoMb ? -1 : context.mbInfo[static_cast<size_t>(source.mbAddr)].kind;
}

bool IsIntraNxN(int32_t kind) {
    return kind == kMbIntra4x4 || kind == kMbIntra8x8;
}

// Not available, or inter while constrained intra prediction is on.
bool Unusable(const MbContext& context, int32_t kind) {
    return kind < 0 || (!IsIntraKind(kind) && context.pps->constrained_intra_pred_flag);
}

Neighbourhood FrameNeighbourhood(MbContext& context) {
    MbWorkArea& work = context.work;
    const int32_t columns = context.slice->geometry.PicWidthInMbs;
    const int32_t addr = work.CurrMbAddr;
    work.mb_x = addr % columns;
    work.mb_y = addr / columns;
    work.x4 = 4 * work.mb_x;
    work.y4 = 4 * work.mb_y;

    SliceNumberMap& map = context.sliceNumbers;
    const int64_t cell = map.Cell(work.mb_x, work.mb_y);
    map.Mark(cell);
    const auto neighbour = [&](int64_t offset, int32_t mbAddr) {
        return map.InCurrentSlice(cell + offset) ? mbAddr : kNoMb;
    };
    const int32_t a = neighbour(map.LeftOffset(), addr - 1);
    const int32_t b = neighbour(map.AboveOffset(), addr - columns);
    MbInfo& mb = context.mbInfo[static_cast<size_t>(addr)];
    mb.availableA = a != kNoMb;
    mb.availableB = b != kNoMb;

    Neighbourhood n;
    for (int r = 0; r < 4; ++r)
        n.left[static_cast<size_t>(r)] = {a, r};
    for (int r = 1; r < 4; ++r)
        n.upLeft[static_cast<size_t>(r - 1)] = {a, r - 1};
    n.above = {b, 3};
    n.aboveRight = {neighbour(map.AboveRightOffset(), addr - columns + 1), 3};
    n.aboveLeft = {neighbour(map.AboveLeftOffset(), addr - columns - 1), 3};
    return n;
}

Neighbourhood MbaffNeighbourhood(MbContext& context) {
    MbWorkArea& work = context.work;
    const int32_t columns = context.slice->geometry.PicWidthInMbs;
    const int32_t addr = work.CurrMbAddr;
    const int32_t pair = addr / 2;
    const bool bottom = addr % 2 != 0;
    work.mb_x = pair % columns;
    work.mb_y = 2 * (pair / columns) + (bottom ? 1 : 0);
    work.x4 = 4 * work.mb_x;
    work.y4 = 4 * work.mb_y;

    SliceNumberMap& map = context.sliceNumbers;
    const int64_t cell = map.Cell(work.mb_x, pair / columns);
    map.Mark(cell);
    // Top macroblock of a neighbouring pair, when that pair lies in the current slice.
    const auto pairTop = [&](int64_t offset, int32_t neighbourPair) {
        return map.InCurrentSlice(cell + offset) ? 2 * neighbourPair : kNoMb;
    };
    const int32_t a = pairTop(map.LeftOffset(), pair - 1);
    const int32_t b = pairTop(map.AboveOffset(), pair - columns);
    const int32_t c = pairTop(map.AboveRightOffset(), pair - columns + 1);
    const int32_t d = pairTop(map.AboveLeftOffset(), pair - columns - 1);
    MbInfo& mb = context.mbInfo[static_cast<size_t>(addr)];
    mb.mbAddrA = 2 * (pair - 1);
    mb.mbAddrB = 2 * (pair - columns);
    mb.availableA = a != kNoMb;
    mb.availableB = b != kNoMb;

    const auto fieldPair = [&](int32_t top) {
        return context.mbInfo[static_cast<size_t>(top)].fieldFlag != 0;
    };
    const bool field = fieldPair(2 * pair);
    Neighbourhood n;
    n.mbaff = true;
    n.leftPairTop = a;
    if (a != kNoMb) {
        // Rows 0-3 of the left pair's top macroblock are its rows 0-3, those of its bottom macroblock 4-7.
        const bool leftField = fieldPair(a);
        const auto row = [&](int32_t pairRow) { return Source{a + pairRow / 4, pairRow % 4}; };
        for (int r = 0; r < 4; ++r) {
            int32_t leftRow = (bottom ? 4 : 0) + r, upLeftRow = leftRow - 1;
            if (field && !leftField) {
                leftRow = 2 * r;
                upLeftRow = 2 * r - 1;
            } else if (!field && leftField) {
                leftRow = (bottom ? 2 : 0) + r / 2;
                upLeftRow = (bottom ? 6 : 4) + (r - 1) / 2;
            }
            n.left[static_cast<size_t>(r)] = row(leftRow);
            if (r > 0) n.upLeft[static_cast<size_t>(r - 1)] = row(upLeftRow);
        }
    }
    // The bottom macroblock of a neighbouring pair, or for a field macroblock on top the macroblock of the
    // same parity when that pair is a field pair.
    const auto abovePair = [&](int32_t top) {
        if (top == kNoMb) return Source{};
        const bool sameParityTop = field && !bottom && fieldPair(top);
        return Source{sameParityTop ? top : top + 1, 3};
    };
    if (bottom && !field) {
        n.above = {addr - 1, 3};
        n.aboveRight = {};
        if (a != kNoMb) n.aboveLeft = fieldPair(a) ? Source{a + 1, 1} : Source{a, 3};
    } else {
        n.above = abovePair(b);
        n.aboveRight = abovePair(c);
        n.aboveLeft = abovePair(d);
    }
    return n;
}

void SetIntraMasks(MbContext& context, const Neighbourhood& n) {
    MbWorkArea& work = context.work;
    work.topLeftMask = 0xFFFF;
    work.topMask = 0xFFFF;
    work.topRightMask = 0xEEEA;
    work.leftMask = 0xFFFF;
    if (Unusable(context, KindOf(context, n.above))) {
        work.topLeftMask = 0xB3FF;
        work.topMask = 0x33FF;
        work.topRightMask = 0x26EA;
    }
    const bool constrained = context.pps->constrained_intra_pred_flag != 0;
    const auto inter = [&](int32_t mbAddr) {
        return !IsIntraKind(context.mbInfo[static_cast<size_t>(mbAddr)].kind);
    };
    if (n.mbaff && n.leftPairTop != kNoMb) {
        // Each half of the left side is judged by the macroblock that feeds it.
        const bool frameNextToFieldPair =
            context.mbInfo[static_cast<size_t>(work.CurrMbAddr / 2 * 2)].fieldFlag == 0 &&
            context.mbInfo[static_cast<size_t>(n.leftPairTop)].fieldFlag != 0;
        if (frameNextToFieldPair) {
            // Both left macroblocks feed every row.
            const bool topInter = inter(n.leftPairTop), bottomInter = inter(n.leftPairTop + 1);
            if (constrained && (topInter || bottomInter)) work.leftMask = 0x5F5F;
            if (constrained && bottomInter) work.topLeftMask &= 0xDF5F;
        } else if (constrained) {
            // The upper macroblock feeds rows 0-1, the lower one rows 2-3. A field macroblock next to a frame
            // pair takes the sample above row 2 (blkIdx 8's top-left) from the upper one too (Table 6-4).
            const bool split = n.left[0].mbAddr != n.left[2].mbAddr;
            if (inter(n.left[0].mbAddr)) {
                work.topLeftMask &= split ? 0xDF7F : 0xDFFF;
                work.leftMask = 0x5FFF;
            }
            if (inter(n.left[2].mbAddr)) {
                work.topLeftMask &= split ? 0xFFDF : 0xFF5F;
                work.leftMask &= 0xFF5F;
            }
        }
    } else if (Unusable(context, KindOf(context, n.left[0]))) {
        work.topLeftMask &= 0xDF5F;
        work.leftMask = 0x5F5F;
    }
    if (Unusable(context, KindOf(context, n.aboveLeft))) work.topLeftMask &= 0x7FFF;
    if (Unusable(context, KindOf(context, n.aboveRight))) work.topRightMask &= 0xFBFF;
}

// A neighbour's mode for the intra-mode cache: its saved mode when it is I_NxN, else 2, or -1 when it may
// not be used.
int8_t NeighbourMode(const MbContext& context, const Source& source, int entry) {
    const int32_t kind = KindOf(context, source);
    if (IsIntraNxN(kind))
        return context.savedIntraModes[static_cast<size_t>(source.mbAddr)][static_cast<size_t>(entry)];
    return Unusable(context, kind) ? -1 : 2;
}

void SetIntraModeCache(MbContext& context, const Neighbourhood& n) {
    // The bottom row of the macroblock above is kept as entries 4, 5, 6 and 3.
    constexpr std::array<int, 4> kBottomRowEntries = {4, 5, 6, 3};
    auto& modes = context.work.intraModes;
    for (size_t i = 0; i < kAboveCells.size(); ++i)
        modes[static_cast<size_t>(kAboveCells[i])] = NeighbourMode(context, n.above, kBottomRowEntries[i]);
    for (size_t r = 0; r < kLeftCells.size(); ++r)
        modes[static_cast<size_t>(kLeftCells[r])] = NeighbourMode(context, n.left[r], n.left[r].row);
}

// Fills motion cells of one list from the picture's arrays, scaling what a neighbour of the other frame/field
// kind holds.
class MotionLoader {
  public:
    MotionLoader(MbContext& context, int list, bool mbaff)
        : context_(context),
          list_(list),
          mbaff_(mbaff),
          field_(context
                     .mbInfo[static_cast<size_t>(mbaff ? context.work.CurrMbAddr / 2 * 2
                                                       : context.work.CurrMbAddr)]
                     .fieldFlag) {}

    void Load(int cell, const Source& source, int32_t x4) { LoadRun(&cell, 1, source, x4); }
    // Cells that lie side by side in one 4x4 row of one source (the row above): the source's kind and the
    // rows of the picture's arrays are looked up once for all of them.
    void LoadRun(const int* cells, int count, const Source& source, int32_t x4) {
        if (source.mbAddr == kNoMb) {
            for (int i = 0; i < count; ++i)
                Set(cells[i], 0, kRefNotAvailable);
            return;
        }
        const MbInfo& neighbour = context_.mbInfo[static_cast<size_t>(source.mbAddr)];
        if (IsIntraKind(neighbour.kind)) {
            for (int i = 0; i < count; ++i)
                Set(cells[i], 0, kRefUnused);
            return;
        }
        const int32_t y4 = PlaceOf(context_, source.mbAddr, mbaff_).y4 + source.row;
        const int8_t* refRow = context_.motion.refIdx[static_cast<size_t>(list_)][y4 / 2];
        const int32_t* mvRow = context_.motion.mv[static_cast<size_t>(list_)][y4];
        const bool scaled = mbaff_ && neighbour.fieldFlag != field_;
        for (int i = 0; i < count; ++i) {
            int8_t ref = refRow[(x4 + i) / 2];
            // A block that does not use the list counts with vector 0, whatever the array holds.
            int32_t mv = ref >= 0 ? mvRow[x4 + i] : 0;
            if (scaled) Scale(mv, ref);
            Set(cells[i], mv, ref);
        }
    }
    void Set(int cell, int32_t mv, int8_t ref) {
        context_.caches.mv[static_cast<size_t>(list_)][static_cast<size_t>(cell)] = mv;
        context_.caches.refIdx[static_cast<size_t>(list_)][static_cast<size_t>(cell)] = ref;
    }
    void Copy(int to, int from) {
        Set(to, context_.caches.mv[static_cast<size_t>(list_)][static_cast<size_t>(from)],
            context_.caches.refIdx[static_cast<size_t>(list_)][static_cast<size_t>(from)]);
    }

  private:
    // 8.4.1.3: a field macroblock sees a frame neighbour's index doubled and its vertical component halved
    // (toward zero); a frame macroblock sees a field neighbour's index halved and its vertical component
    // doubled.
    void Scale(int32_t& mv, int8_t& ref) const {
        if (ref < 0) return;
        const int32_t y = MvY(mv);
        if (field_) {
            ref = static_cast<int8_t>(ref * 2);
            mv = PackMv(MvX(mv), y / 2);
        } else {
            ref = static_cast<int8_t>(ref >> 1);
            mv = PackMv(MvX(mv), y * 2);
        }
    }

    MbContext& context_;
    int list_;
    bool mbaff_;
    int32_t field_;
};

void SetMotionCaches(MbContext& context, int32_t kind, const Neighbourhood& n, int list) {
    MotionLoader loader(context, list, n.mbaff);
    const int32_t x4 = context.work.x4;
    loader.Load(kAboveLeftCell, n.aboveLeft, x4 - 1);
    loader.Copy(kAboveLeftCopyCell, kAboveLeftCell);
    loader.Load(kAboveRightCell, n.aboveRight, x4 + 4);
    if (kind <= kMb16x16) {
        // One prediction for the whole macroblock: only its own neighbours A, B, C and D.
        loader.Load(kAboveCells[0], n.above, x4);
        loader.Load(kLeftCells[0], n.left[0], x4 - 1);
        return;
    }
    loader.LoadRun(kAboveCells.data(), static_cast<int>(kAboveCells.size()), n.above, x4);
    for (size_t r = 0; r < kLeftCells.size(); ++r)
        loader.Load(kLeftCells[r], n.left[r], x4 - 1);
    for (size_t r = 0; r < kCopyCells.size(); ++r)
        loader.Load(kCopyCells[r], n.upLeft[r], x4 - 1);
    for (int cell : kUndecodedCells)
        loader.Set(cell, 0, kRefNotAvailable);
}

void FillCaches(MbContext& context, int32_t kind, const Neighbourhood& n) {
    for (size_t r = 0; r < n.left.size(); ++r)
        context.leftBlocks[r] = {n.left[r].mbAddr, n.left[r].row};
    context.aboveBlock = {n.above.mbAddr, n.above.row};
    if (IsIntraKind(kind)) {
        SetIntraMasks(context, n);
        if (kind == kMbIntra4x4) SetIntraModeCache(context, n);
        return;
    }
    const MbInfo& mb = context.mbInfo[static_cast<size_t>(context.work.CurrMbAddr)];
    bool uses[2] = {context.slice->header.slice_type == kSliceP, false};
    if (context.slice->header.slice_type == kSliceB) {
        for (uint8_t flags : mb.predFlags) {
            uses[0] = uses[0] || (flags & kPredL0) != 0;
            uses[1] = uses[1] || (flags & kPredL1) != 0;
        }
    }
    for (int list = 0; list < 2; ++list)
        if (uses[list]) SetMotionCaches(context, kind, n, list);
}

}  // namespace

void SetupNeighbourCaches(MbContext& context, int32_t kind) {
    FillCaches(context, kind, FrameNeighbourhood(context));
}

void SetupNeighbourCachesMbaff(MbContext& context, int32_t kind) {
    FillCaches(context, kind, MbaffNeighbourhood(context));
}

void SaveIntraModes(MbContext& context) {
    // Right column (blkIdx 5, 7, 13, 15), then the bottom row's blkIdx 10, 11 and 14.
    constexpr std::array<int, 7> kSavedCells = {15, 23, 31, 39, 36, 37, 38};
    SavedIntraModes& saved = context.savedIntraModes[static_cast<size_t>(context.work.CurrMbAddr)];
    for (size_t i = 0; i < kSavedCells.size(); ++i)
        saved[i] = context.work.intraModes[static_cast<size_t>(kSavedCells[i])];
}
