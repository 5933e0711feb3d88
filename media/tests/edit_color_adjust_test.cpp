// Colour filters of the editor: worked values per level, identity levels, cancelling, shared blocks and
// concurrent flattening.
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "media/edit/ColorAdjust.h"
#include "media/tests/edit_test_util.h"

namespace {

// Levels run from 0 to 100, and 50 leaves the colour as it is.
struct LevelCase {
    TestRgb in;
    int level;
    TestRgb out;
};

// Runs a one-pixel filter on a 24- and a 32-bit picture and returns the pixel, checking the fourth byte.
template <class Filter>
TestRgb FilterOnePixel(TestRgb in, Filter&& filter) {
    // Holds the 24-bit answer when the 32-bit pass begins, so the two depths can be compared; the
    // comparison is skipped in the first pass, when there is nothing to compare with.
    TestRgb result{};
    for (const int bits : {24, 32}) {
        auto source = MakeFilled(bits, 1, 1, in);
        auto target = MakeFilled(bits, 1, 1, {0, 0, 0});
        // A marker in the byte beside the three colour channels; the filter has to leave it alone.
        if (bits == 32) target->pixels[3] = 0x5A;
        EXPECT_EQ(filter(target.get(), source.get()), 1);
        const TestRgb got = ColourOf(*target, 0, 0);
        if (bits == 32) {
            EXPECT_EQ(target->pixels[3], 0x5A) << "the fourth byte is not the filter's";
            EXPECT_EQ(got, result) << "24 and 32 bits differ for " << in;
        }
        result = got;
    }
    return result;
}

// Below 50 each channel moves towards the mean: {255, 0, 0} has mean 85, so level 25 goes halfway,
// to 170 and 42. Level 0 reaches the mean itself, 116 for {200, 100, 50}. Above 50 all three
// channels grow by one common factor, which keeps their ratios: {200, 100, 50} at 75 is multiplied
// by 1.05 and gives {210, 105, 52}. Greys and pure red stay put at 100.
TEST(EditColorAdjust, SaturationLevels) {
    const LevelCase cases[] = {
        {{200, 100, 50}, 100, {221, 110, 55}},   {{200, 100, 50}, 75, {210, 105, 52}},
        {{200, 100, 50}, 50, {200, 100, 50}},    {{200, 100, 50}, 25, {158, 108, 83}},
        {{200, 100, 50}, 0, {116, 116, 116}},    {{30, 60, 90}, 0, {60, 60, 60}},
        {{30, 60, 90}, 100, {44, 89, 134}},      {{10, 200, 30}, 75, {10, 212, 31}},
        {{255, 0, 0}, 100, {255, 0, 0}},         {{255, 0, 0}, 25, {170, 42, 42}},
        {{128, 128, 128}, 100, {128, 128, 128}}, {{0, 0, 0}, 100, {0, 0, 0}},
        {{250, 240, 5}, 100, {252, 242, 5}},
    };
    for (const LevelCase& c : cases) {
        EXPECT_EQ(
            FilterOnePixel(c.in, [&](CImgBlock* t,
                                     CImgBlock* s) { return AdjustColorSaturation(t, s, c.level, nullptr); }),
            c.out)
            << c.in << " at level " << c.level;
    }
}

// Channels move away from or towards their mean. {30, 60, 90} has mean 60: level 25 halves the
// distances to give {45, 60, 75}, and level 100 doubles them to give {0, 60, 120}. The stretch at
// 100 ends when the first channel reaches 0 or 255. For {10, 200, 30} the mean is 80 and red gets
// to 0 at a factor of 80/70, which puts green near 217 and blue near 23.
TEST(EditColorAdjust, IntensityLevels) {
    const LevelCase cases[] = {
        {{250, 128, 6}, 100, {255, 128, 1}},  {{250, 128, 6}, 75, {252, 128, 3}},
        {{200, 100, 50}, 75, {227, 94, 28}},  {{200, 100, 50}, 100, {255, 89, 6}},
        {{200, 100, 50}, 0, {117, 117, 117}}, {{30, 60, 90}, 0, {60, 60, 60}},
        {{30, 60, 90}, 25, {45, 60, 75}},     {{30, 60, 90}, 100, {0, 60, 120}},
        {{10, 200, 30}, 100, {0, 217, 23}},   {{1, 254, 128}, 100, {0, 254, 128}},
        {{90, 60, 30}, 50, {90, 60, 30}},     {{255, 0, 0}, 100, {255, 0, 0}},
    };
    for (const LevelCase& c : cases) {
        EXPECT_EQ(
            FilterOnePixel(c.in, [&](CImgBlock* t,
                                     CImgBlock* s) { return AdjustColorIntensity(t, s, c.level, nullptr); }),
            c.out)
            << c.in << " at level " << c.level;
    }
}

// Each channel has its own level and is multiplied by 0.5 + level / 100, then cut to a whole
// number and capped at 255. So 57 at level 75 is 57 x 1.25 = 71.25, giving 71, and 113 at level 25
// is 113 x 0.75 = 84.75, giving 84. 200 at level 100 would be 300 and stops at 255.
TEST(EditColorAdjust, BalanceLevels) {
    struct BalanceCase {
        TestRgb in;
        std::array<int, 3> levels;
        TestRgb out;
    };
    const BalanceCase cases[] = {
        // 29 x 0.01 x 100 is just below 29 in double precision.
        {{29, 29, 29}, {50, 50, 50}, {28, 28, 28}},    {{29, 29, 29}, {0, 50, 100}, {14, 28, 43}},
        {{200, 100, 50}, {100, 0, 50}, {255, 50, 50}}, {{255, 255, 255}, {0, 100, 50}, {127, 255, 255}},
        {{57, 113, 171}, {75, 25, 60}, {71, 84, 188}}, {{0, 128, 255}, {75, 25, 60}, {0, 96, 255}},
    };
    for (const BalanceCase& c : cases) {
        EXPECT_EQ(FilterOnePixel(c.in,
                                 [&](CImgBlock* t, CImgBlock* s) {
                                     return AdjustColorBalance(t, s, c.levels[0], c.levels[1], c.levels[2],
                                                               nullptr);
                                 }),
                  c.out)
            << c.in;
    }
}

// Brightness scales the channels together: {200, 100, 50} under the bright curve becomes {255,
// 128, 64}, where the largest channel stops at 255 and the others keep their ratio to it.
// Whiteness adds one amount to all three; with the curve at 5 it is half the smallest channel, so
// {200, 100, 50} gains 25 and {10, 20, 5} gains 2. Black therefore stays black under both.
TEST(EditColorAdjust, BrightnessWhitenessCurves) {
    using Curve = std::array<double, kCurvePoints>;
    const Curve zero{};
    Curve bright, dark, white, ramp, lift;
    // The filled curves have the same value at every point, so it does not matter which point a
    // pixel reads. The ramp and lift curves below vary, which makes the lookup position count.
    bright.fill(10);
    dark.fill(-10);
    white.fill(5);
    ramp = {0, 2, 4, 6, 8, 6, 4, 2, 0};
    lift = {-4, -3, -2, -1, 0, 1, 2, 3, 4};
    struct CurveCase {
        const Curve* brightness;
        const Curve* whiteness;
        TestRgb in;
        TestRgb out;
    };
    const CurveCase cases[] = {
        {&zero, &zero, {200, 100, 50}, {200, 100, 50}},
        {&zero, &zero, {255, 255, 255}, {255, 255, 255}},
        {&zero, &zero, {10, 20, 5}, {10, 20, 5}},
        {&bright, &zero, {100, 100, 100}, {254, 254, 254}},
        {&bright, &zero, {200, 100, 50}, {255, 128, 64}},
        {&bright, &zero, {30, 60, 90}, {80, 161, 241}},
        {&bright, &zero, {10, 20, 5}, {45, 90, 22}},
        {&dark, &zero, {100, 100, 100}, {0, 0, 0}},
        {&dark, &zero, {200, 100, 50}, {81, 40, 20}},
        {&dark, &zero, {255, 255, 255}, {239, 239, 239}},
        {&zero, &white, {100, 100, 100}, {150, 150, 150}},
        {&zero, &white, {200, 100, 50}, {225, 125, 75}},
        {&zero, &white, {10, 20, 5}, {12, 22, 7}},
        {&ramp, &lift, {100, 100, 100}, {183, 183, 183}},
        {&ramp, &lift, {200, 100, 50}, {255, 134, 74}},
        {&ramp, &lift, {30, 60, 90}, {52, 110, 169}},
        {&ramp, &lift, {0, 0, 0}, {0, 0, 0}},
    };
    for (const CurveCase& c : cases) {
        EXPECT_EQ(FilterOnePixel(c.in,
                                 [&](CImgBlock* t, CImgBlock* s) {
                                     return AdjustBrightnessWhiteness(t, s, c.brightness->data(),
                                                                      c.whiteness->data(), nullptr);
                                 }),
                  c.out)
            << c.in;
    }
}

// Grey 100 falls in bin 1000, so its full gain is 2560 / 1001 = 2.557. Strength 30 applies 30
// percent of the increase, 1 + 0.3 x 1.557 = 1.467, and 100 becomes 147. Grey 10 at full strength
// is 10 x 2560 / 101, which gives 253. For {40, 80, 20} at 100, green would pass 255, so all three
// are scaled by 255 / 80 to {128, 255, 64}.
TEST(EditColorAdjust, FlattenOneColourPicture) {
    struct FlattenCase {
        TestRgb in;
        double strength;
        TestRgb out;
    };
    // One colour: every pixel gets the gain 2560 / (bin + 1); a channel past 255 scales all three down.
    const FlattenCase cases[] = {
        {{40, 80, 20}, 0, {40, 80, 20}},         {{40, 80, 20}, 30, {76, 152, 38}},
        {{40, 80, 20}, 100, {128, 255, 64}},     {{100, 100, 100}, 30, {147, 147, 147}},
        {{10, 10, 10}, 100, {253, 253, 253}},    {{200, 30, 90}, 30, {255, 38, 115}},
        {{255, 255, 255}, 100, {255, 255, 255}},
    };
    for (const FlattenCase& c : cases) {
        for (const int bits : {24, 32}) {
            auto source = MakeFilled(bits, 5, 3, c.in);
            auto target = MakeFilled(bits, 5, 3, {1, 2, 3});
            ASSERT_EQ(FlattenBrightness(target.get(), nullptr, c.strength, source.get()), 1);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(ColourOf(*target, x, y), c.out) << c.in << " " << c.strength;
        }
    }
}

TEST(EditColorAdjust, FlattenTwoLevelPicture) {
    // Half the pixels at luminance 20 (bin 200), half at 200 (bin 2000): the dark half's rank is 1/2.
    auto source = MakePicture(32, 8, 4, [](int x, int) {
        return x < 4 ? TestRgb{20, 20, 20} : TestRgb{200, 200, 200};
    });
    auto target = MakeFilled(32, 8, 4, {0, 0, 0});
    // Dark gain is 0.5 x 2560 / 201 = 6.37, so 20 becomes 127; at strength 50 the gain is 1 + 5.37
    // / 2 = 3.68, giving 74. The light half has rank 1 and gain 2560 / 2001 = 1.28, which gives
    // 255 at full strength and 1.14 x 200 = 228 at half.
    for (const auto& [strength, dark, light] : {std::tuple{100.0, 127, 255}, std::tuple{50.0, 74, 228}}) {
        ASSERT_EQ(FlattenBrightness(target.get(), nullptr, strength, source.get()), 1);
        EXPECT_EQ(ColourOf(*target, 0, 0), (TestRgb{dark, dark, dark})) << strength;
        EXPECT_EQ(ColourOf(*target, 7, 3), (TestRgb{light, light, light})) << strength;
    }
}

TEST(EditColorAdjust, IdentityLevelsKeepEveryPixel) {
    for (const int bits : {24, 32}) {
        // The two seeds differ, so the pictures are unequal before the first filter runs.
        auto source = MakeNoise(bits, 37, 11, 7);
        auto target = MakeNoise(bits, 37, 11, 8);
        const double zeroCurve[kCurvePoints] = {};
        // std::function gives lambdas of different types one element type, so they fit in an
        // array.
        const std::function<int()> identities[] = {
            [&] { return AdjustColorSaturation(target.get(), source.get(), 50, nullptr); },
            [&] { return AdjustColorIntensity(target.get(), source.get(), 50, nullptr); },
            [&] {
                return AdjustBrightnessWhiteness(target.get(), source.get(), zeroCurve, zeroCurve, nullptr);
            },
            [&] { return FlattenBrightness(target.get(), nullptr, 0, source.get()); },
        };
        for (const auto& filter : identities) {
            ASSERT_EQ(filter(), 1);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 37; ++x)
                    ASSERT_EQ(ColourOf(*target, x, y), ColourOf(*source, x, y));
        }
    }
}

