// Sharpen and blur: worked values, size limits, every kernel level against a plain reference of the
// filters, and the 3- and 5-tap blurs against ImageMagick's convolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/edit/SharpenBlur.h"
#include "media/tests/edit_test_util.h"

namespace {

// A picture's bytes with the rows packed end to end, without stride padding. At() clamps the
// coordinates, so a read beyond the border returns the nearest edge pixel; both reference filters
// rely on this for their edges.
struct Bytes {
    int width, height, step;
    std::vector<uint8_t> data;
    int At(int x, int y, int c) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return data[(size_t(y) * width + x) * step + c];
    }
};

// Copies only width x step bytes of each row, so padding never takes part in a comparison. The
// result is a snapshot: later writes to the block do not change it.
Bytes BytesOf(CImgBlock& block) {
    uint8_t* pixels = nullptr;
    block.Lock(&pixels);
    Bytes b{block.width, block.height, block.BytesPerPixel(), {}};
    for (int y = 0; y < block.height; ++y) {
        const uint8_t* row = pixels + ptrdiff_t(y) * block.stride;
        b.data.insert(b.data.end(), row, row + block.width * b.step);
    }
    block.Unlock();
    return b;
}

// The sharpen filter written plainly: exact weights on the outermost pixels (fourth byte cleared), weights
// rounded to 1/64 on the inner ones (every byte).
Bytes ReferenceSharpen(const Bytes& s, int amount) {
    // k is the weight of one neighbour in 1/256 units: amount 100 gives 9600 >> 8 = 37. Amounts 0
    // and 1 both give k = 0, which leaves the colours as they are.
    const int k = (std::min(amount, kMaxSharpenAmount) * 96) >> 8;
    Bytes out = s;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const bool edge = x == 0 || y == 0 || x == s.width - 1 || y == s.height - 1;
            for (int c = 0; c < s.step; ++c) {
                int sum = 0;
                // Sums the eight neighbours without the centre. On the border some of them clamp
                // back onto the pixel itself, so a top-edge pixel counts its own value once and a
                // corner pixel three times.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy) sum += s.At(x + dx, y + dy, c);
                const int centre = s.At(x, y, c);
                int value;
                if (edge) {
                    // The weights add up to 256, since the centre's extra 8k balances the eight
                    // neighbours' k. With amount 100, centre 100 and neighbours 50, a top-edge
                    // pixel has sum 450: (552 x 100 - 37 x 450) >> 8 = 150. The clamp is needed
                    // because strong contrast pushes the result out of 0..255 either way.
                    value = c == 3 ? 0 : std::clamp(((256 + 8 * k) * centre - k * sum) >> 8, 0, 255);
                } else {
                    // With q = k >> 2 the centre weighs 64 + 8q and each neighbour q, so the
                    // weights still add up to exactly 64 and flat areas keep their value. For k =
                    // 37, q is 9: 136 x 100 - 9 x 400 = 10000, and 10000 >> 6 = 156. The edge
                    // formula would give 157 for the same pixel, so the two branches cannot be
                    // merged.
                    const int positive = ((256 + 8 * k) >> 5) * 8 * centre, negative = (k >> 2) * sum;
                    value = positive < negative ? 0 : std::min((positive - negative) >> 6, 255);
                }
                out.data[(size_t(y) * s.width + x) * s.step + c] = uint8_t(value);
            }
        }
    }
    return out;
}

// The binomial blur written plainly: a full intermediate picture, edges repeated.
Bytes ReferenceBlur(const Bytes& s, bool strong) {
    // The taps add up to 4 or 16, which is why a shift by 2 or 4 is the whole division.
    const std::vector<int> taps = strong ? std::vector<int>{1, 4, 6, 4, 1} : std::vector<int>{1, 2, 1};
    const int radius = int(taps.size()) / 2, shift = strong ? 4 : 2;
    Bytes across = s, out = s;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < s.step; ++c) {
                // Starting at half the divisor makes the shift round half up: for the three taps a
                // weighted sum of 6 becomes (6 + 2) >> 2 = 2.
                int sum = 1 << (shift - 1);
                for (int t = -radius; t <= radius; ++t)
                    sum += taps[t + radius] * s.At(x + t, y, c);
                across.data[(size_t(y) * s.width + x) * s.step + c] = uint8_t(sum >> shift);
            }
    // The vertical pass reads the rounded horizontal result, not the source. Rounding twice is
    // part of the expected bytes; a single pass with the two-dimensional kernel could differ by
    // one.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < s.step; ++c) {
                int sum = 1 << (shift - 1);
                for (int t = -radius; t <= radius; ++t)
                    sum += taps[t + radius] * across.At(x, y + t, c);
                out.data[(size_t(y) * s.width + x) * s.step + c] = uint8_t(sum >> shift);
            }
    return out;
}

