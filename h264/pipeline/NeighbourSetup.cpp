#include "h264/pipeline/NeighbourSetup.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/MbContext.h"

namespace {

constexpr int32_t kNoMb = -1;

// Where a neighbour cell's data comes from: a macroblock (kNoMb when not available), a 4x4 row in it and
// that row's row in the picture's motion arrays.
struct Source {
    int32_t mbAddr = kNoMb;
    int32_t row = 3;
    int32_t y4 = 0;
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

// The neighbouring macroblocks A (left), B (above), C (above right) and D (above left) of a macroblock in a
// frame or field picture, kNoMb when not available.
struct FrameNeighbours {
    int32_t a, b, c, d;
};

FrameNeighbours FindFrameNeighbours(MbContext& context) {
    MbWorkArea& work = context.work;
    const int32_t columns = context.slice->geometry.PicWidthInMbs;
    const int32_t addr = work.CurrMbAddr;
    SliceNumberMap& map = context.sliceNumbers;
    assert(map.Columns() == columns);
    const SliceNumberMap::Position at = map.PositionOf(addr);
    work.mb_x = at.x;
    work.mb_y = at.y;
    work.x4 = 4 * work.mb_x;
    work.y4 = 4 * work.mb_y;
    const int64_t cell = map.Cell(work.mb_x, work.mb_y);
    map.Mark(cell);
    const auto neighbour = [&](int64_t offset, int32_t mbAddr) {
        return map.InCurrentSlice(cell + offset) ? mbAddr : kNoMb;
    };
    const FrameNeighbours n = {neighbour(map.LeftOffset(), addr - 1),
                               neighbour(map.AboveOffset(), addr - columns),
                               neighbour(map.AboveRightOffset(), addr - columns + 1),
                               neighbour(map.AboveLeftOffset(), addr - columns - 1)};
    MbInfo& mb = context.mbInfo[static_cast<size_t>(addr)];
    mb.availableA = n.a != kNoMb;
    mb.availableB = n.b != kNoMb;
    return n;
}

Neighbourhood FrameNeighbourhood(const MbContext& context, const FrameNeighbours& f) {
    const int32_t y4 = context.work.y4;
    Neighbourhood n;
    for (int r = 0; r < 4; ++r)
        n.left[static_cast<size_t>(r)] = {f.a, r, y4 + r};
    for (int r = 1; r < 4; ++r)
        n.upLeft[static_cast<size_t>(r - 1)] = {f.a, r - 1, y4 + r - 1};
    n.above = {f.b, 3, y4 - 1};
    n.aboveRight = {f.c, 3, y4 - 1};
    n.aboveLeft = {f.d, 3, y4 - 1};
    return n;
}

// The pairs around the current macroblock's pair in an MBAFF frame: the top macroblock of each neighbouring
// pair (kNoMb when not available), whether the current pair is a field pair and where it lies.
struct PairNeighbours {
    int32_t a, b, c, d;
    bool field, bottom;
    int32_t pairY4;  // the motion-array row of the pair's top row
};

PairNeighbours FindPairNeighbours(MbContext& context) {
    MbWorkArea& work = context.work;
    const int32_t columns = context.slice->geometry.PicWidthInMbs;
    const int32_t addr = work.CurrMbAddr;
    const int32_t pair = addr >> 1;
    const bool bottom = (addr & 1) != 0;
    SliceNumberMap& map = context.sliceNumbers;
    assert(map.Columns() == columns);
    const SliceNumberMap::Position at = map.PositionOf(pair);
    work.mb_x = at.x;
    work.mb_y = 2 * at.y + (bottom ? 1 : 0);
    work.x4 = 4 * work.mb_x;
    work.y4 = 4 * work.mb_y;
    const int64_t cell = map.Cell(at.x, at.y);
    map.Mark(cell);
    // Top macroblock of a neighbouring pair, when that pair lies in the current slice.
    const auto pairTop = [&](int64_t offset, int32_t neighbourPair) {
        return map.InCurrentSlice(cell + offset) ? 2 * neighbourPair : kNoMb;
    };
    PairNeighbours p{};
    p.a = pairTop(map.LeftOffset(), pair - 1);
    p.b = pairTop(map.AboveOffset(), pair - columns);
    p.c = pairTop(map.AboveRightOffset(), pair - columns + 1);
    p.d = pairTop(map.AboveLeftOffset(), pair - columns - 1);
    MbInfo& mb = context.mbInfo[static_cast<size_t>(addr)];
    mb.mbAddrA = 2 * (pair - 1);
    mb.mbAddrB = 2 * (pair - columns);
    mb.availableA = p.a != kNoMb;
    mb.availableB = p.b != kNoMb;
    p.field = context.mbInfo[static_cast<size_t>(2 * pair)].fieldFlag != 0;
    p.bottom = bottom;
    // The pairs of the row above lie 8 rows higher.
    p.pairY4 = 8 * at.y;
    return p;
}

Neighbourhood MbaffNeighbourhood(const MbContext& context, const PairNeighbours& p) {
    const int32_t addr = context.work.CurrMbAddr;
    const int32_t a = p.a, b = p.b, c = p.c, d = p.d, pairY4 = p.pairY4;
    const bool field = p.field, bottom = p.bottom;
    const auto fieldPair = [&](int32_t top) {
        return context.mbInfo[static_cast<size_t>(top)].fieldFlag != 0;
    };
    Neighbourhood n;
    n.mbaff = true;
    n.leftPairTop = a;
    if (a != kNoMb) {
        // Rows 0-3 of the left pair's top macroblock are its rows 0-3, those of its bottom macroblock 4-7.
        const bool leftField = fieldPair(a);
        const auto row = [&](int32_t pairRow) {
            return Source{a + (pairRow >> 2), pairRow & 3, pairY4 + pairRow};
        };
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
        return sameParityTop ? Source{top, 3, pairY4 - 5} : Source{top + 1, 3, pairY4 - 1};
    };
    if (bottom && !field) {
        n.above = {addr - 1, 3, pairY4 + 3};
        n.aboveRight = {};
        if (a != kNoMb) n.aboveLeft = fieldPair(a) ? Source{a + 1, 1, pairY4 + 5} : Source{a, 3, pairY4 + 3};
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

// Fills motion cells of one list in an MBAFF frame from the picture's arrays, scaling what a neighbour of the
// other frame/field kind holds.
class MbaffMotionLoader {
  public:
    MbaffMotionLoader(MbContext& context, int list)
        : mbInfo_(context.mbInfo.data()),
          mv_(context.caches.mv[static_cast<size_t>(list)].data()),
          ref_(context.caches.refIdx[static_cast<size_t>(list)].data()),
          mvRows_(context.motion.mv[static_cast<size_t>(list)]),
          refRows_(context.motion.refIdx[static_cast<size_t>(list)]),
          field_(mbInfo_[context.work.CurrMbAddr & ~1].fieldFlag) {}

    // `count` cells side by side from `cell` on, from the blocks from column x4 on in one 4x4 row of one
    // source: the source's kind and the rows of the picture's arrays are looked up once for all of them.
    void Load(int cell, const Source& source, int32_t x4, int count = 1) {
        if (source.mbAddr == kNoMb) return Fill(cell, count, kRefNotAvailable);
        const MbInfo& neighbour = mbInfo_[source.mbAddr];
        if (IsIntraKind(neighbour.kind)) return Fill(cell, count, kRefUnused);
        const int8_t* refRow = refRows_[source.y4 >> 1];
        const int32_t* mvRow = mvRows_[source.y4];
        // A block that does not use the list counts with vector 0, whatever the array holds: a mask rather
        // than a branch, since which lists the neighbours use changes from block to block.
        if (neighbour.fieldFlag == field_) {
            for (int i = 0; i < count; ++i) {
                const int8_t ref = refRow[(x4 + i) >> 1];
                Set(cell + i, mvRow[x4 + i] & -static_cast<int32_t>(ref >= 0), ref);
            }
            return;
        }
        for (int i = 0; i < count; ++i) {
            int8_t ref = refRow[(x4 + i) >> 1];
            int32_t mv = mvRow[x4 + i] & -static_cast<int32_t>(ref >= 0);
            Scale(mv, ref);
            Set(cell + i, mv, ref);
        }
    }
    void Fill(int cell, int count, int8_t ref) {
        for (int i = 0; i < count; ++i)
            Set(cell + i, 0, ref);
    }
    void Set(int cell, int32_t mv, int8_t ref) {
        mv_[cell] = mv;
        ref_[cell] = ref;
    }
    void Copy(int to, int from) { Set(to, mv_[from], ref_[from]); }

  private:
    // 8.4.1.3: a field macroblock sees a frame neighbour's index doubled and its vertical component halved
    // (toward zero); a frame macroblock sees a field neighbour's index halved and its vertical component
    // doubled. A block that does not use the list keeps its index; its vector is 0 either way.
    void Scale(int32_t& mv, int8_t& ref) const {
        const int32_t y = MvY(mv);
        const auto scaledRef = static_cast<int8_t>(field_ ? ref * 2 : ref >> 1);
        ref = ref >= 0 ? scaledRef : ref;
        mv = PackMv(MvX(mv), field_ ? y / 2 : y * 2);
    }

    const MbInfo* mbInfo_;
    int32_t* mv_;
    int8_t* ref_;
    int32_t* const* mvRows_;
    int8_t* const* refRows_;
    int32_t field_;
};

void SetMbaffMotionCaches(MbContext& context, int32_t kind, const Neighbourhood& n, int list) {
    MbaffMotionLoader loader(context, list);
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
    loader.Load(kAboveCells[0], n.above, x4, static_cast<int>(kAboveCells.size()));
    for (size_t r = 0; r < kLeftCells.size(); ++r)
        loader.Load(kLeftCells[r], n.left[r], x4 - 1);
    for (size_t r = 0; r < kCopyCells.size(); ++r)
        loader.Load(kCopyCells[r], n.upLeft[r], x4 - 1);
    for (int cell : kUndecodedCells)
        loader.Set(cell, 0, kRefNotAvailable);
}

// What a neighbouring macroblock gives each of its motion cells in a frame or field picture: kRefNotAvailable
// when it is not available, kRefUnused when it is intra, else 0: its blocks' own motion is read.
struct FixedRefs {
    int8_t a, b, c, d;
};

int8_t FixedRefOf(const MbContext& context, int32_t mbAddr) {
    if (mbAddr == kNoMb) return kRefNotAvailable;
    return IsIntraKind(context.mbInfo[static_cast<size_t>(mbAddr)].kind) ? kRefUnused : 0;
}

// One list's motion of a neighbouring 4x4 block as its cell holds it.
struct CellMotion {
    int32_t mv;
    int8_t ref;
};

// Fills motion cells of one list in a frame or field picture, where every neighbour's rows lie beside the
// macroblock's own in the picture's arrays and need no scaling. Every cell is read before any is written:
// the cache's byte stores could otherwise alias the picture's row pointers.
class FrameMotionLoader {
  public:
    FrameMotionLoader(MbContext& context, int list)
        : mv_(context.caches.mv[static_cast<size_t>(list)].data()),
          ref_(context.caches.refIdx[static_cast<size_t>(list)].data()),
          mvRows_(context.motion.mv[static_cast<size_t>(list)]),
          refRows_(context.motion.refIdx[static_cast<size_t>(list)]) {}

    // One 4x4 row of the picture's arrays.
    struct Row {
        const int32_t* mv = nullptr;
        const int8_t* ref = nullptr;  // per 8x8 block: index with x4 / 2
    };
    Row RowAt(int32_t y4) const { return {mvRows_[y4], refRows_[y4 >> 1]}; }

    // The block at column x4 of `row` in a neighbour whose fixed reference is `fixed`.
    static CellMotion Read(int8_t fixed, const Row& row, int32_t x4) {
        if (fixed < 0) return {0, fixed};
        const int8_t ref = row.ref[x4 >> 1];
        // A block that does not use the list counts with vector 0, whatever the array holds: a mask rather
        // than a branch, since which lists the neighbours' blocks use changes from block to block.
        return {row.mv[x4] & -static_cast<int32_t>(ref >= 0), ref};
    }
    void Set(int cell, const CellMotion& m) {
        mv_[cell] = m.mv;
        ref_[cell] = m.ref;
    }

  private:
    int32_t* mv_;
    int8_t* ref_;
    int32_t* const* mvRows_;
    int8_t* const* refRows_;
};

// Neighbours B, C and D give their cells from row y4 - aboveDistance of the picture's arrays.
[[gnu::always_inline]] inline void SetFrameMotionCaches(MbContext& context, int32_t kind,
                                                        const FixedRefs& fixed, int32_t aboveDistance,
                                                        int list) {
    using Row = FrameMotionLoader::Row;
    FrameMotionLoader loader(context, list);
    const int32_t x4 = context.work.x4, y4 = context.work.y4;
    // The rows above exist only below the picture's first row; with no neighbour there nothing reads them.
    const Row above = y4 >= aboveDistance ? loader.RowAt(y4 - aboveDistance) : Row{};
    const CellMotion d = FrameMotionLoader::Read(fixed.d, above, x4 - 1);
    const CellMotion c = FrameMotionLoader::Read(fixed.c, above, x4 + 4);
    if (kind <= kMb16x16) {
        // One prediction for the whole macroblock: only its own neighbours A, B, C and D.
        const CellMotion b = FrameMotionLoader::Read(fixed.b, above, x4);
        const CellMotion a = FrameMotionLoader::Read(fixed.a, loader.RowAt(y4), x4 - 1);
        loader.Set(kAboveLeftCopyCell, d);
        loader.Set(kAboveLeftCell, d);
        loader.Set(kAboveCells[0], b);
        loader.Set(kAboveRightCell, c);
        loader.Set(kLeftCells[0], a);
        return;
    }
    std::array<CellMotion, 4> aboveRow{}, left{};
    for (size_t i = 0; i < aboveRow.size(); ++i)
        aboveRow[i] = FrameMotionLoader::Read(fixed.b, above, x4 + static_cast<int32_t>(i));
    for (size_t r = 0; r < left.size(); ++r)
        left[r] = FrameMotionLoader::Read(fixed.a, loader.RowAt(y4 + static_cast<int32_t>(r)), x4 - 1);
    loader.Set(kAboveLeftCopyCell, d);
    loader.Set(kAboveLeftCell, d);
    loader.Set(kAboveRightCell, c);
    for (size_t i = 0; i < aboveRow.size(); ++i)
        loader.Set(kAboveCells[i], aboveRow[i]);
    for (size_t r = 0; r < left.size(); ++r)
        loader.Set(kLeftCells[r], left[r]);
    // The up-left neighbour of a left-column row is the left one of the row above.
    for (size_t r = 0; r < kCopyCells.size(); ++r)
        loader.Set(kCopyCells[r], left[r]);
    for (int cell : kUndecodedCells)
        loader.Set(cell, {0, kRefNotAvailable});
}

// The lists whose motion cells the prediction of an inter macroblock reads.
std::array<bool, 2> ListsUsed(const MbContext& context) {
    const int32_t sliceType = context.slice->header.slice_type;
    if (sliceType != kSliceB) return {sliceType == kSliceP, false};
    // The four 8x8 blocks' directions at once.
    const MbInfo& mb = context.mbInfo[static_cast<size_t>(context.work.CurrMbAddr)];
    uint32_t flags = 0;
    std::memcpy(&flags, mb.predFlags.data(), sizeof(flags));
    flags |= flags >> 16;
    flags |= flags >> 8;
    return {(flags & kPredL0) != 0, (flags & kPredL1) != 0};
}

void SetNeighbourBlocks(MbContext& context, const Neighbourhood& n) {
    for (size_t r = 0; r < n.left.size(); ++r)
        context.leftBlocks[r] = {n.left[r].mbAddr, n.left[r].row};
    context.aboveBlock = {n.above.mbAddr, n.above.row};
}

void SetIntraCaches(MbContext& context, int32_t kind, const Neighbourhood& n) {
    SetIntraMasks(context, n);
    if (kind == kMbIntra4x4) SetIntraModeCache(context, n);
}

// An inter macroblock whose neighbours' rows lie beside its own rows (left) and `aboveDistance` rows higher
// (above) in the picture's arrays, with motion of its own frame/field kind. It, SetFrameMotionCaches and
// FillFrameCaches are forced inline: with two callers GCC keeps shared out-of-line copies (+20M instructions
// on 1080p).
[[gnu::always_inline]] inline void FillAlignedMotionCaches(MbContext& context, int32_t kind,
                                                           const FrameNeighbours& n, int32_t aboveDistance) {
    const FixedRefs fixed = {FixedRefOf(context, n.a), FixedRefOf(context, n.b), FixedRefOf(context, n.c),
                             FixedRefOf(context, n.d)};
    const std::array<bool, 2> uses = ListsUsed(context);
    for (int list = 0; list < 2; ++list)
        if (uses[static_cast<size_t>(list)]) SetFrameMotionCaches(context, kind, fixed, aboveDistance, list);
}

[[gnu::always_inline]] inline void FillFrameCaches(MbContext& context, int32_t kind,
                                                   const FrameNeighbours& n) {
    if (IsIntraKind(kind)) {
        const Neighbourhood around = FrameNeighbourhood(context, n);
        SetNeighbourBlocks(context, around);
        return SetIntraCaches(context, kind, around);
    }
    for (int r = 0; r < 4; ++r)
        context.leftBlocks[static_cast<size_t>(r)] = {n.a, r};
    context.aboveBlock = {n.b, 3};
    FillAlignedMotionCaches(context, kind, n, 1);
}

void FillMbaffCaches(MbContext& context, int32_t kind, const Neighbourhood& n) {
    SetNeighbourBlocks(context, n);
    if (IsIntraKind(kind)) return SetIntraCaches(context, kind, n);
    const std::array<bool, 2> uses = ListsUsed(context);
    for (int list = 0; list < 2; ++list)
        if (uses[static_cast<size_t>(list)]) SetMbaffMotionCaches(context, kind, n, list);
}

// Whether every neighbouring pair the current macroblock reads motion from is of its own frame/field kind
// (or not available): then nothing is scaled and the neighbours' rows line up as in a frame picture.
bool SameKindAround(const MbContext& context, const PairNeighbours& p) {
    const auto sameKind = [&](int32_t top) {
        return top == kNoMb || (context.mbInfo[static_cast<size_t>(top)].fieldFlag != 0) == p.field;
    };
    // The bottom frame macroblock's neighbours above lie in its own pair and the left pair.
    if (p.bottom && !p.field) return sameKind(p.a);
    return sameKind(p.a) && sameKind(p.b) && sameKind(p.c) && sameKind(p.d);
}

// The caches of an inter macroblock for which SameKindAround holds, through the frame picture's loader:
// the left macroblock is the left pair's one at the same height; above, a frame macroblock sees the bottom
// macroblock of the pair above (the top macroblock of its own pair when it is the bottom one) and a field
// macroblock the one of its own parity, 4 rows higher in the arrays.
void FillSameKindCaches(MbContext& context, int32_t kind, const PairNeighbours& p) {
    const auto macroblock = [](int32_t top, int32_t offset) { return top == kNoMb ? kNoMb : top + offset; };
    const int32_t addr = context.work.CurrMbAddr;
    const int32_t lower = p.bottom ? 1 : 0;
    FrameNeighbours n{};
    if (p.bottom && !p.field) {
        n = {macroblock(p.a, 1), addr - 1, kNoMb, p.a};
    } else {
        const int32_t above = p.field && !p.bottom ? 0 : 1;
        n = {macroblock(p.a, lower), macroblock(p.b, above), macroblock(p.c, above), macroblock(p.d, above)};
    }
    // Not available: row 3, as MbaffNeighbourhood leaves it.
    for (int r = 0; r < 4; ++r)
        context.leftBlocks[static_cast<size_t>(r)] = {n.a, n.a == kNoMb ? 3 : r};
    context.aboveBlock = {n.b, 3};
    FillAlignedMotionCaches(context, kind, n, p.field ? 5 : 1);
}

}  // namespace

void SetupNeighbourCaches(MbContext& context, int32_t kind) {
    FillFrameCaches(context, kind, FindFrameNeighbours(context));
}

void SetupNeighbourCachesMbaff(MbContext& context, int32_t kind) {
    const PairNeighbours pairs = FindPairNeighbours(context);
    if (!IsIntraKind(kind) && SameKindAround(context, pairs)) return FillSameKindCaches(context, kind, pairs);
    FillMbaffCaches(context, kind, MbaffNeighbourhood(context, pairs));
}

void SaveIntraModes(MbContext& context) {
    // Right column (blkIdx 5, 7, 13, 15), then the bottom row's blkIdx 10, 11 and 14.
    constexpr std::array<int, 7> kSavedCells = {15, 23, 31, 39, 36, 37, 38};
    SavedIntraModes& saved = context.savedIntraModes[static_cast<size_t>(context.work.CurrMbAddr)];
    for (size_t i = 0; i < kSavedCells.size(); ++i)
        saved[i] = context.work.intraModes[static_cast<size_t>(kSavedCells[i])];
}
