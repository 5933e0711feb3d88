// A picture for the macroblock-state tests: the slice context, the picture parameter set, the macroblock
// context and motion arrays owned here, so that neighbourhoods can be built macroblock by macroblock the way
// the macroblock loop builds them.
#pragma once

#include <cstdint>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/NeighbourSetup.h"

// The constructor points context at this object's own slice_, pps and motion row tables, so the
// object has to stay where it was built: a copy would still refer to the original's members.
class MbTestPicture {
  public:
    MbTestPicture(int32_t widthInMbs, int32_t heightInMbs, int32_t slice_type) {
        slice_.header.slice_type = slice_type;
        SliceGeometry& g = slice_.geometry;
        g.PicWidthInMbs = widthInMbs;
        g.FrameHeightInMbs = g.PicHeightInMbs = heightInMbs;
        g.FrameSizeInMbs = g.PicSizeInMbs = widthInMbs * heightInMbs;
        context.slice = &slice_;
        context.pps = &pps;
        // The allocation is given g, so the geometry has to be complete by this line.
        AllocateMbContext(context, g);
        width4_ = 4 * widthInMbs;
        for (int list = 0; list < 2; ++list) {
            mv_[list].assign(static_cast<size_t>(width4_ * 4 * heightInMbs), 0);
            // References are kept per 8x8 block, motion vectors per 4x4 block: a picture of 2x1
            // macroblocks has width4_ = 8, hence 32 vectors but 8 reference indices. The start
            // value -1 means that no reference is used.
            ref_[list].assign(static_cast<size_t>(width4_ / 2 * 2 * heightInMbs), -1);
            id_[list].assign(ref_[list].size(), -1);
            for (int32_t y = 0; y < 4 * heightInMbs; ++y)
                mvRows_[list].push_back(&mv_[list][static_cast<size_t>(y * width4_)]);
            for (int32_t y = 0; y < 2 * heightInMbs; ++y) {
                refRows_[list].push_back(&ref_[list][static_cast<size_t>(y * width4_ / 2)]);
                idRows_[list].push_back(&id_[list][static_cast<size_t>(y * width4_ / 2)]);
            }
            context.motion.mv[list] = mvRows_[list].data();
            context.motion.refIdx[list] = refRows_[list].data();
            context.motion.refId[list] = idRows_[list].data();
        }
        StartPictureMbs(context);
    }

    // Setup reads this flag on each call, so set it before the first macroblock is set up.
    void SetMbaff() { slice_.header.MbaffFrameFlag = 1; }
    SliceHeader& Header() { return slice_.header; }
    void SetMv(int list, int32_t x4, int32_t y4, int32_t mv) { context.motion.mv[list][y4][x4] = mv; }
    // The coordinates are in 4x4 units and are halved, so one call changes the whole 8x8 block:
    // (2, 3) writes row 1, column 1. The reference identity is left as it was.
    void SetRef(int list, int32_t x4, int32_t y4, int8_t ref) {
        context.motion.refIdx[list][y4 / 2][x4 / 2] = ref;
    }

    // Parses the macroblock at mbAddr as far as the neighbour setup: the macroblock loop's part of it.
    void Setup(int32_t mbAddr, int32_t kind, uint8_t predFlags = 1, int32_t fieldFlag = 0) {
        MbInfo& mb = context.mbInfo[static_cast<size_t>(mbAddr)];
        // Starting from a fresh record keeps nothing from an earlier Setup of the same address.
        // The record and CurrMbAddr are filled in before the neighbour setup runs on the context.
        mb = MbInfo{};
        mb.kind = kind;
        mb.fieldFlag = fieldFlag;
        mb.predFlags = {predFlags, predFlags, predFlags, predFlags};
        context.work.CurrMbAddr = mbAddr;
        if (slice_.header.MbaffFrameFlag)
            SetupNeighbourCachesMbaff(context, kind);
        else
            SetupNeighbourCaches(context, kind);
    }

    PicParamSet pps;
    MbContext context;

  private:
    SliceContext slice_;
    int32_t width4_ = 0;
    std::vector<int32_t> mv_[2];
    std::vector<int8_t> ref_[2];
    std::vector<int32_t> id_[2];
    std::vector<int32_t*> mvRows_[2];
    std::vector<int32_t*> idRows_[2];
    std::vector<int8_t*> refRows_[2];
};
