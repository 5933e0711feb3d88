// The in-loop deblocking filter (ISO/IEC 14496-10, 8.7) as a post-pass over a completely decoded picture:
// the filter interface that the end-of-picture step calls, and its form for frame and field pictures.
#pragma once

#include <cstdint>

#include "h264/pipeline/BoundaryStrength.h"
#include "h264/pipeline/DeblockPicture.h"
#include "h264/pipeline/DeblockTables.h"
#include "h264/pipeline/EdgeFilters.h"

// The filter indices of an edge between macroblocks p and q (p = q for inner edges), with q's offsets
// (inline: every filtered edge asks for them).
inline EdgeParams EdgeParamsBetween(const MbInfo& p, const MbInfo& q, int32_t chromaQpIndexOffset) {
    const int32_t lumaAverage = (p.qp + q.qp + 1) >> 1;
    const int32_t chromaAverage =
        (ChromaQpOf(p.qp, chromaQpIndexOffset) + ChromaQpOf(q.qp, chromaQpIndexOffset) + 1) >> 1;
    EdgeParams params;
    params.lumaIndexA = ClipDeblockIndex(lumaAverage + q.filterOffsetA);
    params.lumaIndexB = ClipDeblockIndex(lumaAverage + q.filterOffsetB);
    params.chromaIndexA = ClipDeblockIndex(chromaAverage + q.filterOffsetA);
    params.chromaIndexB = ClipDeblockIndex(chromaAverage + q.filterOffsetB);
    return params;
}
// The indices of an edge for luma and Cb, and for Cr (from second_chroma_qp_index_offset): the same record
// unless the two offsets differ.
struct EdgeParamPair {
    EdgeParams cb, cr;
};
inline EdgeParamPair EdgeParamsOf(const MbInfo& p, const MbInfo& q, int32_t cbOffset, int32_t crOffset) {
    const EdgeParams cb = EdgeParamsBetween(p, q, cbOffset);
    return {cb, crOffset == cbOffset ? cb : EdgeParamsBetween(p, q, crOffset)};
}
// False when no plane of the edge between p and q (p = q for inner edges) can be filtered, cheaply, before
// its strengths are derived: alpha' and beta' are 0 below index 16 (low QPs). The chroma indices exceed the
// luma ones by at most the larger positive chroma offset (QPc never exceeds its qPI), so the test may pass
// for an edge that filters nothing but never fails for one that filters.
inline bool EdgeMayFilter(const MbInfo& p, const MbInfo& q, int32_t chromaLift) {
    constexpr int32_t kFirstFilteringIndex = 16;
    const int32_t lowestOffset = q.filterOffsetA < q.filterOffsetB ? q.filterOffsetA : q.filterOffsetB;
    return ((p.qp + q.qp + 1) >> 1) + lowestOffset + chromaLift >= kFirstFilteringIndex;
}
// The lift for EdgeMayFilter: the larger positive chroma offset, else 0.
inline int32_t ChromaLift(int32_t cbOffset, int32_t crOffset) {
    const int32_t larger = cbOffset > crOffset ? cbOffset : crOffset;
    return larger > 0 ? larger : 0;
}
// Filters Cb and Cr in one call where their indices agree, else each plane with its own (Cr's come from
// second_chroma_qp_index_offset; inline: every filtered chroma edge calls it).
inline void FilterChromaEdge(ChromaEdgeFilter filter, uint8_t* cb, uint8_t* cr, const uint8_t* bS,
                             int32_t pitch, const EdgeParams& cbParams, const EdgeParams& crParams) {
    // All four fields: the mixed-edge filters read them as two pairs.
    if (cbParams.lumaIndexA == crParams.lumaIndexA && cbParams.lumaIndexB == crParams.lumaIndexB &&
        cbParams.chromaIndexA == crParams.chromaIndexA && cbParams.chromaIndexB == crParams.chromaIndexB) {
        filter(cb, cr, bS, pitch, cbParams);
        return;
    }
    filter(cb, nullptr, bS, pitch, cbParams);
    filter(cr, nullptr, bS, pitch, crParams);
}
// Whether any segment of the edge is filtered.
inline bool AnyStrength(const EdgeStrength& edge) {
    return (edge[0] | edge[1] | edge[2] | edge[3]) != 0;
}

