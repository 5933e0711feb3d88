// The colour signature: known values of uniform pictures, the stretch to 128 x 128, and one result at every
// CPU level for RGB and YUV pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "media/image/ImgBlock.h"
#include "media/items/MediaObject.h"
#include "media/signature/ColourSignature.h"
#include "media/tests/image_test_util.h"

namespace {

// 0.7071^14 x 16384 / 32768: the factor from a channel value to its signature value for a uniform picture.
const double kUniformFactor = std::pow(0.7071, 14) * 16384.0 / 32768.0;

// The three values are handed over in red, green, blue order, although the pixels themselves are
// stored blue first.
std::unique_ptr<CDIB> UniformRgb(int width, int height, uint8_t red, uint8_t green, uint8_t blue,
                                 int bpp = 32) {
    const int rgb[3] = {red, green, blue};
    return CDIB::CreateFilled(rgb, width, height, bpp);
}

// The generator is seeded by the caller and its sequence is fixed by the C++ standard, so one seed
// and size give the same picture on every run. All four bytes of a pixel get noise, the fourth
// included.
std::unique_ptr<CDIB> NoiseRgb(int width, int height, uint32_t seed) {
    auto block = std::make_unique<CDIB>(32, width, height, true);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride and only width * 4 bytes of each are written, so the loop does
        // not depend on how rows are spaced.
        uint8_t* row = block->pixels + y * block->stride;
        for (int x = 0; x < width * 4; ++x)
            row[x] = uint8_t(rng());
    }
    return block;
}

// A `u` or `v` of 0 or more fills that whole plane with the value; the default -1 asks for noise.
// The planes draw from one generator in the order Y, U, V, so fixing U changes which numbers a
// random V receives.
std::unique_ptr<CYUV> YuvBlock(int width, int height, int layout, uint32_t seed, int u = -1, int v = -1) {
    auto block = std::make_unique<CYUV>(width, height, layout);
    std::mt19937 rng(seed);
    for (int i = 0; i < block->ySize; ++i)
        block->yPlane[i] = uint8_t(rng());
    for (int i = 0; i < block->uSize; ++i)
        block->uPlane[i] = u >= 0 ? uint8_t(u) : uint8_t(rng());
    for (int i = 0; i < block->vSize; ++i)
        block->vPlane[i] = v >= 0 ? uint8_t(v) : uint8_t(rng());
    return block;
}

struct Signature {
    // The start value is one that none of the expected results has, so an element the computation
    // leaves unwritten shows up, even for black, where 0.0 is expected.
    double v[3] = {-7, -7, -7};
    // Compares the bits, not the values: results that differ only in the last place, or 0.0
    // against -0.0, count as different.
    bool operator==(const Signature& other) const { return std::memcmp(v, other.v, sizeof v) == 0; }
};

// Computes the signature with the CPU level held for the length of the call. The status check does
// not stop the test, so after a failure the caller still gets whatever was written, or the -7
// marks.
Signature SignatureAtLevel(CImgBlock* block, int level) {
    ScopedSimdLevel scoped(level);
    Signature s;
    EXPECT_EQ(ComputeImageSignature(block, s.v), 1);
    return s;
}

}  // namespace

TEST(ColourSignature, UniformPicturesGiveKnownValues) {
    struct Case {
        uint8_t r, g, b;
    };
    for (const Case c : {Case{255, 255, 255}, Case{0, 0, 0}, Case{200, 100, 50}}) {
        auto block = UniformRgb(300, 200, c.r, c.g, c.b);
        const double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
        const double i = 0.596 * c.r - 0.275 * c.g - 0.321 * c.b;
        const double q = 0.212 * c.r - 0.523 * c.g + 0.311 * c.b;
        for (int level : kAllLevels) {
            const Signature s = SignatureAtLevel(block.get(), level);
            EXPECT_NEAR(s.v[0], y * kUniformFactor, 1e-9) << int(c.r) << " level " << level;
            EXPECT_NEAR(s.v[1], i * kUniformFactor, 1e-9);
            EXPECT_NEAR(s.v[2], q * kUniformFactor, 1e-9);
        }
    }
    // White is about 0.99596; black exactly zero.
    auto white = UniformRgb(64, 64, 255, 255, 255);
    EXPECT_NEAR(SignatureAtLevel(white.get(), 0).v[0], 0.99596, 1e-5);
    auto black = UniformRgb(64, 64, 0, 0, 0);
    const Signature zero = SignatureAtLevel(black.get(), 1);
    EXPECT_EQ(zero.v[0], 0.0);
    EXPECT_EQ(zero.v[1], 0.0);
    EXPECT_EQ(zero.v[2], 0.0);
}

TEST(ColourSignature, NeutralYuvChromaGivesKnownChannels) {
    // U = V = 128: I channel (188 - 69) * 128 >> 8 = 59, Q channel (118 + 99) * 128 >> 8 = 108.
    for (int layout : {kFormatYuv444, kFormatYuv420, kFormatGrey}) {
        // Only the chroma is fixed and the luma stays noise, so the test checks elements 1 and 2
        // and leaves element 0 alone.
        auto block = YuvBlock(256, 256, layout, 3, 128, 128);
        for (int level : kAllLevels) {
            const Signature s = SignatureAtLevel(block.get(), level);
            EXPECT_NEAR(s.v[1], 59 * kUniformFactor, 1e-9) << "layout " << layout << " level " << level;
            EXPECT_NEAR(s.v[2], 108 * kUniformFactor, 1e-9);
            // The same two values as plain numbers: they would catch a wrong kUniformFactor, which
            // the checks above share with their expectation.
            EXPECT_NEAR(s.v[1], 0.23044, 1e-5);
            EXPECT_NEAR(s.v[2], 0.42182, 1e-5);
        }
    }
}

