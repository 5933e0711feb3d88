#include "h264/pipeline/LoopFilterMbaff.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// One macroblock of the picture: its record, its 4x4 position in the motion rows, and where its samples
// lie (a field macroblock: every other line of its pair, from the pair's first or second line).
struct MbView {
    const MbInfo* info;
    int32_t addr;
    int32_t x4, y4;
    uint8_t* luma;
    uint8_t* cb;
    uint8_t* cr;
    int32_t lumaPitch, chromaPitch;
    bool field;
};

// The macroblock mbAddr of the pair at column mbX of pair row pairRow (the caller knows them: a division
// per view showed in profiles) as a neighbour sees it: record, kind and motion position, no samples.
MbView NeighbourAt(const DeblockPicture& picture, int32_t mbAddr, int32_t mbX, int32_t pairRow) {
    MbView v{};
    v.info = &picture.mbInfo[mbAddr];
    v.addr = mbAddr;
    v.field = v.info->fieldFlag != 0;
    v.x4 = 4 * mbX;
    v.y4 = 4 * (2 * pairRow + (mbAddr & 1));
    return v;
}

// The same with where its samples lie, for the macroblock being filtered.
MbView ViewAt(const DeblockPicture& picture, int32_t mbAddr, int32_t mbX, int32_t pairRow) {
    const int32_t bottom = mbAddr & 1;
    MbView v = NeighbourAt(picture, mbAddr, mbX, pairRow);
    const int32_t lumaRow = v.field ? 32 * pairRow + bottom : 16 * (2 * pairRow + bottom);
    const int32_t chromaRow = v.field ? 16 * pairRow + bottom : 8 * (2 * pairRow + bottom);
    v.lumaPitch = picture.lumaPitch * (v.field ? 2 : 1);
    v.chromaPitch = picture.chromaPitch * (v.field ? 2 : 1);
    v.luma = picture.luma + lumaRow * picture.lumaPitch + 16 * mbX;
    v.cb = picture.cb + chromaRow * picture.chromaPitch + 8 * mbX;
    v.cr = picture.cr + chromaRow * picture.chromaPitch + 8 * mbX;
    return v;
}

bool Intra(const MbView& mb) {
    return IsIntraKind(mb.info->kind);
}

bool Coded(const MbView& mb, int32_t bx, int32_t by) {
    return (mb.info->nonzeroBits >> (4 * by + bx)) & 1;
}

// Vertical vector components are in quarter field samples in a field macroblock.
int32_t VerticalLimit(const MbView& q) {
    return q.field ? 2 : 4;
}

