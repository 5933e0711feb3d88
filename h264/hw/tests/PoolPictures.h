// Pictures decoded into a surface pool the way the decoder does it, for the pool and reference list tests.
#pragma once

#include <gtest/gtest.h>

#include "h264/hw/HwSurfacePool.h"

namespace hw_test {

constexpr int kW = 4, kH = 2, kMaxFrameNum = 16;

inline HwSurfacePool MakePool(int surfaces, int numRefFrames) {
    HwSurfacePool pool;
    pool.SetSurfacesOffered(surfaces);
    EXPECT_EQ(pool.Init(kW, kH, kMaxFrameNum, numRefFrames), kHwPoolOk);
    return pool;
}

struct Picture {
    int poc = 0;
    int frameNum = 0;
    bool reference = true;
    bool idr = false;
    int structure = kHwFrame;
    HwMarking marking{};
};

// Starts a picture, gives it its counts and marks it as the decoder does after its last slice.
inline HwSurface* Decode(HwSurfacePool& pool, Picture picture) {
    HwSurface* surface = nullptr;
    if (pool.NewPicture(picture.structure, &surface) != kHwPoolOk) return nullptr;
    if (picture.structure == kHwFrame) {
        for (int& c : surface->PicOrderCnt)
            c = picture.poc;
    } else {
        surface->PicOrderCnt[picture.structure] = picture.poc;
        surface->PicOrderCnt[kHwFrame] = picture.poc;
    }
    surface->FrameNum[picture.structure] = picture.frameNum;
    picture.marking.IdrPicFlag = picture.idr;
    picture.marking.referenceFlag = picture.reference;
    pool.MarkPicture(*surface, picture.structure, picture.marking);
    return surface;
}

}  // namespace hw_test
