// Our conversions against libswscale (a listed dependency, used here only as an outside reference): YUV 4:2:0
// to BGRX in both ranges at every level, and BGRX to YUY2. Tolerances: 3 steps for YUV to RGB (the equation
// sets here round their coefficients to 6 to 16 bits), 2 for RGB to YUY2.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "media/image/BlockConvert.h"
#include "media/image/kernels/YuvConvert.h"
#include "media/image/kernels/Yuy2Kernels.h"
#include "media/tests/image_test_util.h"

namespace {

// Runs the same synthetic pixels through libswscale once and through the kernels once per CPU
// level, then compares the two results byte by byte within a small tolerance. Frame supplies the
// planes for the YUV tests, and Context builds the swscale conversion whose output is the
// reference for the levels that follow. The last two tests leave swscale out and check the
// block-level conversions against values worked out by hand, including a return of 0 for blocks
// that do not suit the call.
struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

// Source and destination have one size, so swscale changes the pixel format without scaling the
// picture. If sws_getContext fails, the returned pointer is null.
SwsPtr Context(int w, int h, AVPixelFormat from, AVPixelFormat to) {
    return SwsPtr(sws_getContext(w, h, from, w, h, to, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                 nullptr, nullptr, nullptr));
}

// Planes with smooth content, so the chroma placement of the two codes does not matter.
struct Frame {
    Frame(int w, int h, bool fullRange)
        : w(w), h(h), y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size()) {
        // The modulus is hi - lo + 1 so that hi itself can occur: in video range 16 + 219 % 220 is
        // 235, and the next value wraps to 16. Chroma has its own upper limit of 240.
        const int lo = fullRange ? 0 : 16, hi = fullRange ? 255 : 235, chi = fullRange ? 255 : 240;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                y[size_t(r * w + x)] = uint8_t(lo + (x * 3 + r) % (hi - lo + 1));
        for (int r = 0; r < h / 2; ++r)
            for (int x = 0; x < w / 2; ++x) {
                // U changes from row to row and V from column to column, in steps of 5 and 4, and
                // neither wraps at the sizes used here.
                u[size_t(r * (w / 2) + x)] = uint8_t(lo + (r * 5) % (chi - lo + 1));
                v[size_t(r * (w / 2) + x)] = uint8_t(lo + (x * 4 + 20) % (chi - lo + 1));
            }
    }
    int w, h;
    // u has to be declared before v: members are initialised in declaration order, and v takes its
    // size from u.
    std::vector<uint8_t> y, u, v;
};

TEST(AgainstSwscale, Yuv420ToBgrxInBothRangesAtEveryLevel) {
    const int w = 64, h = 32;
    for (bool full : {false, true}) {
        Frame f(w, h, full);
        std::vector<uint8_t> reference(size_t(w) * 4 * h);
        // The J format is libswscale's full-range 4:2:0, so the range is chosen by pixel format
        // here and by the YuvRange argument in our call.
        auto ctx = Context(w, h, full ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR0);
        ASSERT_TRUE(ctx);
        const uint8_t* src[3] = {f.y.data(), f.u.data(), f.v.data()};
        const int srcStride[3] = {w, w / 2, w / 2};
        uint8_t* dst[1] = {reference.data()};
        const int dstStride[1] = {w * 4};
        sws_scale(ctx.get(), src, srcStride, 0, h, dst, dstStride);
        for (int level : kAllLevels) {
            std::vector<uint8_t> ours(reference.size());
            g_yuv420ToBgrx32[level](f.y.data(), f.u.data(), f.v.data(), w, h, ours.data(), w * 4, w,
                                    full ? YuvRange::Full : YuvRange::Video);
            // Keeping the largest error of the frame gives one message per level that shows how
            // far off it is, instead of stopping at the first bad byte.
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i) {
                // The fourth byte is padding and carries no colour to compare.
                if (i % 4 == 3) continue;
                worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
            }
            EXPECT_LE(worst, 3) << (full ? "full" : "video") << " range, level " << level;
        }
    }
}

TEST(AgainstSwscale, ConvertYuvToRgbOfAFullRangeBlock) {
    CYUV yuv(48, 16, kFormatYuv420);
    Frame f(48, 16, true);
    // The copies and the strides below treat the block's planes as packed, 48 bytes a luma row and
    // 24 a chroma row.
    std::copy(f.y.begin(), f.y.end(), yuv.yPlane);
    std::copy(f.u.begin(), f.u.end(), yuv.uPlane);
    std::copy(f.v.begin(), f.v.end(), yuv.vPlane);
    std::vector<uint8_t> reference(48 * 4 * 16);
    auto ctx = Context(48, 16, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_BGR0);
    const uint8_t* src[3] = {yuv.yPlane, yuv.uPlane, yuv.vPlane};
    const int srcStride[3] = {48, 24, 24};
    uint8_t* dst[1] = {reference.data()};
    const int dstStride[1] = {48 * 4};
    sws_scale(ctx.get(), src, srcStride, 0, 16, dst, dstStride);
    for (int bits : {24, 32}) {
        for (int level : kAllLevels) {
            CDIB rgb(bits, 48, 16, true);
            ASSERT_EQ(ConvertYuvToRgb(&rgb, &yuv, level), 1);
            // The reference has 4 bytes per pixel for both depths, so its row is 192 bytes, while
            // ours is addressed by the block's own stride and pixel size.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 48; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_NEAR(rgb.pixels[y * rgb.stride + x * (bits / 8) + c],
                                    reference[size_t(y * 192 + 4 * x + c)], 3)
                            << bits << " bits, level " << level;
        }
    }
}

