/*
 * Walks a range of macroblocks in address order, derives strengths for the edges whose QPs may
 * filter, and passes the samples to the kernels. Both public entry points end in FilterRange,
 * which keeps mbX_ and mbY_ in step with the address for FilterMb. FilterMb chooses the edges and
 * the intra, P or B derivation; each path leaves its strengths in strength_ and finishes in
 * FilterMbEdges. Position and strengths are members, so one object can work on only one macroblock
 * at a time. FilteredEnd serves the MBAFF filter too.
 */
#include <algorithm>

#include "h264/pipeline/DeblockTables.h"
#include "h264/pipeline/LoopFilter.h"

namespace {

// Without a directShape array the answer is 0, which FilterMbB treats as no known shape, so the
// motion itself is examined.
int32_t DirectShapeOf(const DeblockPicture& picture, int32_t mbAddr) {
    return picture.directShape ? picture.directShape[mbAddr] : 0;
}

}  // namespace

void loop_filter_nonMbaff::FilterRange(DeblockPicture& picture, int32_t first, int32_t end) {
    if (first >= end) return;
    // One division for the range; the position then steps along with the address.
    mbX_ = first % picture.picWidthInMbs;
    // With a width of 45, address 100 starts at column 10 of row 2.
    mbY_ = first / picture.picWidthInMbs;
    for (int32_t mbAddr = first; mbAddr < end; ++mbAddr) {
        FilterMb(picture, mbAddr);
        if (++mbX_ == picture.picWidthInMbs) {
            mbX_ = 0;
            ++mbY_;
        }
    }
}

void loop_filter_nonMbaff::FilterPicture(DeblockPicture& picture) {
    // A negative firstMb, which FilteredEnd's subtraction can produce, starts the pass at
    // macroblock 0.
    FilterRange(picture, std::max(picture.firstMb, 0), picture.picWidthInMbs * picture.picHeightInMbs);
}

uint32_t loop_filter::FilteredEnd(DeblockPicture& picture, uint32_t first, uint32_t end) {
    if (end <= first) return first;
    // nalRefIdc 0 tests bit 0 and any other value bit 1, so an inputKind with both bits set skips
    // every picture.
    const int32_t skipBit = picture.nalRefIdc == 0 ? 1 : 2;
    if (picture.inputKind & skipBit) {
        // Skipping 40..59 with firstMb at 100 leaves 80.
        picture.firstMb -= static_cast<int32_t>(end - first);
        return first;
    }
    // When first already lies past the picture, the result is below first; callers must treat that
    // as an empty range, as FilterRange does.
    return std::min(end, static_cast<uint32_t>(picture.picWidthInMbs * picture.picHeightInMbs));
}

void loop_filter_nonMbaff::FilterMacroblocks(DeblockPicture& picture, uint32_t first, uint32_t end) {
    end = FilteredEnd(picture, first, end);
    FilterRange(picture, static_cast<int32_t>(first), static_cast<int32_t>(end));
}

void loop_filter_nonMbaff::FilterMb(DeblockPicture& picture, int32_t mbAddr) {
    // Comes before the test for disabled filtering: the lines requested belong to later columns,
    // which may be filtered even if this macroblock is not.
    PrefetchColumnsAhead(picture, mbX_, mbY_, 1);
    const MbInfo& mb = picture.mbInfo[mbAddr];
    if (mb.disableDeblockingFilterIdc == 1) return;
    EdgeFlags flags{mbX_ != 0, mbY_ != 0, true};
    // With idc 2 the availability of the neighbours decides instead of the picture border, so
    // edges between slices stay unfiltered.
    if (mb.disableDeblockingFilterIdc == 2) flags = {mb.availableA != 0, mb.availableB != 0, true};
    // Edges whose QPs filter nothing need no strengths (common at low QPs).
    const int32_t lift = ChromaLift(picture.chromaQpIndexOffset, picture.secondChromaQpIndexOffset);
    // The flag is tested first because the neighbour's record exists only then: at address 0 the
    // index would be -1.
    flags.left = flags.left && EdgeMayFilter(picture.mbInfo[mbAddr - 1], mb, lift);
    flags.top = flags.top && EdgeMayFilter(picture.mbInfo[mbAddr - picture.picWidthInMbs], mb, lift);
    flags.inner = EdgeMayFilter(mb, mb, lift);
    if (IsIntraKind(mb.kind)) {
        // The field flag matters for the top edge, where the standard gives intra macroblocks 3 in
        // field pictures and 4 in frames.
        IntraStrengths(strength_, picture.fieldPic);
        FilterMbEdges(picture, mb, mbAddr, flags, flags.inner);
    } else if (picture.mode == kDeblockB) {
        FilterMbB(picture, mb, mbAddr, flags);
    } else {
        FilterMbP(picture, mb, mbAddr, flags);
    }
}

