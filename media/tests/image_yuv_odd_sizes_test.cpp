// Planar pictures of odd and one-pixel sizes (a row, a column, odd widths and heights) drawn as RGB at every
// CPU level: every pixel is written, with the chroma sample nearest to it, and nothing outside the planes is
// read (the ASan build checks that).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "media/image/BlockBlit.h"
#include "media/image/BlockConvert.h"
#include "media/image/ImgBlock.h"
#include "media/image/kernels/Resample.h"
#include "media/tests/image_test_util.h"

namespace {

struct Rgb {
    int b, g, r;
};

// The full-range equations in doubles; every fixed-point set stays within two steps of them.
Rgb Reference(int y, int u, int v) {
    const double cb = u - 128, cr = v - 128;
    auto clamp = [](double x) { return int(std::clamp(x, 0.0, 255.0)); };
    return {clamp(y + 1.772 * cb), clamp(y - 0.34414 * cb - 0.71414 * cr), clamp(y + 1.402 * cr)};
}

constexpr int kTolerance = 2;

std::string LayoutName(int layout) {
    switch (layout) {
        case kFormatGrey:
            return "grey";
        case kFormatYuv420:
            return "4:2:0";
        case kFormatYuv422:
            return "4:2:2";
        default:
            return "4:4:4";
    }
}

// Chroma geometry written out here rather than asked of the block: halved sides round down, and a side of
// one pixel keeps one chroma sample.
int HalfSide(int side) {
    return std::max(side / 2, 1);
}
int ChromaColumns(int layout, int width) {
    return layout == kFormatYuv444 ? width : HalfSide(width);
}
int ChromaRows(int layout, int height) {
    return layout == kFormatYuv444 || layout == kFormatYuv422 ? height : HalfSide(height);
}

// Random luma everywhere and random chroma over the planes' geometry (grey keeps its neutral chroma).
void FillRandom(CYUV& yuv, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int r = 0; r < yuv.height; ++r)
        for (int x = 0; x < yuv.width; ++x)
            yuv.yPlane[ptrdiff_t(r) * yuv.yPitch + x] = uint8_t(rng());
    if (yuv.layout == kFormatGrey) return;
    for (int r = 0; r < ChromaRows(yuv.layout, yuv.height); ++r) {
        for (int x = 0; x < ChromaColumns(yuv.layout, yuv.width); ++x) {
            yuv.uPlane[ptrdiff_t(r) * yuv.uPitch + x] = uint8_t(rng());
            yuv.vPlane[ptrdiff_t(r) * yuv.vPitch + x] = uint8_t(rng());
        }
    }
}

// Pixel (x, y) of the RGB block against the reference of its luma and nearest chroma sample.
void ExpectDrawnWithNearestChroma(CYUV& yuv, CDIB& rgb, const std::string& label) {
    const int columns = ChromaColumns(yuv.layout, yuv.width), rows = ChromaRows(yuv.layout, yuv.height);
    const int sx = yuv.layout == kFormatYuv444 ? 1 : 2;
    const int sy = yuv.layout == kFormatYuv444 || yuv.layout == kFormatYuv422 ? 1 : 2;
    const int bytes = rgb.bitsPerPixel / 8;
    for (int y = 0; y < yuv.height; ++y) {
        for (int x = 0; x < yuv.width; ++x) {
            const ptrdiff_t c =
                ptrdiff_t(std::min(y / sy, rows - 1)) * yuv.uPitch + std::min(x / sx, columns - 1);
            const bool grey = yuv.layout == kFormatGrey;
            const Rgb want = Reference(yuv.yPlane[ptrdiff_t(y) * yuv.yPitch + x], grey ? 128 : yuv.uPlane[c],
                                       grey ? 128 : yuv.vPlane[c]);
            const uint8_t* px = rgb.pixels + ptrdiff_t(y) * rgb.stride + bytes * x;
            ASSERT_NEAR(px[0], want.b, kTolerance) << label << " pixel " << x << "," << y;
            ASSERT_NEAR(px[1], want.g, kTolerance) << label << " pixel " << x << "," << y;
            ASSERT_NEAR(px[2], want.r, kTolerance) << label << " pixel " << x << "," << y;
        }
    }
}

struct Size {
    int w, h;
};
// A row, a column, and odd widths and heights around them.
const Size kOddSizes[] = {{1, 1}, {1, 2}, {1, 7}, {1, 40}, {2, 1},  {7, 1},  {40, 1}, {333, 1},
                          {3, 3}, {7, 5}, {9, 2}, {2, 9},  {17, 3}, {33, 1}, {1, 33}, {31, 17}};
const int kPlanarLayouts[] = {kFormatYuv420, kFormatGrey, kFormatYuv422, kFormatYuv444};