// Calls both variants directly, without a CPU level. 9400 - 13800 = -4400, and the shift rounds
// down, so -17.19 becomes -18 and not -17.
TEST(ColourSignature, NegativeChromaStaysNegativeInBothPaths) {
    // U = 200, V = 50: (188 * 50 - 69 * 200) >> 8 = -18. A 16-bit unsigned difference would wrap to 238.
    std::vector<uint8_t> y(kSignatureValues, 90), u(kSignatureValues, 200), v(kSignatureValues, 50);
    std::vector<double> plain(3 * kSignatureValues), sse2(3 * kSignatureValues);
    SignatureFromYuvPlain(plain.data(), y.data(), u.data(), v.data(), plain.data() + kSignatureValues,
                          plain.data() + 2 * kSignatureValues);
    SignatureFromYuvSse2(sse2.data(), y.data(), u.data(), v.data(), sse2.data() + kSignatureValues,
                         sse2.data() + 2 * kSignatureValues);
    EXPECT_NEAR(plain[0], -18 * kUniformFactor, 1e-12);
    EXPECT_EQ(std::memcmp(plain.data(), sse2.data(), plain.size() * sizeof(double)), 0);
}

TEST(ColourSignature, SameResultAtEveryCpuLevel) {
    auto rgb = NoiseRgb(333, 211, 7);
    // The 24-bit picture is made by converting 32-bit noise. The conversion is asserted because
    // the comparison below would say little about a block that was never filled.
    auto rgb24 = std::make_unique<CDIB>(24, 97, 300, true);
    ASSERT_EQ(ConvertBlockDepth(rgb24.get(), NoiseRgb(97, 300, 8).get()), 1);
    auto yuv444 = YuvBlock(640, 480, kFormatYuv444, 9);
    auto yuv420 = YuvBlock(500, 375, kFormatYuv420, 10);
    // Already 128 x 128, the size the other pictures are stretched to, so this case covers input
    // that needs no change of size.
    auto exact = NoiseRgb(128, 128, 11);
    for (CImgBlock* block : {static_cast<CImgBlock*>(rgb.get()), static_cast<CImgBlock*>(rgb24.get()),
                             static_cast<CImgBlock*>(yuv444.get()), static_cast<CImgBlock*>(yuv420.get()),
                             static_cast<CImgBlock*>(exact.get())}) {
        // Level 0 is the reference, and the other levels must match it to the last bit, so a
        // vector form may not reorder additions in a way that rounds differently.
        const Signature reference = SignatureAtLevel(block, 0);
        EXPECT_TRUE(SignatureAtLevel(block, 1) == reference) << block->width << "x" << block->height;
        EXPECT_TRUE(SignatureAtLevel(block, 2) == reference) << block->width << "x" << block->height;
    }
}

TEST(ColourSignature, HaarFormsAgreeBitForBit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-300.0, 300.0);
    std::vector<double> plain(kSignatureValues);
    for (double& x : plain)
        x = value(rng);
    // The sum and the copy are taken before the calls below, because both transforms overwrite
    // their input.
    double sum = 0.0;
    for (double x : plain)
        sum += x;
    std::vector<double> sse2 = plain;
    HaarDecompose128(plain.data());
    HaarDecompose128Sse2(sse2.data());
    EXPECT_EQ(std::memcmp(plain.data(), sse2.data(), plain.size() * sizeof(double)), 0);
    // The first element is the sum scaled by 0.7071^14.
    EXPECT_NEAR(plain[0], sum * std::pow(0.7071, 14), 1e-6);
}

TEST(ColourSignature, WidePictureIsStretchedNotLetterboxed) {
    // Black bands of a letter-box would darken the signature of a uniform picture.
    auto wide = UniformRgb(1000, 10, 180, 180, 180);
    // Has the signature size already, so it shows what the wide picture must give once stretched.
    auto square = UniformRgb(128, 128, 180, 180, 180);
    const Signature w = SignatureAtLevel(wide.get(), 1);
    const Signature s = SignatureAtLevel(square.get(), 1);
    EXPECT_NEAR(w.v[0], s.v[0], 1e-12);
    // Left half red, right half blue: stretched, both halves keep their share.
    auto halves = std::make_unique<CDIB>(32, 1000, 10, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 1000; ++x) {
            uint8_t* p = halves->pixels + y * halves->stride + 4 * x;
            // Byte 2 is red and byte 0 is blue. The edge at x = 500 falls exactly on column 64 of
            // 128, since 1000 / 128 = 7.8125 and 64 * 7.8125 = 500.
            p[2] = x < 500 ? 255 : 0;
            p[0] = x < 500 ? 0 : 255;
        }
    const Signature h = SignatureAtLevel(halves.get(), 0);
    // The mean luma is (76.245 + 29.07) / 2 = 52.66, which gives about 0.2057. The tolerance of
    // 2e-3 allows about half a grey level for rounding and for blending at the edge.
    EXPECT_NEAR(h.v[0], (0.299 * 255 + 0.114 * 255) / 2 * kUniformFactor, 2e-3);
}

TEST(ColourSignature, NullBlockLeavesSignatureUnchanged) {
    double signature[3] = {1.5, 2.5, 3.5};
    EXPECT_EQ(ComputeImageSignature(nullptr, signature), 0);
    EXPECT_EQ(signature[0], 1.5);
    EXPECT_EQ(signature[2], 3.5);
    // The null pointer needs a type here: a bare nullptr would fit the overload taking an array of
    // doubles as well as the one taking an object.
    CMediaObject* noObject = nullptr;
    auto block = UniformRgb(8, 8, 1, 2, 3);
    EXPECT_EQ(ComputeImageSignature(block.get(), noObject), 0);
}