void loop_filter_nonMbaff::FilterMbP(DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr,
                                     EdgeFlags flags) {
    // Only the mbType array changes; mb.kind still says skipped for the innerEdges test below.
    if (mb.kind == kMbSkipOrDirect && picture.mbType) picture.mbType[mbAddr] = kMb16x16;
    // Rows of unflagged edges keep an earlier macroblock's values, so FilterMbEdges must receive
    // the same flags.
    if (flags.left) strength_[0] = EdgeStrengthP(picture, mbX_, mbY_, 0, false);
    if (flags.top) strength_[kHorizontalRows] = EdgeStrengthP(picture, mbX_, mbY_, 0, true);
    // The inner edges of a skipped macroblock, or of a 16x16 one without coefficients, have neither
    // coefficients nor differing motion.
    const bool innerEdges = flags.inner && mb.kind != kMbSkipOrDirect &&
                            !(mb.kind == kMb16x16 && (mb.nonzeroBits & 0xFFFFu) == 0);
    if (innerEdges) {
        const bool motionInside = mb.kind != kMb16x16;
        const int step = MotionUniformPer8x8(mb, picture.direct8x8Inference) ? 2 : 1;
        // A 16x16 macroblock gets its inner strengths from coefficients alone. With uniform 8x8
        // motion this call must come first, since the motion step concerns only the middle edges.
        if (!motionInside || step == 2) CoefficientStrengths(mb, strength_);
        if (motionInside && step == 2) {
            MiddleEdgeStrengths(picture, mb, 4 * mbX_, 4 * mbY_, PictureVerticalLimit(picture), strength_);
        } else if (motionInside) {
            // With the 8x8 transform only the middle edges are filtered.
            const int first = mb.transform8x8 ? 2 : 1;
            // A step of 1 visits edges 1, 2 and 3; a step of 2 visits edge 2 and stops at 4. Rows
            // 1 and 3 are then stale, and FilterMbEdges skips them for the 8x8 transform.
            for (int edge = first; edge < 4; edge += first) {
                strength_[edge] = EdgeStrengthP(picture, mbX_, mbY_, edge, false);
                strength_[kHorizontalRows + edge] = EdgeStrengthP(picture, mbX_, mbY_, edge, true);
            }
        }
    }
    FilterMbEdges(picture, mb, mbAddr, flags, innerEdges);
}

void loop_filter_nonMbaff::FilterMbB(const DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr,
                                     EdgeFlags flags) {
    if (flags.left) strength_[0] = EdgeStrengthB(picture, mbX_, mbY_, 0, false);
    if (flags.top) strength_[kHorizontalRows] = EdgeStrengthB(picture, mbX_, mbY_, 0, true);
    // The shape is consulted only for skipped or direct macroblocks; other kinds rely on their
    // kind and motion.
    const int32_t shape = mb.kind == kMbSkipOrDirect ? DirectShapeOf(picture, mbAddr) : 0;
    // One motion for the whole macroblock and no coefficients: no inner edge has a strength.
    const bool oneMotion = mb.kind == kMb16x16 || shape == 1;
    // flags is a copy, so clearing inner here affects just this macroblock's derivation and the
    // call at the end.
    flags.inner = flags.inner && !(oneMotion && (mb.nonzeroBits & 0xFFFFu) == 0);
    if (flags.inner) {
        if (oneMotion) {
            CoefficientStrengths(mb, strength_);
        } else if (shape == 2 || MotionUniformPer8x8(mb, picture.direct8x8Inference)) {
            // Motion is uniform within each 8x8 quadrant: only the middle edges can separate motion.
            CoefficientStrengths(mb, strength_);
            MiddleEdgeStrengths(picture, mb, 4 * mbX_, 4 * mbY_, PictureVerticalLimit(picture), strength_);
        } else {
            // With the 8x8 transform only the middle edges are filtered.
            const int first = mb.transform8x8 ? 2 : 1;
            for (int edge = first; edge < 4; edge += first) {
                strength_[edge] = EdgeStrengthB(picture, mbX_, mbY_, edge, false);
                strength_[kHorizontalRows + edge] = EdgeStrengthB(picture, mbX_, mbY_, edge, true);
            }
        }
    }
    FilterMbEdges(picture, mb, mbAddr, flags, flags.inner);
}