::testing::AssertionResult SameBytes(const Bytes& got, const Bytes& want) {
    // Stops at the first differing byte and turns its index back into a position: with width 16
    // and 4 bytes per pixel, byte 70 is pixel 17, that is (1, 1), byte 2. Both pictures must have
    // the same size and depth, as only the wanted size sets the loop's range.
    for (size_t i = 0; i < want.data.size(); ++i) {
        if (got.data[i] != want.data[i]) {
            const size_t pixel = i / want.step;
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel % want.width << ", " << pixel / want.width << ") byte "
                   << i % want.step << ": " << int(got.data[i]) << " instead of " << int(want.data[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

struct Size {
    int width, height;
};
// Widths that leave every remainder of the 16-, 8- and 4-byte groups.
const Size kSizes[] = {{16, 16}, {17, 19}, {21, 16}, {33, 17}, {70, 18}};

TEST(EditSharpen, EveryLevelMatchesTheReference) {
    for (const int level : {0, 1, 2}) {
        // The forced level has to stay in scope while the filter runs, so the object is declared
        // in the loop body around all the calls.
        const ForcedSimdLevel forced(level);
        for (const int bits : {24, 32}) {
            for (const Size& size : kSizes) {
                auto source = MakeNoise(bits, size.width, size.height, uint32_t(size.width * 7 + bits));
                const Bytes input = BytesOf(*source);
                for (const int amount : {0, 1, 57, 100, 200, 256, 266, 1000}) {
                    // The target starts with a constant unrelated to the noise, so pixels that a
                    // kernel skips at the end of a row or group show up as mismatches.
                    auto target = MakeFilled(bits, size.width, size.height, {9, 9, 9});
                    SharpenBlock(source.get(), target.get(), amount);
                    EXPECT_TRUE(SameBytes(BytesOf(*target), ReferenceSharpen(input, amount)))
                        << "level " << level << ", " << bits << " bits, " << size.width << " x "
                        << size.height << ", amount " << amount;
                }
            }
        }
    }
}

TEST(EditSharpen, WorkedValuesOnEdgeAndInnerPixels) {
    // Grey N everywhere except C at an inner pixel, a top-edge pixel and a corner: the inner pixel rounds its
    // weights to 1/64, the edge pixels use them exactly with repeated neighbours (S = C + 7N and 3C + 5N).
    struct Case {
        // The amount, the two grey inputs C and N, then the value expected at (8, 8), (8, 0) and
        // (0, 0).
        int amount, centre, neighbours, inner, topEdge, corner;
    };
    // In the row {100, 50, 100, ...} the inner pixel has 136 x 50 = 6800 against 9 x 800 = 7200
    // and stops at 0. The corner counts itself three times among its neighbours: (552 x 50 - 37 x
    // 650) >> 8 = 13.
    const Case cases[] = {
        {0, 100, 50, 100, 100, 100},    {100, 100, 50, 156, 150, 136},  {100, 50, 100, 0, 0, 13},
        {200, 200, 190, 222, 220, 214}, {256, 128, 120, 152, 149, 143}, {266, 255, 0, 255, 255, 255},
        {266, 0, 255, 0, 0, 0},         {57, 77, 80, 75, 75, 75},       {1, 3, 4, 3, 3, 3},
    };
    for (const int level : {0, 1, 2}) {
        const ForcedSimdLevel forced(level);
        for (const Case& c : cases) {
            const TestRgb n{c.neighbours, c.neighbours, c.neighbours}, centre{c.centre, c.centre, c.centre};
            auto source = MakePicture(32, 16, 16, [&](int x, int y) {
                // The marked pixels lie eight apart, so none is a neighbour of another and each
                // result depends on C and N alone.
                const bool marked = (x == 8 && y == 8) || (x == 8 && y == 0) || (x == 0 && y == 0);
                return marked ? centre : n;
            });
            auto target = MakeFilled(32, 16, 16, {0, 0, 0});
            SharpenBlock(source.get(), target.get(), c.amount);
            EXPECT_EQ(ColourOf(*target, 8, 8), (TestRgb{c.inner, c.inner, c.inner})) << "amount " << c.amount;
            EXPECT_EQ(ColourOf(*target, 8, 0), (TestRgb{c.topEdge, c.topEdge, c.topEdge}))
                << "amount " << c.amount;
            EXPECT_EQ(ColourOf(*target, 0, 0), (TestRgb{c.corner, c.corner, c.corner}))
                << "amount " << c.amount;
        }
    }
}

TEST(EditSharpen, AmountZeroCopiesAndFlatStaysFlat) {
    auto noise = MakeNoise(32, 20, 18, 5);
    auto copy = MakeFilled(32, 20, 18, {0, 0, 0});
    SharpenBlock(noise.get(), copy.get(), 0);
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(ColourOf(*copy, x, y), ColourOf(*noise, x, y));
            // Even an amount that changes no colour is not a plain copy of the block: the fourth
            // byte is cleared on the outermost pixels and kept inside.
            const bool edge = x == 0 || y == 0 || x == 19 || y == 17;
            EXPECT_EQ(PixelOf(*copy, x, y)[3], edge ? 0 : PixelOf(*noise, x, y)[3]);
        }
    }
    auto flat = MakeFilled(24, 17, 16, {90, 140, 30});
    auto out = MakeFilled(24, 17, 16, {0, 0, 0});
    SharpenBlock(flat.get(), out.get(), 256);
    EXPECT_TRUE(SamePixels(*out, *flat));
}

TEST(EditSharpen, SmallPicturesAndMismatchedTargetsAreLeftAlone) {
    struct Case {
        int width, height;
        bool sharpened;
    };
    // Both sides must reach 16 pixels. The source is flat, so a sharpened target shows 100 and a
    // refused one keeps its 7.
    for (const Case& c : {Case{16, 16, true}, Case{15, 16, false}, Case{16, 15, false}}) {
        auto source = MakeFilled(32, c.width, c.height, {100, 100, 100});
        auto target = MakeFilled(32, c.width, c.height, {7, 7, 7});
        SharpenBlock(source.get(), target.get(), 50);
        EXPECT_EQ(ColourOf(*target, 5, 5), (c.sharpened ? TestRgb{100, 100, 100} : TestRgb{7, 7, 7}))
            << c.width << " x " << c.height;
    }
    // A target smaller than the source or of another depth would be written past its end: refused.
    auto source = MakeFilled(32, 20, 20, {100, 100, 100});
    // The same width but one row short, so only the height can cause the refusal.
    auto small = MakeFilled(32, 20, 19, {7, 7, 7});
    auto other = MakeFilled(24, 20, 20, {7, 7, 7});
    SharpenBlock(source.get(), small.get(), 50);
    SharpenBlock(source.get(), other.get(), 50);
    SharpenBlock(source.get(), nullptr, 50);
    // A source without rows beside a tall target: nothing to read.
    auto empty = MakeFilled(32, 20, 0, {0, 0, 0});
    SharpenBlock(empty.get(), small.get(), 50);
    EXPECT_EQ(ColourOf(*small, 5, 5), (TestRgb{7, 7, 7}));
    EXPECT_EQ(ColourOf(*other, 5, 5), (TestRgb{7, 7, 7}));
}

TEST(EditSharpen, SameBlockAsSourceAndTarget) {
    auto picture = MakeNoise(32, 24, 20, 11);
    // The expected bytes are taken before the call, because the call overwrites its own source. In
    // place, each pixel must still be computed from its neighbours' original values, not from ones
    // already sharpened.
    const Bytes expected = ReferenceSharpen(BytesOf(*picture), 120);
    SharpenBlock(picture.get(), picture.get(), 120);
    EXPECT_TRUE(SameBytes(BytesOf(*picture), expected));
}

TEST(EditBlur, EveryLevelMatchesTheReference) {
    for (const int level : {0, 1, 2}) {
        const ForcedSimdLevel forced(level);
        for (const bool strong : {false, true}) {
            for (const Size& size : {Size{9, 9}, Size{10, 13}, Size{31, 9}, Size{64, 12}, Size{67, 11}}) {
                // 32-bit pictures, and 24-bit pixels reached through a view (not a 24-bit CDIB).
                auto source32 =
                    MakeNoise(32, size.width, size.height, uint32_t(size.width + 3 * size.height));
                auto target32 = MakeFilled(32, size.width, size.height, {1, 1, 1});
                BlurBlock(source32.get(), target32.get(), strong);
                EXPECT_TRUE(SameBytes(BytesOf(*target32), ReferenceBlur(BytesOf(*source32), strong)))
                    << "level " << level << (strong ? " strong " : " normal ") << size.width << " x "
                    << size.height;

                auto source24 = MakeNoise(24, size.width, size.height, uint32_t(size.width));
                auto target24 = MakeFilled(24, size.width, size.height, {1, 1, 1});
                // The views share the pixels of the 24-bit pictures, so the result is read from
                // target24. Passing the CDIBs themselves would select the diagonal mean tested
                // further down instead of the binomial blur.
                auto sourceView = CreateAlias(nullptr, source24.get());
                auto targetView = CreateAlias(nullptr, target24.get());
                BlurBlock(sourceView.get(), targetView.get(), strong);
                EXPECT_TRUE(SameBytes(BytesOf(*target24), ReferenceBlur(BytesOf(*source24), strong)))
                    << "24-bit view, level " << level << (strong ? " strong " : " normal ") << size.width;
            }
        }
    }
}

TEST(EditBlur, SingleBrightPixelSpreadsWithBinomialWeights) {
    // Normal blur: centre 4/16, edge neighbours 2/16, corner neighbours 1/16, each pass rounding half up.
    auto source = MakePicture(32, 9, 9, [](int x, int y) {
        return x == 4 && y == 4 ? TestRgb{160, 160, 160} : TestRgb{0, 0, 0};
    });
    auto target = MakeFilled(32, 9, 9, {0, 0, 0});
    BlurBlock(source.get(), target.get(), false);
    // The horizontal pass turns 160 into 40, 80, 40, and the vertical pass turns those columns
    // into 10, 20, 10 and 20, 40, 20. These divisions are exact, so the nine values still add up
    // to 160.
    const int expected[3][3] = {{10, 20, 10}, {20, 40, 20}, {10, 20, 10}};
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool near = std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1;
            const int v = near ? expected[y - 3][x - 3] : 0;
            EXPECT_EQ(ColourOf(*target, x, y), (TestRgb{v, v, v})) << x << ", " << y;
        }
    }
}

TEST(EditBlur, StrongBlurOfOneColumn) {
    auto source = MakePicture(32, 9, 9, [](int x, int) {
        return x == 4 ? TestRgb{16, 16, 16} : TestRgb{0, 0, 0};
    });
    auto target = MakeFilled(32, 9, 9, {0, 0, 0});
    BlurBlock(source.get(), target.get(), true);
    // A column of 16 makes the taps themselves visible: 16 x 6 / 16 = 6 in the middle, then 4 and
    // 1. All rows are alike, so the vertical pass changes nothing, not even on the first and last
    // row.
    const int expected[9] = {0, 0, 1, 4, 6, 4, 1, 0, 0};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(ColourOf(*target, x, y).g, expected[x]) << x << ", " << y;
}

TEST(EditBlur, FlatStaysFlatAndSmallPicturesAreLeftAlone) {
    for (const bool strong : {false, true}) {
        auto flat = MakeFilled(32, 12, 10, {77, 200, 3});
        auto out = MakeFilled(32, 12, 10, {0, 0, 0});
        BlurBlock(flat.get(), out.get(), strong);
        EXPECT_TRUE(SamePixels(*out, *flat));
    }
    struct Case {
        int width, height;
        bool blurred;
    };
    // Nine pixels along each side is the smallest size that is blurred; one less on either side
    // leaves the target's 7 in place.
    for (const Case& c : {Case{9, 9, true}, Case{8, 9, false}, Case{9, 8, false}}) {
        auto source = MakeFilled(32, c.width, c.height, {100, 100, 100});
        auto target = MakeFilled(32, c.width, c.height, {7, 7, 7});
        BlurBlock(source.get(), target.get(), false);
        EXPECT_EQ(ColourOf(*target, 4, 4), (c.blurred ? TestRgb{100, 100, 100} : TestRgb{7, 7, 7}));
    }
}

TEST(EditBlur, TwentyFourBitPictureTakesDiagonalMean) {
    // Rows padded to 16 bytes (stride 32 for 28 bytes of pixels): rows are found by the stride.
    auto source = MakeNoise(24, 9, 10, 21);
    // Guards the test's own premise: with equal values, code that stepped by rowBytes instead of
    // the stride would pass unnoticed.
    ASSERT_NE(source->stride, source->rowBytes);
    auto target = MakeFilled(24, 9, 10, {0, 0, 0});
    for (const bool strong : {false, true}) {
        // Both values of strong are held to the same expectation, since the diagonal mean has only
        // one strength.
        BlurBlock(source.get(), target.get(), strong);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 9; ++x) {
                const bool inner = x > 0 && y > 0 && x < 8 && y < 9;
                for (int c = 0; c < 3; ++c) {
                    const auto at = [&](int px, int py) { return int(PixelOf(*source, px, py)[c]); };
                    // The centre and its four diagonal neighbours count equally, and the division
                    // drops the remainder: a sum of 14 gives 2. Pixels on the border lack some
                    // diagonals and are copied unchanged.
                    const int want = inner ? (at(x - 1, y - 1) + at(x + 1, y - 1) + at(x, y) +
                                              at(x - 1, y + 1) + at(x + 1, y + 1)) /
                                                 5
                                           : at(x, y);
                    ASSERT_EQ(PixelOf(*target, x, y)[c], want) << x << ", " << y;
                }
            }
        }
    }
}