// The six inner edges (rows 1-3 vertical, 5-7 horizontal) of q, whose motion is one where qOneMotion
// (OneMotionOf); false when none of them is filtered.
bool InnerStrengths(const DeblockPicture& picture, const MbView& q, bool qOneMotion, MbStrength& strength) {
    const MbInfo& mb = *q.info;
    if (Intra(q)) {
        for (auto& row : strength)
            row.fill(3);
        return true;
    }
    if (qOneMotion) {
        // One motion for the whole macroblock: only coefficients separate its blocks.
        if ((mb.nonzeroBits & 0xFFFFu) == 0) return false;
        CoefficientStrengths(mb, strength);
        return true;
    }
    // Where the motion is uniform within each 8x8 block, only the middle edges can separate motion.
    if (MotionUniformPer8x8(mb, picture.direct8x8Inference)) {
        CoefficientStrengths(mb, strength);
        MiddleEdgeStrengths(picture, mb, q.x4, q.y4, VerticalLimit(q), strength);
    } else {
        const EdgeSides sides{mb, q.x4, q.y4, mb, q.x4, q.y4};
        for (int edge = 1; edge < 4; ++edge) {
            strength[edge] = InterEdgeStrength(picture, sides, edge, false, VerticalLimit(q));
            strength[kHorizontalRows + edge] =
                InterEdgeStrength(picture, sides, edge, true, VerticalLimit(q));
        }
    }
    // Rows 0 and kHorizontalRows stay 0 here: any byte set is an inner edge to filter.
    std::array<uint64_t, 4> words;
    static_assert(sizeof words == sizeof strength);
    std::memcpy(words.data(), strength.data(), sizeof words);
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// Edge 0 of inter macroblocks q and p of the same frame/field kind by the rules; where each has one motion
// (the common case) one pair of blocks decides. qMotion: q's one motion, or null; motionOf(p) gives p's.
template <typename MotionLookup>
EdgeStrength SameKindInterEdge(const DeblockPicture& picture, const MbView& p, const MbView& q,
                               const BlockMotion* qMotion, bool horizontal, MotionLookup& motionOf) {
    if (qMotion)
        if (const BlockMotion* pMotion = motionOf(p))
            return OneMotionOuterEdge(picture.mode, *p.info, *pMotion, *q.info, *qMotion, horizontal,
                                      VerticalLimit(q));
    return InterEdgeStrength(picture, {*p.info, p.x4, p.y4, *q.info, q.x4, q.y4}, 0, horizontal,
                             VerticalLimit(q));
}

// Edge 0 of q against p of the same frame/field kind: 4 next to an intra macroblock, else by the rules.
template <typename MotionLookup>
EdgeStrength SameKindOuterEdge(const DeblockPicture& picture, const MbView& p, const MbView& q,
                               const BlockMotion* qMotion, bool horizontal, MotionLookup& motionOf) {
    if (Intra(p) || Intra(q)) return {4, 4, 4, 4};
    return SameKindInterEdge(picture, p, q, qMotion, horizontal, motionOf);
}

// Two neighbours' filter indices as the mixed-edge filters read them: pair 0 then pair 1.
EdgeParams MixedParams(const EdgeParams& first, const EdgeParams& second, bool chroma) {
    return chroma
               ? EdgeParams{first.chromaIndexA, first.chromaIndexB, second.chromaIndexA, second.chromaIndexB}
               : EdgeParams{first.lumaIndexA, first.lumaIndexB, second.lumaIndexA, second.lumaIndexB};
}

}  // namespace

void loop_filter_Mbaff::StartPicture(const DeblockPicture& picture) {
    // The edges of a macroblock reach back to the top macroblock of the pair above it: two pair rows.
    motions_.assign(std::bit_ceil(static_cast<uint32_t>(4 * picture.picWidthInMbs)), MotionSlot{});
    slotMask_ = static_cast<uint32_t>(motions_.size() - 1);
}

const BlockMotion* loop_filter_Mbaff::MotionOf(const DeblockPicture& picture, int32_t mbAddr, int32_t x4,
                                               int32_t y4) {
    MotionSlot& slot = motions_[static_cast<uint32_t>(mbAddr) & slotMask_];
    if (slot.mbAddr != mbAddr) {
        slot.mbAddr = mbAddr;
        slot.one = OneMotionOf(picture, picture.mbInfo[mbAddr], mbAddr, x4, y4, slot.motion);
    }
    return slot.one ? &slot.motion : nullptr;
}

void loop_filter_Mbaff::FilterPicture(DeblockPicture& picture) {
    StartPicture(picture);
    const int32_t count = picture.picWidthInMbs * picture.picHeightInMbs;
    // Pairs in raster order, each upper (top-field) macroblock before its lower (bottom-field) one.
    for (int32_t mbAddr = std::max(picture.firstMb, 0); mbAddr < count; ++mbAddr)
        FilterMb(picture, mbAddr);
}

void loop_filter_Mbaff::FilterMacroblocks(DeblockPicture& picture, uint32_t first, uint32_t end) {
    end = FilteredEnd(picture, first, end);
    if (first == end) return;
    // Macroblocks come in address order from 0: the first one starts a picture.
    if (first == 0 || motions_.empty()) StartPicture(picture);
    for (uint32_t mbAddr = first; mbAddr < end; ++mbAddr)
        FilterMb(picture, static_cast<int32_t>(mbAddr));
}