// Applies left, inner vertical, top, then inner horizontal edges. The order is part of the result:
// each filter works on samples that earlier ones may have changed, and the decoder must match the
// encoder's reference pictures.
void loop_filter_nonMbaff::FilterMbEdges(const DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr,
                                         EdgeFlags flags, bool innerEdges) const {
    const int32_t lumaPitch = picture.lumaPitch, chromaPitch = picture.chromaPitch;
    uint8_t* const luma = picture.luma + 16 * (mbY_ * lumaPitch + mbX_);
    uint8_t* const cb = picture.cb + 8 * (mbY_ * chromaPitch + mbX_);
    uint8_t* const cr = picture.cr + 8 * (mbY_ * chromaPitch + mbX_);
    const int32_t offset = picture.chromaQpIndexOffset, crOffset = picture.secondChromaQpIndexOffset;
    const EdgeParamPair inner = innerEdges ? EdgeParamsOf(mb, mb, offset, crOffset) : EdgeParamPair{};

    // The flag guards the strengths, which are stale when the edge was ruled out.
    if (flags.left && AnyStrength(strength_[0])) {
        const EdgeParamPair params = EdgeParamsOf(picture.mbInfo[mbAddr - 1], mb, offset, crOffset);
        kernels_.LumaVerticalEdge(luma, strength_[0].data(), lumaPitch, params.cb);
        FilterChromaEdge(kernels_.ChromaVerticalEdge, cb, cr, strength_[0].data(), chromaPitch, params.cb,
                         params.cr);
    }
    if (innerEdges) {
        for (int edge = 1; edge < 4; ++edge) {
            const EdgeStrength& bS = strength_[edge];
            if ((mb.transform8x8 && edge != 2) || !AnyStrength(bS)) continue;
            kernels_.LumaVerticalEdge(luma + 4 * edge, bS.data(), lumaPitch, inner.cb);
            // Chroma is 8 samples wide here, so luma column 8 corresponds to chroma column 4, and
            // the same four strengths serve both.
            if (edge == 2)
                FilterChromaEdge(kernels_.ChromaVerticalEdge, cb + 4, cr + 4, bS.data(), chromaPitch,
                                 inner.cb, inner.cr);
        }
    }
    const EdgeStrength& top = strength_[kHorizontalRows];
    if (flags.top && AnyStrength(top)) {
        const EdgeParamPair params =
            EdgeParamsOf(picture.mbInfo[mbAddr - picture.picWidthInMbs], mb, offset, crOffset);
        kernels_.LumaHorizontalEdge(luma, top.data(), lumaPitch, params.cb);
        FilterChromaEdge(kernels_.ChromaHorizontalEdge, cb, cr, top.data(), chromaPitch, params.cb,
                         params.cr);
    }
    if (!innerEdges) return;
    for (int edge = 1; edge < 4; ++edge) {
        const EdgeStrength& bS = strength_[kHorizontalRows + edge];
        if ((mb.transform8x8 && edge != 2) || !AnyStrength(bS)) continue;
        kernels_.LumaHorizontalEdge(luma + 4 * edge * lumaPitch, bS.data(), lumaPitch, inner.cb);
        if (edge == 2)
            FilterChromaEdge(kernels_.ChromaHorizontalEdge, cb + 4 * chromaPitch, cr + 4 * chromaPitch,
                             bS.data(), chromaPitch, inner.cb, inner.cr);
    }
}