TEST(YuvOddSizes, EveryPixelTakesItsNearestChromaAtEveryLevel) {
    for (const Size& size : kOddSizes) {
        for (int layout : kPlanarLayouts) {
            CYUV yuv(size.w, size.h, layout);
            ASSERT_TRUE(yuv.buffer);
            FillRandom(yuv, uint32_t(size.w * 131 + size.h * 7 + layout));
            for (int level : kAllLevels) {
                for (int bits : {24, 32}) {
                    CDIB rgb(bits, size.w, size.h, false);
                    std::memset(rgb.pixels, 0xEE, size_t(rgb.size));  // anything left unwritten shows
                    ASSERT_EQ(ConvertYuvToRgb(&rgb, &yuv, level), 1);
                    ExpectDrawnWithNearestChroma(yuv, rgb,
                                                 std::to_string(size.w) + "x" + std::to_string(size.h) + " " +
                                                     LayoutName(layout) + " level " + std::to_string(level) +
                                                     " " + std::to_string(bits) + "-bit");
                }
            }
        }
    }
}

// A very wide or very tall picture fitted into a thumbnail box becomes one pixel high or wide; its planes
// keep the picture's colour (the fixed-point resampler rounds down by a step or two), and drawing reads them.
TEST(YuvOddSizes, PictureFittedToOneRowOrColumnKeepsItsColour) {
    const uint8_t kY = 120, kU = 70, kV = 190;
    for (int layout : {kFormatYuv420, kFormatGrey}) {
        for (const Size& size : {Size{6400, 20}, Size{20, 6400}}) {
            CYUV source(size.w, size.h, layout);
            ASSERT_TRUE(source.buffer);
            std::memset(source.yPlane, kY, size_t(source.ySize));
            if (layout != kFormatGrey) {
                std::memset(source.uPlane, kU, size_t(source.uSize));
                std::memset(source.vPlane, kV, size_t(source.vSize));
            }
            const bool grey = layout == kFormatGrey;
            for (int level : kAllLevels) {
                ScopedSimdLevel forced(level);
                const std::string label = LayoutName(layout) + " " + std::to_string(size.w) + "x" +
                                          std::to_string(size.h) + " level " + std::to_string(level);
                auto fitted = ResizeBlockToFit(&source, 320, 320);
                ASSERT_TRUE(fitted);
                auto* small = dynamic_cast<CYUV*>(fitted.get());
                ASSERT_TRUE(small);
                ASSERT_EQ(std::min(small->width, small->height), 1) << label;
                for (int y = 0; y < ChromaRows(layout, small->height); ++y) {
                    for (int x = 0; x < ChromaColumns(layout, small->width); ++x) {
                        const ptrdiff_t c = ptrdiff_t(y) * small->uPitch + x;
                        ASSERT_NEAR(small->uPlane[c], grey ? 128 : kU, 2)
                            << label << " chroma " << x << "," << y;
                        ASSERT_NEAR(small->vPlane[c], grey ? 128 : kV, 2)
                            << label << " chroma " << x << "," << y;
                    }
                }
                for (int bits : {24, 32}) {
                    CDIB rgb(bits, small->width, small->height, false);
                    std::memset(rgb.pixels, 0xEE, size_t(rgb.size));
                    ASSERT_EQ(ConvertYuvToRgb(&rgb, small, level), 1);
                    ExpectDrawnWithNearestChroma(*small, rgb, label + " " + std::to_string(bits) + "-bit");
                }
            }
        }
    }
}

// A row source (the JPEG reader's path) resampled into a picture one row high: that row carries the chroma
// row too, at every level.
TEST(YuvOddSizes, RowSourceIntoOneRowGivesItsChromaRow) {
    struct Source {
        static void Row(void*, YuvRowRecord* record, int) {
            std::memset(record->y, 120, 40);
            std::memset(record->u, 70, 20);
            std::memset(record->v, 190, 20);
        }
    };
    for (int level : kAllLevels) {
        for (const Size& target : {Size{20, 1}, Size{1, 1}, Size{7, 1}}) {
            CYUV yuv(target.w, target.h, kFormatYuv420);
            ASSERT_EQ(g_resampleYuvRows[level](40, 6, &yuv, Source::Row, nullptr), 1);
            for (int x = 0; x < target.w; ++x)
                ASSERT_NEAR(yuv.yPlane[x], 120, 2) << level << " " << target.w << " x" << x;
            for (int x = 0; x < ChromaColumns(kFormatYuv420, target.w); ++x) {
                ASSERT_NEAR(yuv.uPlane[x], 70, 2) << "level " << level << " width " << target.w << " x" << x;
                ASSERT_NEAR(yuv.vPlane[x], 190, 2) << "level " << level << " width " << target.w << " x" << x;
            }
        }
    }
}

}  // namespace