void loop_filter_Mbaff::FilterMb(const DeblockPicture& picture, int32_t mbAddr) {
    const int32_t width = picture.picWidthInMbs, pair = mbAddr / 2, bottom = mbAddr % 2;
    const int32_t mbX = pair % width, pairRow = pair / width, mbY = 2 * pairRow + bottom;
    // Once per pair: its two macroblock rows.
    if (!bottom) PrefetchColumnsAhead(picture, mbX, 2 * pairRow, 2);
    const MbView q = ViewAt(picture, mbAddr, mbX, pairRow);
    const MbInfo& mb = *q.info;
    if (mb.disableDeblockingFilterIdc == 1) return;
    const auto motionOf = [&](const MbView& v) { return MotionOf(picture, v.addr, v.x4, v.y4); };
    const BlockMotion* const qMotion = Intra(q) ? nullptr : motionOf(q);
    const auto leftView = [&](int32_t addr) { return NeighbourAt(picture, addr, mbX - 1, pairRow); };
    const auto aboveView = [&](int32_t addr) { return NeighbourAt(picture, addr, mbX, pairRow - 1); };
    bool filterLeft = mbX != 0;
    // The bottom-field macroblock of the first pair row has no field line above it.
    bool filterTop = mbY != 0 && !(q.field && mbY == 1);
    if (mb.disableDeblockingFilterIdc == 2) {
        filterLeft = mb.availableA != 0;
        filterTop = bottom && !q.field ? true : mb.availableB != 0;
    }
    const int32_t offset = picture.chromaQpIndexOffset, crOffset = picture.secondChromaQpIndexOffset;
    const auto paramsOf = [&](const MbView& p) { return EdgeParamsOf(*p.info, mb, offset, crOffset); };
    // Edges whose QPs filter nothing need no strengths (common at low QPs).
    const int32_t lift = ChromaLift(offset, crOffset);

    // Left edge.
    if (filterLeft) {
        const int32_t leftTop = 2 * (pair - 1);
        const bool leftField = picture.mbInfo[leftTop].fieldFlag != 0;
        const MbView p = leftView(mbAddr - 2);
        if (leftField == q.field && EdgeMayFilter(*p.info, mb, lift)) {
            const EdgeStrength bS = SameKindOuterEdge(picture, p, q, qMotion, false, motionOf);
            if (AnyStrength(bS)) {
                const EdgeParamPair params = paramsOf(p);
                kernels_.LumaVerticalEdge(q.luma, bS.data(), q.lumaPitch, params.cb);
                FilterChromaEdge(kernels_.ChromaVerticalEdge, q.cb, q.cr, bS.data(), q.chromaPitch, params.cb,
                                 params.cr);
            }
        } else if (leftField != q.field) {
            // Each line of q meets the macroblock of the left pair that owns the line beside it.
            const MbView upper = leftView(leftTop), lower = leftView(leftTop + 1);
            std::array<uint8_t, 16> bS{};
            for (int r = 0; r < 16; ++r) {
                const bool second = q.field ? r >= 8 : (r & 1) != 0;
                const MbView& p = second ? lower : upper;
                const int32_t pRow = q.field ? (r % 8) / 2 : 2 * bottom + r / 8;
                bS[r] = Intra(p) || Intra(q) ? 4 : Coded(q, 0, r / 4) || Coded(p, 3, pRow) ? 2 : 1;
            }
            const EdgeParamPair upperParams = paramsOf(upper), lowerParams = paramsOf(lower);
            const EdgeParams& first = upperParams.cb;
            const EdgeParams& second = lowerParams.cb;
            const EdgeParams chroma = MixedParams(first, second, true);
            const EdgeParams cr = MixedParams(upperParams.cr, lowerParams.cr, true);
            if (q.field) {
                kernels_.LumaMixedEdgeFieldMb(q.luma, bS.data(), q.lumaPitch,
                                              MixedParams(first, second, false));
                FilterChromaEdge(kernels_.ChromaMixedEdgeFieldMb, q.cb, q.cr, bS.data(), q.chromaPitch,
                                 chroma, cr);
            } else {
                kernels_.LumaMixedEdgeFrameMb(q.luma, bS.data(), q.lumaPitch,
                                              MixedParams(first, second, false));
                FilterChromaEdge(kernels_.ChromaMixedEdgeFrameMb, q.cb, q.cr, bS.data(), q.chromaPitch,
                                 chroma, cr);
            }
        }
    }

    MbStrength inner{};
    const bool innerEdges =
        EdgeMayFilter(mb, mb, lift) && InnerStrengths(picture, q, qMotion != nullptr, inner);
    const EdgeParamPair own = innerEdges ? EdgeParamsOf(mb, mb, offset, crOffset) : EdgeParamPair{};
    for (int edge = 1; innerEdges && edge < 4; ++edge) {
        const EdgeStrength& bS = inner[edge];
        if ((mb.transform8x8 && edge != 2) || !AnyStrength(bS)) continue;
        kernels_.LumaVerticalEdge(q.luma + 4 * edge, bS.data(), q.lumaPitch, own.cb);
        if (edge == 2)
            FilterChromaEdge(kernels_.ChromaVerticalEdge, q.cb + 4, q.cr + 4, bS.data(), q.chromaPitch,
                             own.cb, own.cr);
    }

    // Top edge.
    if (filterTop) {
        const int32_t aboveTop = 2 * (pair - width);
        const auto horizontal = [&](const MbView& p, const EdgeStrength& bS, int32_t line, int32_t lumaPitch,
                                    int32_t chromaPitch) {
            if (!AnyStrength(bS)) return;
            const EdgeParamPair params = paramsOf(p);
            kernels_.LumaHorizontalEdge(q.luma + line * picture.lumaPitch, bS.data(), lumaPitch, params.cb);
            FilterChromaEdge(kernels_.ChromaHorizontalEdge, q.cb + line * picture.chromaPitch,
                             q.cr + line * picture.chromaPitch, bS.data(), chromaPitch, params.cb, params.cr);
        };
        // Mixed edges and edges next to a field macroblock: intra 3, coefficients 2, else 1 across kinds.
        const auto fieldEdge = [&](const MbView& p) {
            if (Intra(p) || Intra(q)) return EdgeStrength{3, 3, 3, 3};
            if (p.field == q.field) return SameKindInterEdge(picture, p, q, qMotion, true, motionOf);
            EdgeStrength bS{};
            for (int k = 0; k < 4; ++k)
                bS[k] = Coded(q, k, 0) || Coded(p, k, 3) ? 2 : 1;
            return bS;
        };
        if (q.field) {
            const bool aboveField = picture.mbInfo[aboveTop].fieldFlag != 0;
            const MbView p = aboveView(!bottom && aboveField ? aboveTop : aboveTop + 1);
            horizontal(p, fieldEdge(p), 0, q.lumaPitch, q.chromaPitch);
        } else if (!bottom && picture.mbInfo[aboveTop].fieldFlag) {
            // Once per field: the even lines against the top-field macroblock, the odd ones against the
            // bottom-field macroblock.
            for (int32_t parity = 0; parity < 2; ++parity) {
                const MbView p = aboveView(aboveTop + parity);
                horizontal(p, fieldEdge(p), parity, 2 * picture.lumaPitch, 2 * picture.chromaPitch);
            }
        } else {
            const MbView p =
                bottom ? NeighbourAt(picture, mbAddr - 1, mbX, pairRow) : aboveView(aboveTop + 1);
            if (EdgeMayFilter(*p.info, mb, lift))
                horizontal(p, SameKindOuterEdge(picture, p, q, qMotion, true, motionOf), 0, q.lumaPitch,
                           q.chromaPitch);
        }
    }

    for (int edge = 1; innerEdges && edge < 4; ++edge) {
        const EdgeStrength& bS = inner[kHorizontalRows + edge];
        if ((mb.transform8x8 && edge != 2) || !AnyStrength(bS)) continue;
        kernels_.LumaHorizontalEdge(q.luma + 4 * edge * q.lumaPitch, bS.data(), q.lumaPitch, own.cb);
        if (edge == 2)
            FilterChromaEdge(kernels_.ChromaHorizontalEdge, q.cb + 4 * q.chromaPitch,
                             q.cr + 4 * q.chromaPitch, bS.data(), q.chromaPitch, own.cb, own.cr);
    }
}
