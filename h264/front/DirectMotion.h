// Direct-mode motion of B slices (8.4.1.2 of ISO/IEC 14496-10): the co-located picture and macroblock,
// their motion fetched into a small record, and the reference indices, vectors and prediction directions of
// the macroblock's direct 8x8 blocks, spatial and temporal, written into the current picture's motion
// arrays.
#pragma once

#include <array>
#include <cstdint>

#include "h264/pipeline/MbInfo.h"
#include "h264/pipeline/MbWorkArea.h"
#include "h264/pipeline/PictureMotion.h"

struct DecodedPicture;
struct MotionCaches;

// DistScaleFactor marker of a reference whose order-count distance td is 0.
inline constexpr int32_t kNoScaleFactor = 9999;

struct RefPicListView {
    RefPicListView() = default;
    RefPicListView(DecodedPicture* const* listEntries, int32_t entryCount)
        : entries(listEntries), count(entryCount), usable(LeadingEntries(listEntries, entryCount)) {}

    DecodedPicture* const* entries = nullptr;
    int32_t count = 0;
    // How many entries from the first on are present: a macroblock may use indices below this. Counted once
    // per slice, so that the per-macroblock test is one compare rather than a loop whose length varies.
    int32_t usable = 0;

  private:
    static int32_t LeadingEntries(DecodedPicture* const* listEntries, int32_t entryCount) {
        int32_t n = 0;
        while (listEntries && n < entryCount && listEntries[n])
            ++n;
        return n;
    }
};

// What the derivation reads of the slice being decoded.
struct DirectSlice {
    int32_t spatial = 0;  // direct_spatial_mv_pred_flag
    int32_t direct8x8Inference = 0;
    int32_t fieldPic = 0, bottomField = 0;
    int32_t mbaff = 0;
    int32_t currentPoc = 0;  // PicOrderCnt of the current picture
    int32_t numRefIdxL0Active = 0;
    std::array<RefPicListView, 2> frameLists;  // RefPicList0 and RefPicList1 of the slice
    // MBAFF frames: the field lists of top ([0]) and bottom ([1]) field macroblocks.
    std::array<std::array<RefPicListView, 2>, 2> fieldLists;
    // DistScaleFactor per RefPicList0 entry (kNoScaleFactor when td is 0): frame lists, then the lists of
    // top and of bottom field macroblocks.
    std::array<const int32_t*, 3> scaleFactors = {};
    PictureMotion current;  // the current picture's motion rows
};

// The 4x4 blocks of quadrant q as bits of a raster-order mask (ColocatedMotion::ColStill).
inline constexpr std::array<uint16_t, 4> kQuadrantBlocks = {0x0033, 0x00CC, 0x3300, 0xCC00};

// The co-located motion of one macroblock.
struct ColocatedMotion {
    // Spatial mode: bit b set when 4x4 block b (raster order) has a still co-located block; at 8x8
    // granularity every bit of a quadrant is its corner block's.
    uint16_t ColStill = 0;
    std::array<int32_t, 4> ColRefId = {};  // per quadrant
    std::array<int8_t, 4> ColRefIdx = {};  // per quadrant, -1 for an intra co-located block
    int32_t ColIsField = 0;
    // Temporal mode: per 4x4 block in raster order; 8x8 granularity: blocks 0, 2, 8, 10. Not cleared (the
    // record is made for every direct macroblock, and spatial mode never reads it): the fetch sets the
    // entries of the direct quadrants, the only ones read.
    std::array<int32_t, 16> ColMv;
};

// DistScaleFactor of a list-0 reference at order count poc0 with the list-1 picture at poc1 (8.4.1.2.3), or
// kNoScaleFactor when the two pictures' distance is 0.
int32_t TemporalScaleFactor(int32_t currentPoc, int32_t poc0, int32_t poc1);

// Chooses the co-located picture for the macroblock and fetches its motion into `col`, which must be as
// constructed (the fetch only sets what it finds, and ColMv only for the direct quadrants). -1 when the slice
// has no RefPicList1[0].
int SelectColocated(const DirectSlice& slice, const MbInfo& mb, const MbWorkArea& work, ColocatedMotion& col);

// Derives every direct quadrant (sub-kind 0) of the macroblock, writes its motion into slice.current and its
// direction into mb.predFlags. directShape: the macroblock's direct-motion shape (0 per 4x4 block when
// direct_8x8_inference_flag is 0). -1 when a reference index falls outside its list (the macroblock is
// damaged; its direct quadrants then use index 0 with zero vectors).
int DeriveDirectMotion(const DirectSlice& slice, const MotionCaches& caches, const MbWorkArea& work,
                       int32_t directShape, const ColocatedMotion& col, MbInfo& mb);