// ---- ImageMagick as an outside check of the binomial blur ----

TEST(EditBlur, AgreesWithImageMagickConvolution) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    auto source = MakePicture(32, 40, 30, [](int x, int y) {
        // Red and green vary from pixel to pixel, while blue is a checkerboard of 5 x 4 blocks of
        // 0 and 255, which gives the blur hard edges.
        return TestRgb{(x * 37 + y * 11) % 256, (x * x + 3 * y) % 256, ((x / 5 + y / 4) % 2) * 255};
    });
    const test_support::TempDir dir("edit");
    const std::string in = dir.File("in.ppm"), out = dir.File("out.ppm");
    WritePpm(in, *source);
    struct Case {
        bool strong;
        const char* kernel;
    };
    // Each kernel is the product of the taps with themselves, for example 6 x 6 = 36 in the
    // middle, so one convolution equals our two passes apart from rounding.
    for (const Case& c : {Case{false, "3x3: 1,2,1 2,4,2 1,2,1"},
                          Case{true, "5x5: 1,4,6,4,1 4,16,24,16,4 6,24,36,24,6 4,16,24,16,4 1,4,6,4,1"}}) {
        // Repeated edge pixels match the border rule of BlurBlock, and the scale option normalises
        // the kernel, whose weights add up to 16 or 256.
        ASSERT_TRUE(test_support::Magick("convert", in +
                                                        " -virtual-pixel edge -define convolve:scale=! "
                                                        "-morphology Convolve '" +
                                                        c.kernel + "' -depth 8 " + out));
        std::vector<uint8_t> theirs;
        ASSERT_TRUE(ReadPpm(out, &theirs, 40, 30));
        auto ours = MakeFilled(32, 40, 30, {0, 0, 0});
        BlurBlock(source.get(), ours.get(), c.strong);
        // Ours rounds after each pass, theirs once at the end: at most one step apart.
        int worst = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const TestRgb o = ColourOf(*ours, x, y);
                const uint8_t* t = &theirs[(size_t(y) * 40 + x) * 3];
                worst = std::max({worst, std::abs(o.r - t[0]), std::abs(o.g - t[1]), std::abs(o.b - t[2])});
            }
        // Each of our passes adds at most half a step of error and the second averages that of the
        // first, so ours is within 1 of the exact value. Theirs is within a half, and whole
        // numbers at most 1.5 apart differ by no more than 1.
        EXPECT_LE(worst, 1) << (c.strong ? "5 taps" : "3 taps");
    }
}

}  // namespace