TEST(AgainstSwscale, BgrxToYuy2) {
    const int w = 32, h = 4;
    // Pairs of equal pixels: the forms differ in which pixel of a pair gives the chroma.
    std::vector<uint8_t> rgb(size_t(w) * 4 * h);
    // x / 2 gives both pixels of a pair one colour: for c = 1, y = 1, columns 4 and 5 both get 32
    // + 85 + 40 = 157.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[size_t((y * w + x) * 4 + c)] = uint8_t((x / 2 * 16 + c * 85 + y * 40) % 256);
    std::vector<uint8_t> reference(size_t(w) * 2 * h);
    auto ctx = Context(w, h, AV_PIX_FMT_BGR0, AV_PIX_FMT_YUYV422);
    const uint8_t* src[1] = {rgb.data()};
    const int srcStride[1] = {w * 4};
    uint8_t* dst[1] = {reference.data()};
    const int dstStride[1] = {w * 2};
    sws_scale(ctx.get(), src, srcStride, 0, h, dst, dstStride);
    for (int level : kAllLevels) {
        std::vector<uint8_t> ours(reference.size());
        for (int y = 0; y < h; ++y)
            g_rgbRowToYuy2[level](&rgb[size_t(y * w * 4)], 4, w, &ours[size_t(y * w * 2)]);
        // YUY2 has no padding, so luma and chroma bytes are all compared.
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_NEAR(ours[i], reference[i], 2) << "level " << level << " byte " << i;
    }
}

TEST(ConvertYuv444To420, LumaCopiedChromaAveraged) {
    CYUV src(5, 3, kFormatYuv444), dst(5, 3, kFormatYuv420);
    for (int i = 0; i < src.size; ++i)
        src.buffer[i] = uint8_t(i * 7);
    ASSERT_EQ(ConvertYuv444To420(&dst, &src), 1);
    EXPECT_EQ(std::memcmp(dst.yPlane, src.yPlane, 15), 0);
    const uint8_t* u = src.uPlane;
    // Chroma sample 1 covers columns 2 and 3 of rows 0 and 1. With 5 samples a row these are
    // indices 2, 3, 7 and 8, and the shift rounds their mean down.
    EXPECT_EQ(dst.uPlane[1], (u[2] + u[3] + u[7] + u[8]) >> 2);
    // With the arguments swapped the source is 4:2:0 and the target 4:4:4, which is refused with
    // 0.
    EXPECT_EQ(ConvertYuv444To420(&src, &dst), 0);
}

TEST(ConvertYuvToRgb, OddSizesAreConvertedWhole) {
    for (int level : kAllLevels) {
        CYUV grey(7, 5, kFormatGrey);
        std::memset(grey.yPlane, 77, size_t(grey.ySize));
        CDIB rgb(32, 7, 5, false);
        ASSERT_EQ(ConvertYuvToRgb(&rgb, &grey, level), 1);
        // The last row and column too; grey chroma gives grey pixels.
        EXPECT_EQ(rgb.pixels[4 * rgb.stride + 6 * 4], 77);
        EXPECT_EQ(rgb.pixels[4 * rgb.stride + 6 * 4 + 2], 77);
        CDIB rgb24(24, 7, 5, false);
        ASSERT_EQ(ConvertYuvToRgb(&rgb24, &grey, level), 1);
        EXPECT_EQ(rgb24.pixels[4 * rgb24.stride + 6 * 3 + 1], 77);
        CYUV yuv422(7, 5, kFormatYuv422);
        // Filling the whole buffer with 128 makes the chroma neutral as well as the luma. The
        // target still holds 77 from the grey block, so a pixel left unwritten would show.
        std::memset(yuv422.buffer, 128, size_t(yuv422.size));
        ASSERT_EQ(ConvertYuvToRgb(&rgb, &yuv422, level), 1);
        EXPECT_EQ(rgb.pixels[4 * rgb.stride + 6 * 4], 128);
        // A target one column narrower than the source is refused rather than cropped.
        CDIB tooSmall(32, 6, 5, false);
        EXPECT_EQ(ConvertYuvToRgb(&tooSmall, &grey, level), 0);
    }
}

}  // namespace