// Requests the lines that macroblock column mbX + 4 starts to read in macroblock rows firstRow to firstRow +
// rows - 1, once per line (call it for every column): the samples, vectors and reference indices of a
// picture are seldom still cached when it is filtered after its last macroblock, and its rows are too many
// streams for the processor to follow. Inlined on purpose: a called function whose only effects are
// prefetches is taken for one without effects, and dropped.
[[gnu::always_inline]] inline void PrefetchColumnsAhead(const DeblockPicture& picture, int32_t mbX,
                                                        int32_t firstRow, int32_t rows) {
    // A 64-byte line holds 4 columns of luma and vectors, 8 of chroma and identities, 32 of indices.
    constexpr int32_t kAhead = 4;
    const int32_t column = mbX + kAhead;
    if ((mbX & (kAhead - 1)) != 0 || column >= picture.picWidthInMbs) return;
    const uint8_t* luma = picture.luma + 16 * firstRow * picture.lumaPitch + 16 * column;
    for (int32_t r = 0; r < 16 * rows; ++r)
        __builtin_prefetch(luma + r * picture.lumaPitch);
    // Intra pictures read no motion (and may come without it).
    const bool motion = picture.mode != kDeblockIntra;
    for (int list = 0; motion && list < 2; ++list)
        for (int32_t r = 4 * firstRow; r < 4 * (firstRow + rows); ++r)
            __builtin_prefetch(picture.motion.mv[list][r] + 4 * column);
    if (column % 8 != 0) return;
    const int32_t chroma = 8 * firstRow * picture.chromaPitch + 8 * column;
    for (int32_t r = 0; r < 8 * rows; ++r) {
        __builtin_prefetch(picture.cb + chroma + r * picture.chromaPitch);
        __builtin_prefetch(picture.cr + chroma + r * picture.chromaPitch);
    }
    for (int list = 0; motion && list < 2; ++list)
        for (int32_t r = 2 * firstRow; r < 2 * (firstRow + rows); ++r) {
            __builtin_prefetch(picture.motion.refId[list][r] + 2 * column);
            if (column % 32 == 0) __builtin_prefetch(picture.motion.refIdx[list][r] + 2 * column);
        }
}

class loop_filter {
  public:
    virtual ~loop_filter() = default;
    // Filters every macroblock from picture.firstMb to the end of the picture.
    virtual void FilterPicture(DeblockPicture& picture) = 0;
    // Filters macroblocks first..end-1 in address order (a row at a time), unless the access unit's kind
    // asks to leave pictures of its reference status unfiltered (bit 0 non-reference, bit 1 reference
    // pictures): then lowers picture.firstMb by one per macroblock.
    virtual void FilterMacroblocks(DeblockPicture& picture, uint32_t first, uint32_t end) = 0;
    void FilterMacroblock(DeblockPicture& picture, uint32_t mbAddr) {
        FilterMacroblocks(picture, mbAddr, mbAddr + 1);
    }

  protected:
    // FilterMacroblocks's test: the end of the macroblocks to filter (first when none are, lowering
    // picture.firstMb when the kind asks to skip the picture).
    static uint32_t FilteredEnd(DeblockPicture& picture, uint32_t first, uint32_t end);
};

// Frame pictures without macroblock-adaptive frame/field coding, and field pictures.
class loop_filter_nonMbaff : public loop_filter {
  public:
    explicit loop_filter_nonMbaff(const DeblockKernels& kernels) : kernels_(kernels) {}
    void FilterPicture(DeblockPicture& picture) override;
    void FilterMacroblocks(DeblockPicture& picture, uint32_t first, uint32_t end) override;

  private:
    // The edges of a macroblock that may change samples (a neighbour to filter against, QPs that may
    // filter): strengths are derived for these alone.
    struct EdgeFlags {
        bool left, top, inner;
    };
    void FilterMb(DeblockPicture& picture, int32_t mbAddr);
    void FilterMbP(DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr, EdgeFlags flags);
    void FilterMbB(const DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr, EdgeFlags flags);
    void FilterMbEdges(const DeblockPicture& picture, const MbInfo& mb, int32_t mbAddr, EdgeFlags flags,
                       bool innerEdges) const;
    // Filters macroblocks first .. end - 1, mbX_ and mbY_ at each one's position.
    void FilterRange(DeblockPicture& picture, int32_t first, int32_t end);

    DeblockKernels kernels_;
    int32_t mbX_ = 0, mbY_ = 0;
    MbStrength strength_{};  // rows a routine does not write keep stale values and are not read
};