// Source and target may be the same block. This holds as long as a filter reads a pixel before
// overwriting it and does not depend on neighbours it has already changed.
TEST(EditColorAdjust, InPlaceEqualsSeparateTarget) {
    auto source = MakeNoise(32, 23, 9, 3);
    auto separate = MakeFilled(32, 23, 9, {0, 0, 0});
    // Copied before filtering, so that both runs start from the same pixels.
    auto inPlace = CopyOf(*source);
    ASSERT_EQ(AdjustColorIntensity(separate.get(), source.get(), 80, nullptr), 1);
    ASSERT_EQ(AdjustColorIntensity(inPlace.get(), inPlace.get(), 80, nullptr), 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 23; ++x)
            EXPECT_EQ(ColourOf(*inPlace, x, y), ColourOf(*separate, x, y));
}

// The flag is already set when each filter starts, so this covers the check made before the first
// pixel, not a cancel halfway through. A cancelled call returns 0.
TEST(EditColorAdjust, CancelledFilterStopsBeforeWriting) {
    CancelFlag cancel{1};
    const double curve[kCurvePoints] = {};
    auto source = MakeFilled(32, 4, 4, {200, 100, 50});
    const std::function<int(CImgBlock*)> filters[] = {
        [&](CImgBlock* t) { return AdjustColorSaturation(t, source.get(), 90, &cancel); },
        [&](CImgBlock* t) { return AdjustColorIntensity(t, source.get(), 90, &cancel); },
        [&](CImgBlock* t) { return AdjustColorBalance(t, source.get(), 90, 10, 50, &cancel); },
        [&](CImgBlock* t) { return AdjustBrightnessWhiteness(t, source.get(), curve, curve, &cancel); },
        [&](CImgBlock* t) { return FlattenBrightness(t, &cancel, 50, source.get()); },
    };
    for (const auto& filter : filters) {
        auto target = MakeFilled(32, 4, 4, {1, 2, 3});
        EXPECT_EQ(filter(target.get()), 0);
        EXPECT_EQ(ColourOf(*target, 0, 0), (TestRgb{1, 2, 3}));
    }
    // With the flag cleared the same balance call succeeds, which ties the zero above to the flag.
    cancel = 0;
    auto target = MakeFilled(32, 4, 4, {1, 2, 3});
    EXPECT_EQ(AdjustColorBalance(target.get(), source.get(), 90, 10, 50, &cancel), 1);
}

