// Pictures decoded into a surface pool and its references the way the decoder does it, for the pool and
// reference list tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "h264/hw/HwReferences.h"
#include "h264/hw/HwSurfacePool.h"

namespace hw_test {

constexpr int kW = 4, kH = 2, kMaxFrameNum = 16;

// A pool of `surfaces` surfaces and the references of a sequence with max_num_ref_frames `numRefFrames`,
// MaxFrameNum 16, and fields (or MBAFF frames) when `fields`.
struct PoolWithReferences {
    PoolWithReferences(int surfaces, int numRefFrames, bool fields = false) {
        sps.frame_mbs_only_flag = fields ? 0 : 1;
        sps.num_ref_frames = numRefFrames;
        sps.log2_max_frame_num_minus4 = 0;
        sps.pic_width_in_mbs_minus1 = kW - 1;
        sps.pic_height_in_map_units_minus1 = (fields ? kH / 2 : kH) - 1;
        pool.SetSurfacesOffered(surfaces);
        EXPECT_EQ(pool.Init(kW, kH, numRefFrames), kHwPoolOk);
        refs.Init(sps, pool);
    }

    SeqParamSet sps;
    HwSurfacePool pool;
    HwReferences refs;
};

struct Picture {
    int poc = 0;
    int frameNum = 0;
    bool reference = true;
    bool idr = false;
    int structure = kHwFrame;
    std::vector<MmcoCommand> mmco = {};  // adaptive marking when not empty
    int no_output_of_prior_pics_flag = 0;
    int long_term_reference_flag = 0;
};

inline SliceHeader HeaderOf(const Picture& picture, int32_t sliceType = kSliceP) {
    SliceHeader header;
    header.slice_type = sliceType;
    header.idr = picture.idr;
    header.nal_ref_idc = picture.reference ? 1 : 0;
    header.frame_num = picture.frameNum;
    header.structure = picture.structure;
    header.field_pic_flag = picture.structure != kHwFrame;
    header.bottom_field_flag = picture.structure == kHwBottomField;
    header.no_output_of_prior_pics_flag = picture.no_output_of_prior_pics_flag;
    header.long_term_reference_flag = picture.long_term_reference_flag;
    header.adaptive_ref_pic_marking_mode_flag = !picture.mmco.empty();
    header.mmco = picture.mmco;
    return header;
}

inline PictureOrder OrderOf(const Picture& picture) {
    PictureOrder order;
    order.TopFieldOrderCnt = order.BottomFieldOrderCnt = order.PicOrderCnt = picture.poc;
    return order;
}

// Starts a picture in the pool's surface for it and gives it its counts as the decoder does; null when the
// pool has no surface for it.
inline HwSurface* Start(PoolWithReferences& p, const Picture& picture, const SliceHeader& header) {
    HwSurface* surface = nullptr;
    if (p.pool.NewPicture(picture.structure, &surface) != kHwPoolOk) return nullptr;
    const bool fresh = surface->state == 0;
    if (picture.structure == kHwFrame) {
        for (int& c : surface->PicOrderCnt)
            c = picture.poc;
    } else {
        surface->PicOrderCnt[picture.structure] = picture.poc;
        surface->PicOrderCnt[kHwFrame] =
            fresh ? picture.poc : std::min(picture.poc, surface->PicOrderCnt[3 - picture.structure]);
    }
    p.refs.StartPicture(*surface, fresh, header, OrderOf(picture));
    return surface;
}

// Starts a picture and marks it as the decoder does after its last slice.
inline HwSurface* Decode(PoolWithReferences& p, const Picture& picture) {
    const SliceHeader header = HeaderOf(picture);
    HwSurface* surface = Start(p, picture, header);
    if (!surface) return nullptr;
    PocMemory memory;
    PictureOrder order = OrderOf(picture);
    p.refs.FinishPicture(header, memory, order, p.pool);
    return surface;
}

}  // namespace hw_test
