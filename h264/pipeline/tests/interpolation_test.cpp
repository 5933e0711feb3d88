// Sub-sample interpolation against a brute-force form of the standard's equations: every sample computed
// from the named samples of Figure 8-4 with per-sample edge clamping, on random blocks whose vectors reach
// far outside the picture, for every width, row count, position and form. The kernels instead read a
// reference with replicated borders from an origin clamped once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>
#include <vector>

#include "h264/pipeline/Interpolation.h"
#include "h264/pipeline/InterpolationAvx2.h"

namespace {

// Replicated samples kept on each side of a plane. Luma origins are clamped to -18 .. size + 1 and
// the six-tap filter reads 2 samples before and 3 after the block, so a 16-wide block touches
// columns -20 to width + 19. The AVX2 comparison starts at -20 without clamping and touches -22. A
// smaller margin must still hold both.
constexpr int kMargin = 40;

// A plane with replicated borders, as reference pictures carry them.
struct Plane {
    // Declaration order matters: members are initialised in this order, and the size of samples is
    // computed from stride.
    int width, height, stride;
    std::vector<uint8_t> samples;
    Plane(int w, int h)
        : width(w), height(h), stride(w + 2 * kMargin), samples(size_t(stride) * (h + 2 * kMargin)) {}
    // Coordinates are relative to the picture and may run from -kMargin to size + kMargin - 1; no
    // range check is made.
    uint8_t& at(int x, int y) { return samples[size_t(y + kMargin) * stride + x + kMargin]; }
    const uint8_t* ptr(int x, int y) const {
        return samples.data() + size_t(y + kMargin) * stride + x + kMargin;
    }
    // The standard's reference sample with its coordinates clamped to the picture.
    int clamped(int x, int y) const {
        return *ptr(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
    }
    // Must run after the picture samples are set and before a kernel reads the plane. It works in
    // place: samples inside the picture are rewritten with themselves and border samples are taken
    // from inside the picture, so the visiting order does not matter.
    void ExtendBorders() {
        for (int y = -kMargin; y < height + kMargin; ++y)
            for (int x = -kMargin; x < width + kMargin; ++x)
                at(x, y) = uint8_t(clamped(x, y));
    }
};

// With extremes, each sample is 0 or 255 by the low bit of the random value, which drives the
// six-tap sums towards their limits: one pass reaches from -10 * 255 = -2550 to 42 * 255 = 10710.
// Smooth or mid-range content would rarely exercise the clipping.
Plane RandomPlane(int w, int h, std::mt19937& random, bool extremes) {
    Plane plane(w, h);
    std::uniform_int_distribution<int> sample(0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plane.at(x, y) = uint8_t(extremes ? (sample(random) & 1) * 255 : sample(random));
    plane.ExtendBorders();
    return plane;
}

int Clip1(int v) {
    return std::clamp(v, 0, 255);
}
// The weights sum to 32, so one pass is normalised by (v + 16) >> 5 and two passes by (v + 512) >>
// 10. The result is returned unrounded because the centre sample needs it that way.
int Tap6(int e, int f, int g, int h, int i, int j) {
    return e - 5 * f + 20 * g + 20 * h - 5 * i + j;
}

// 8.4.2.2.1 for the luma sample at full-sample position (xInt, yInt) and fraction (xFrac, yFrac).
int StandardLuma(const Plane& p, int xInt, int yInt, int xFrac, int yFrac) {
    // Each access is clamped on its own, so this reference never depends on the borders or on a
    // clamped origin, the two things the kernels rely on.
    const auto at = [&](int dx, int dy) { return p.clamped(xInt + dx, yInt + dy); };
    // b1 filters along row dy and h1 along column dx, both unrounded. b1(1) therefore gives the
    // half sample one row further down (s) and h1(1) the one a column to the right (m).
    const auto b1 = [&](int dy) {
        return Tap6(at(-2, dy), at(-1, dy), at(0, dy), at(1, dy), at(2, dy), at(3, dy));
    };
    const auto h1 = [&](int dx) {
        return Tap6(at(dx, -2), at(dx, -1), at(dx, 0), at(dx, 1), at(dx, 2), at(dx, 3));
    };
    const int G = at(0, 0), H = at(1, 0), M = at(0, 1);
    const int b = Clip1((b1(0) + 16) >> 5), h = Clip1((h1(0) + 16) >> 5);
    const int s = Clip1((b1(1) + 16) >> 5), m = Clip1((h1(1) + 16) >> 5);
    // The centre is filtered from the unrounded, unclipped row sums. Using the clipped b values
    // here would round twice and lose the overshoot. The sum can pass 400000, so it needs more
    // than 16 bits.
    const int j1 = Tap6(b1(-2), b1(-1), b1(0), b1(1), b1(2), b1(3));
    const int j = Clip1((j1 + 512) >> 10);
    const auto avg = [](int u, int v) { return (u + v + 1) >> 1; };
    // Rows are yFrac, columns xFrac. Quarter positions are the rounded-up mean of their two
    // nearest whole or half samples: xFrac 3, yFrac 1 is the mean of b and m, while xFrac 1, yFrac
    // 0 is the mean of G and b.
    const int table[4][4] = {{G, avg(G, b), b, avg(b, H)},
                             {avg(G, h), avg(b, h), avg(b, j), avg(b, m)},
                             {h, avg(h, j), j, avg(j, m)},
                             {avg(h, M), avg(h, s), avg(j, s), avg(m, s)}};
    return table[yFrac][xFrac];
}

struct LumaForm {
    const char* name;
    int width;
    LumaMcKernel kernel;
};

// Collects the forms that can run here. The SSE2 ones need only the compile-time test, since a
// build that defines __SSE2__ already assumes the instructions; the AVX2 ones also need the
// processor to be asked. Width 4 has just the plain form.
std::vector<LumaForm> LumaForms() {
    std::vector<LumaForm> forms = {
        {"Plain16", 16, LumaMc16Plain}, {"Plain8", 8, LumaMc8Plain}, {"Plain4", 4, LumaMc4Plain}};
#if defined(__SSE2__)
    forms.push_back({"Sse2_16", 16, LumaMc16Sse2});
    forms.push_back({"Sse2_8", 8, LumaMc8Sse2});
#endif
#if defined(VISTRELLE_H264_AVX2)
    if (__builtin_cpu_supports("avx2")) {
        forms.push_back({"Avx2_16", 16, LumaMc16Avx2});
        forms.push_back({"Avx2_8", 8, LumaMc8Avx2});
    }
#endif
    return forms;
}

constexpr int kPicWidth = 48, kPicHeight = 32;

// Runs one kernel from the clamped origin and compares it with StandardLuma at the unclamped
// vector, so a wrong clamp shows as well as a wrong filter. x4 and y4 are quarter-sample positions
// of the block's top-left corner and may be negative.
void CheckLuma(const Plane& ref, const LumaForm& form, int rows, int x4, int y4, int average,
               std::mt19937& random) {
    const McOrigin o = LumaMcOrigin(x4, y4, ref.width, ref.height);
    // The random contents serve twice: as the first prediction when average is set, and as markers
    // that reveal writes beyond form.width or rows.
    alignas(16) std::array<uint8_t, 16 * 16> dst, before;
    std::uniform_int_distribution<int> sample(0, 255);
    for (auto& s : dst)
        s = uint8_t(sample(random));
    before = dst;
    form.kernel(dst.data(), ref.ptr(o.x, o.y), rows, 16, ref.stride, o.xFrac, o.yFrac, average);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (y >= rows || x >= form.width) {
                ASSERT_EQ(dst[y * 16 + x], before[y * 16 + x]) << form.name << " wrote outside its block";
                continue;
            }
            // For negative positions the arithmetic shift and the mask still belong together: -5
            // gives whole sample -2 and fraction 3, that is -2 + 3/4 = -5/4.
            int expected = StandardLuma(ref, (x4 >> 2) + x, (y4 >> 2) + y, x4 & 3, y4 & 3);
            if (average) expected = (before[y * 16 + x] + expected + 1) >> 1;
            ASSERT_EQ(dst[y * 16 + x], expected) << form.name << " rows " << rows << " mv (" << x4 << ","
                                                 << y4 << ") average " << average << " at " << x << "," << y;
        }
}

TEST(InterpolationTest, LumaEqualsTheStandardEverywhere) {
    std::mt19937 random(11);
    for (const bool extremes : {false, true}) {
        const Plane ref = RandomPlane(kPicWidth, kPicHeight, random, extremes);
        // In quarter samples: from 24 samples left of the picture to 8 beyond its right edge, so
        // many blocks straddle a border. The far range of 400 samples either way makes the origin
        // clamp take effect.
        std::uniform_int_distribution<int> inside(-4 * 24, 4 * (kPicWidth + 8));
        std::uniform_int_distribution<int> far(-4 * 400, 4 * 400);
        for (const LumaForm& form : LumaForms()) {
            for (const int rows : {4, 8, 16}) {
                // H.264 has no 16x4 or 4x16 partitions, so these combinations are skipped.
                if (form.width == 16 && rows == 4) continue;
                if (form.width == 4 && rows == 16) continue;
                for (int frac = 0; frac < 16; ++frac) {
                    for (int round = 0; round < 12; ++round) {
                        // The last three of the twelve rounds use the far range. Odd rounds
                        // average, so both ranges see both modes.
                        const bool outside = round >= 9;
                        // The random position keeps its whole-sample part and its low two bits are
                        // replaced by the fraction under test. frac 6, for example, is xFrac 2 and
                        // yFrac 1.
                        const int x4 = ((outside ? far(random) : inside(random)) & ~3) | (frac & 3);
                        const int y4 =
                            ((outside ? far(random) : inside(random) * kPicHeight / kPicWidth) & ~3) |
                            (frac >> 2);
                        CheckLuma(ref, form, rows, x4, y4, round & 1, random);
                        // A fatal assertion inside CheckLuma returns only from CheckLuma. Without
                        // this test the loops would go on and repeat the failure for the remaining
                        // cases.
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

// Squares of 2 x 2 samples line up with the signs of the filter weights. At (12, 10) the row sums
// are -8, -8, 40, 40, -8, -8 times 255; the second pass gives 1664 * 255 = 424320, which scales to
// 414 and clips to 255. At (10, 10) it gives -640 * 255, which clips to 0. Both lie in the checked
// block, which starts at (9, 9), and a form that saturates its intermediates too early would
// differ.
TEST(InterpolationTest, CentreOfAlternatingSquaresSaturates) {
    Plane ref(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ref.at(x, y) = ((x / 2 + y / 2) & 1) ? 255 : 0;
    ref.ExtendBorders();
    std::mt19937 random(3);
    for (const LumaForm& form : LumaForms())
        CheckLuma(ref, form, 8, 4 * 9 + 2, 4 * 9 + 2, 0, random);
}

TEST(InterpolationTest, WorkedHalfSamples) {
    Plane ref(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ref.at(x, y) = uint8_t(10 * (x + 1));  // rows read 10, 20, 30, ...
    ref.ExtendBorders();
    for (const LumaForm& form : LumaForms()) {
        alignas(16) std::array<uint8_t, 16 * 16> dst = {};
        // The six taps are 10 to 60: 10 - 100 + 600 + 800 - 250 + 60 = 1120, and (1120 + 16) >> 5
        // = 35.
        form.kernel(dst.data(), ref.ptr(2, 4), 4, 16, ref.stride, 2, 0, 0);
        EXPECT_EQ(dst[0], 35) << form.name;  // between 30 and 40
        // The quarter sample averages the whole sample 30 with that 35: (30 + 35 + 1) >> 1 = 33.
        form.kernel(dst.data(), ref.ptr(2, 4), 4, 16, ref.stride, 1, 0, 0);
        EXPECT_EQ(dst[0], 33) << form.name;
    }
}

// The clamp loses nothing. From x = -18 a 16-wide block with its taps reads columns -20 to 0, all
// equal to column 0, so moving further left changes no sample; from width + 1 the lowest column
// read is width - 1, the last one. The fraction is kept, as it has no effect on equal samples.
TEST(InterpolationTest, LumaOriginIsClampedOnce) {
    EXPECT_EQ(LumaMcOrigin(4 * (kPicWidth + 10) + 3, -4 * 100 + 1, kPicWidth, kPicHeight).x, kPicWidth + 1);
    const McOrigin far = LumaMcOrigin(-4 * 100 + 2, -4 * 100 + 1, kPicWidth, kPicHeight);
    EXPECT_EQ(far.x, -18);
    EXPECT_EQ(far.y, -18);
    EXPECT_EQ(far.xFrac, 2);
    EXPECT_EQ(far.yFrac, 1);
    EXPECT_EQ(LumaMcOrigin(-5, 4 * 40, 48, 32).x, -2);  // arithmetic shift rounds toward minus infinity
    EXPECT_EQ(LumaMcOrigin(-5, 4 * 40, 48, 32).y, 33);
}

// 8.4.2.2.2 with per-sample clamping.
int StandardChroma(const Plane& p, int x8, int y8, int i, int j) {
    const int xInt = (x8 >> 3) + i, yInt = (y8 >> 3) + j, xFrac = x8 & 7, yFrac = y8 & 7;
    const int A = p.clamped(xInt, yInt), B = p.clamped(xInt + 1, yInt), C = p.clamped(xInt, yInt + 1),
              D = p.clamped(xInt + 1, yInt + 1);
    return ((8 - xFrac) * (8 - yFrac) * A + xFrac * (8 - yFrac) * B + (8 - xFrac) * yFrac * C +
            xFrac * yFrac * D + 32) >>
           6;
}

struct ChromaForm {
    const char* name;
    int width;
    ChromaMcKernel kernel;
};

// Selected like the luma forms. Width 2 has no vector form, and AVX2 covers width 8 only.
std::vector<ChromaForm> ChromaForms() {
    std::vector<ChromaForm> forms = {
        {"Plain8", 8, ChromaMc8Plain}, {"Plain4", 4, ChromaMc4Plain}, {"Plain2", 2, ChromaMc2Plain}};
#if defined(__SSE2__)
    forms.push_back({"Sse2_8", 8, ChromaMc8Sse2});
    forms.push_back({"Sse2_4", 4, ChromaMc4Sse2});
#endif
#if defined(VISTRELLE_H264_AVX2)
    if (__builtin_cpu_supports("avx2")) forms.push_back({"Avx2_8", 8, ChromaMc8Avx2});
#endif
    return forms;
}

TEST(InterpolationTest, ChromaEqualsTheStandardEverywhere) {
    std::mt19937 random(5);
    // Both planes share size and stride, as one kernel call filters both from the same offset.
    // Their contents differ, so a form that mixes up Cb and Cr fails.
    const Plane cb = RandomPlane(24, 16, random, false), cr = RandomPlane(24, 16, random, true);
    std::uniform_int_distribution<int> position(-8 * 40, 8 * 40), sample(0, 255);
    for (const ChromaForm& form : ChromaForms()) {
        for (const int rows : {2, 4, 8}) {
            for (int round = 0; round < 400; ++round) {
                // Positions are in eighths of a sample. The first four rounds put both coordinates
                // at -25 samples, past the clamp at -8; the next four fix x at -5, which is whole
                // sample -1 with fraction 3. The rest are random within 40 samples either way.
                const int x8 = round < 4 ? -200 : round < 8 ? -5 : position(random);
                const int y8 = round < 4 ? -200 : position(random);
                const int average = round & 1;
                const McOrigin o = ChromaMcOrigin(x8, y8, cb.width, cb.height);
                std::array<uint8_t, 8 * 8> dstCb, dstCr;
                for (auto& s : dstCb)
                    s = uint8_t(sample(random));
                for (auto& s : dstCr)
                    s = uint8_t(sample(random));
                const auto beforeCb = dstCb, beforeCr = dstCr;
                form.kernel(dstCb.data(), dstCr.data(), 8, cb.ptr(o.x, o.y), cr.ptr(o.x, o.y), cb.stride,
                            o.xFrac, o.yFrac, rows, average);
                for (int j = 0; j < 8; ++j)
                    for (int i = 0; i < 8; ++i) {
                        const bool inside = i < form.width && j < rows;
                        // The tuples hold pointers, so one body checks both planes without copying
                        // them.
                        for (const auto& [plane, dst, before] :
                             {std::tuple{&cb, &dstCb, &beforeCb}, std::tuple{&cr, &dstCr, &beforeCr}}) {
                            // Outside the block the expected value stays what was there before the
                            // call, which turns the same comparison into a check for stray writes.
                            int expected = (*before)[j * 8 + i];
                            if (inside) {
                                expected = StandardChroma(*plane, x8, y8, i, j);
                                if (average) expected = ((*before)[j * 8 + i] + expected + 1) >> 1;
                            }
                            ASSERT_EQ((*dst)[j * 8 + i], expected)
                                << form.name << " rows " << rows << " (" << x8 << "," << y8 << ") at " << i
                                << "," << j;
                        }
                    }
            }
        }
    }
}

TEST(InterpolationTest, ChromaWorkedValuesAndOrigins) {
    Plane ref(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ref.at(x, y) = x % 2 ? 200 : 100;
    ref.ExtendBorders();
    for (const ChromaForm& form : ChromaForms()) {
        std::array<uint8_t, 64> cb = {}, cr = {};
        // Halfway between 100 and 200: (32 * 100 + 32 * 200 + 32) >> 6 = 150.
        form.kernel(cb.data(), cr.data(), 8, ref.ptr(2, 2), ref.ptr(2, 2), ref.stride, 4, 0, 2, 0);
        EXPECT_EQ(cb[0], 150) << form.name;
        cb.fill(10);
        // The prediction of a flat area of 13, averaged into 10.
        Plane flat(16, 16);
        // Fills the borders too, so ExtendBorders is not needed. A flat area yields 13 at any
        // fraction, and averaging gives (10 + 13 + 1) >> 1 = 12, where a truncating mean would
        // give 11.
        std::fill(flat.samples.begin(), flat.samples.end(), 13);
        form.kernel(cb.data(), cr.data(), 8, flat.ptr(0, 0), flat.ptr(0, 0), flat.stride, 3, 5, 2, 1);
        EXPECT_EQ(cb[1], 12) << form.name;
    }
    // Chroma needs less room than luma: from -8 an 8-wide block and its right neighbour read
    // columns -8 to 0, all replicas of column 0. The upper limit is size - 1, so y = 30 becomes
    // 15.
    const McOrigin far = ChromaMcOrigin(-200, -200, 24, 16);
    EXPECT_EQ(far.x, -8);
    EXPECT_EQ(far.y, -8);
    const McOrigin left = ChromaMcOrigin(-5, 8 * 30, 24, 16);
    EXPECT_EQ(left.x, -1);
    EXPECT_EQ(left.xFrac, 3);
    EXPECT_EQ(left.y, 15);
}

// The two-list average of whole-sample predictions: every form of every width against (a + b + 1) >> 1 on
// random rows of three different strides, and nothing written beside the block.
TEST(InterpolationTest, AverageFormsEqualTheRoundedMean) {
    struct AverageForm {
        const char* name;
        int width;
        AverageKernel kernel;
    };
    std::vector<AverageForm> forms = {{"Plain16", 16, AverageBlockPlain<16>},
                                      {"Plain8", 8, AverageBlockPlain<8>},
                                      {"Plain4", 4, AverageBlockPlain<4>},
                                      {"Plain2", 2, AverageBlockPlain<2>}};
#if defined(__SSE2__)
    forms.push_back({"Sse2_16", 16, AverageBlockSse2<16>});
    forms.push_back({"Sse2_8", 8, AverageBlockSse2<8>});
    forms.push_back({"Sse2_4", 4, AverageBlockSse2<4>});
#endif
    std::mt19937 random(23);
    const auto randomBytes = [&](int count) {
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        for (auto& b : bytes)
            b = uint8_t(random());
        return bytes;
    };
    // Three different strides, so that exchanging two of them in a form changes the result. The
    // destination is wider than the widest block, which leaves columns 16 to 23 to catch writes
    // past its right edge.
    constexpr int kDstStride = 24, kAStride = 40, kBStride = 56;
    for (const AverageForm& form : forms)
        for (const int rows : {2, 4, 8, 16}) {
            const std::vector<uint8_t> a = randomBytes(16 * kAStride), b = randomBytes(16 * kBStride);
            std::vector<uint8_t> dst = randomBytes(16 * kDstStride);
            const std::vector<uint8_t> before = dst;
            form.kernel(dst.data(), kDstStride, a.data(), kAStride, b.data(), kBStride, rows);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < kDstStride; ++x) {
                    const int expected = y < rows && x < form.width
                                             ? (a[y * kAStride + x] + b[y * kBStride + x] + 1) >> 1
                                             : before[y * kDstStride + x];
                    ASSERT_EQ(dst[y * kDstStride + x], expected)
                        << form.name << " rows " << rows << " at " << x << "," << y;
                }
        }
}

// Each AVX2 form against the plain form of its entry on the same random blocks: every position, row count
// and averaging, origins in the picture and in its borders.
#if defined(VISTRELLE_H264_AVX2)
TEST(InterpolationTest, Avx2FormsEqualThePlainForms) {
    if (!__builtin_cpu_supports("avx2")) return;  // nothing to run them on; the table never takes them there
    struct LumaPair {
        const char* name;
        LumaMcKernel plain, vector;
        // Row counts that blocks of this width can have in H.264; the chroma pair below follows
        // the same rule.
        std::vector<int> rows;
    };
    const LumaPair lumaPairs[] = {{"LumaMc16", LumaMc16Plain, LumaMc16Avx2, {8, 16}},
                                  {"LumaMc8", LumaMc8Plain, LumaMc8Avx2, {4, 8, 16}}};
    struct ChromaPair {
        const char* name;
        ChromaMcKernel plain, vector;
        std::vector<int> rows;
    };
    const ChromaPair chromaPairs[] = {{"ChromaMc8", ChromaMc8Plain, ChromaMc8Avx2, {4, 8}}};
    std::mt19937 random(17);
    std::uniform_int_distribution<int> sample(0, 255);
    const auto randomBlock = [&] {
        std::array<uint8_t, 16 * 16> block;
        for (auto& s : block)
            s = uint8_t(sample(random));
        return block;
    };
    for (const bool extremes : {false, true}) {
        // The two planes take opposite kinds of content, so over both passes each chroma plane is
        // tried with random and with extreme samples.
        const Plane ref = RandomPlane(kPicWidth, kPicHeight, random, extremes);
        const Plane other = RandomPlane(kPicWidth, kPicHeight, random, !extremes);
        // These origins go to the kernels directly rather than through LumaMcOrigin, so they have
        // to stay within what kMargin can hold. y is scaled to the picture height and runs from
        // -13 to 32.
        std::uniform_int_distribution<int> origin(-20, kPicWidth + 1);
        for (const LumaPair& pair : lumaPairs)
            for (const int rows : pair.rows)
                for (int frac = 0; frac < 16; ++frac)
                    for (int round = 0; round < 16; ++round) {
                        const int x = origin(random), y = origin(random) * kPicHeight / kPicWidth;
                        alignas(16) auto plain = randomBlock();
                        alignas(16) auto vector = plain;
                        // Both outputs start from the same bytes and differ only in the kernel,
                        // chosen by comparing addresses.
                        for (auto* out : {&plain, &vector})
                            (out == &plain ? pair.plain : pair.vector)(out->data(), ref.ptr(x, y), rows, 16,
                                                                       ref.stride, frac & 3, frac >> 2,
                                                                       round & 1);
                        // The whole 16 x 16 buffer is compared, so a stray write by just one of
                        // the two forms also fails.
                        ASSERT_TRUE(plain == vector)
                            << pair.name << " rows " << rows << " fraction (" << (frac & 3) << ","
                            << (frac >> 2) << ") average " << (round & 1);
                    }
        for (const ChromaPair& pair : chromaPairs)
            for (const int rows : pair.rows)
                for (int frac = 0; frac < 64; ++frac)
                    for (int round = 0; round < 4; ++round) {
                        // Halved to suit chroma: x runs from -10 to 24 and y from -6 to 16.
                        const int x = origin(random) / 2, y = origin(random) * kPicHeight / kPicWidth / 2;
                        alignas(16) std::array<std::array<uint8_t, 16 * 16>, 2> plain = {randomBlock(),
                                                                                         randomBlock()};
                        alignas(16) auto vector = plain;
                        // With a stride of 8 the block fills at most the first 64 bytes of each
                        // 256-byte buffer; the remainder shows writes below it.
                        pair.plain(plain[0].data(), plain[1].data(), 8, ref.ptr(x, y), other.ptr(x, y),
                                   ref.stride, frac & 7, frac >> 3, rows, round & 1);
                        pair.vector(vector[0].data(), vector[1].data(), 8, ref.ptr(x, y), other.ptr(x, y),
                                    ref.stride, frac & 7, frac >> 3, rows, round & 1);
                        ASSERT_TRUE(plain == vector)
                            << pair.name << " rows " << rows << " fraction (" << (frac & 7) << ","
                            << (frac >> 3) << ") average " << (round & 1);
                    }
    }
}
#endif

}  // namespace