// Refused pairs return 0: different bit depths, a target wider than its source (5 against 3), and
// a null target or source. The depth case also checks that the target keeps its colour.
TEST(EditColorAdjust, MismatchedBlocksAreRefused) {
    auto source = MakeFilled(32, 4, 4, {200, 100, 50});
    auto smaller = MakeFilled(32, 3, 4, {200, 100, 50});
    auto otherDepth = MakeFilled(24, 4, 4, {1, 2, 3});
    auto larger = MakeFilled(32, 5, 4, {1, 2, 3});
    EXPECT_EQ(AdjustColorBalance(otherDepth.get(), source.get(), 10, 10, 10, nullptr), 0);
    EXPECT_EQ(ColourOf(*otherDepth, 0, 0), (TestRgb{1, 2, 3}));
    EXPECT_EQ(AdjustColorBalance(larger.get(), smaller.get(), 10, 10, 10, nullptr), 0);
    EXPECT_EQ(AdjustColorBalance(nullptr, source.get(), 10, 10, 10, nullptr), 0);
    EXPECT_EQ(FlattenBrightness(larger.get(), nullptr, 50, nullptr), 0);
    // A larger source is fine: the target's size drives the walk.
    EXPECT_EQ(AdjustColorBalance(smaller.get(), source.get(), 10, 10, 10, nullptr), 1);
}

