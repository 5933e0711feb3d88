// Helpers of the JPEG tests around planar and packed YUV blocks: the JFIF colour equations on the oracle
// side, chroma lookups at a block's own geometry and a packed 4:2:2 block in memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "media/image/ImgBlock.h"

// JFIF equations in floating point: full-range Y, Cb, Cr to R, G, B.
inline void YuvToRgb(int y, int u, int v, int rgb[3]) {
    const double r = y + 1.402 * (v - 128);
    const double g = y - 0.344136 * (u - 128) - 0.714136 * (v - 128);
    const double b = y + 1.772 * (u - 128);
    for (int i = 0; i < 3; ++i) {
        const double value = i == 0 ? r : i == 1 ? g : b;
        rgb[i] = std::clamp(int(std::lround(value)), 0, 255);
    }
}

// The other way, unrounded: R, G, B to Cb and Cr.
inline double RgbToCb(const uint8_t* rgb) {
    return -0.168736 * rgb[0] - 0.331264 * rgb[1] + 0.5 * rgb[2] + 128;
}
inline double RgbToCr(const uint8_t* rgb) {
    return 0.5 * rgb[0] - 0.418688 * rgb[1] - 0.081312 * rgb[2] + 128;
}

// Offset of the chroma sample pixel (x, y) is drawn with: an odd last column or row shares the sample before.
inline ptrdiff_t ChromaOffset(const CYUV& yuv, int x, int y, int pitch) {
    const int cx = std::min(yuv.HasHalfWidthChroma() ? x / 2 : x, yuv.ChromaWidth() - 1);
    const int cy = std::min(yuv.HasHalfHeightChroma() ? y / 2 : y, yuv.ChromaHeight() - 1);
    return ptrdiff_t(cy) * pitch + cx;
}

// The colour of pixel (x, y) of a planar block.
inline void PlanarPixelRgb(const CYUV& yuv, int x, int y, int rgb[3]) {
    YuvToRgb(yuv.yPlane[ptrdiff_t(y) * yuv.yPitch + x], yuv.uPlane[ChromaOffset(yuv, x, y, yuv.uPitch)],
             yuv.vPlane[ChromaOffset(yuv, x, y, yuv.vPitch)], rgb);
}

// A packed 4:2:2 block in memory, standing in for a YUY2 surface (an odd last pixel has a pair of its own).
class MemoryYuy2Block : public CImgBlock {
  public:
    MemoryYuy2Block(int w, int h) : pixels(size_t((w + 1) / 2) * 4 * h) {
        kind = kBlockYuy2Offscreen;
        width = w;
        height = h;
        bitsPerPixel = 16;
        rowBytes = stride = (w + 1) / 2 * 4;
        size = int(pixels.size());
    }
    HRESULT Lock(uint8_t** out) override {
        *out = pixels.data();
        return S_OK;
    }
    HRESULT Unlock() override { return S_OK; }
    void Clear() override {}
    // The four bytes Y0, U, Y1, V of the pair holding pixel (x, y).
    uint8_t* Pair(int x, int y) { return pixels.data() + ptrdiff_t(y) * stride + x / 2 * 4; }
    std::vector<uint8_t> pixels;
};