TEST(EditColorAdjust, FlattenRunsOnSeveralThreadsAtOnce) {
    // Each call keeps its own histogram, so concurrent editors get the results they would get alone.
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<CDIB>> sources, expected;
    for (int i = 0; i < kThreads; ++i) {
        // The index shifts every channel, so each thread works on a different picture and a
        // histogram shared between calls would disturb the results.
        sources.push_back(MakePicture(32, 64, 48, [i](int x, int y) {
            return TestRgb{(x * 3 + i * 40) & 255, (y * 5 + i * 13) & 255, (x * y + i) & 255};
        }));
        expected.push_back(MakeFilled(32, 64, 48, {0, 0, 0}));
        // The reference results are made one at a time, before any thread starts.
        ASSERT_EQ(FlattenBrightness(expected[i].get(), nullptr, 70, sources[i].get()), 1);
    }
    // Sized in advance so that the vector does not reallocate while threads hold references to it;
    // each thread uses its own element.
    std::vector<std::unique_ptr<CDIB>> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        results[i] = MakeFilled(32, 64, 48, {0, 0, 0});
        // The index is captured by value because the loop changes it while the thread is running.
        threads.emplace_back([&, i] {
            // Repeating makes the calls more likely to overlap. The source is not altered, so each
            // round should give the same picture.
            for (int round = 0; round < 20; ++round)
                FlattenBrightness(results[i].get(), nullptr, 70, sources[i].get());
        });
    }
    // All threads must finish before the results are read, and a std::thread destroyed while still
    // joinable ends the program.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_TRUE(SamePixels(*results[i], *expected[i])) << "thread " << i;
}

}  // namespace
