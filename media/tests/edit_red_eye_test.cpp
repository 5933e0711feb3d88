// Red-eye removal on synthetic faces: red discs and ellipses of several sizes on several skins, corrected
// inside their box and untouched outside it; refusals leave the picture as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "media/edit/RedEye.h"
#include "media/tests/edit_test_util.h"

namespace {

constexpr TestRgb kPureRed{255, 0, 0};
constexpr TestRgb kDarkRed{180, 30, 30};
constexpr TestRgb kSkin{224, 172, 140};
constexpr TestRgb kWhite{240, 240, 240};
constexpr TestRgb kDark{40, 30, 30};
constexpr TestRgb kGrey{128, 128, 128};

// An ellipse of semi-axes rx, ry centred on (cx, cy), pixel centres inside.
struct Ellipse {
    int cx, cy, rx, ry;
    bool Contains(int x, int y) const {
        const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    }
};

RECT Rect(int left, int top, int right, int bottom) {
    return RECT{left, top, right, bottom};
}

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Every pixel outside the box equal to the original (fourth byte included).
::testing::AssertionResult UntouchedOutside(CDIB& after, CDIB& before, const Box& box) {
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            if (box.Contains(x, y)) continue;
            if (std::memcmp(PixelOf(after, x, y), PixelOf(before, x, y), size_t(after.BytesPerPixel())) !=
                0) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") outside the eye changed from "
                       << ColourOf(before, x, y) << " to " << ColourOf(after, x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(EditRedEye, HsvOfColours) {
    struct Case {
        TestRgb in;
        int hue, saturation, value;
    };
    // Skin's saturation is 84 / 224 = 0.375, which the division by 255 puts just below 37.5.
    const Case cases[] = {
        {{255, 0, 0}, 0, 100, 100},    {{0, 0, 0}, 0, 0, 0},         {{255, 0, 1}, 360, 100, 100},
        {{0, 255, 0}, 120, 100, 100},  {{0, 0, 255}, 240, 100, 100}, {{128, 128, 128}, 0, 0, 50},
        {{255, 128, 0}, 30, 100, 100}, {{180, 30, 30}, 0, 83, 71},   {{224, 172, 140}, 23, 37, 88},
    };
    for (const Case& c : cases) {
        int h = -1, s = -1, v = -1;
        RgbToHsv(c.in.r, c.in.g, c.in.b, &h, &s, &v);
        EXPECT_EQ(h, c.hue) << c.in;
        EXPECT_EQ(s, c.saturation) << c.in;
        EXPECT_EQ(v, c.value) << c.in;
    }
}

TEST(EditRedEye, SelectionWithoutRedLeavesPictureAlone) {
    for (const TestRgb background : {kGrey, kWhite, kSkin}) {
        auto picture = MakePicture(24, 40, 30, [&](int x, int y) {
            return TestRgb{background.r - (x + y) % 7, background.g, background.b};
        });
        auto before = CopyOf(*picture);
        EXPECT_EQ(RemoveRedEye(Rect(2, 2, 38, 28), picture.get()), 0) << background;
        EXPECT_TRUE(SamePixels(*picture, *before));
    }
    auto picture = MakeFilled(32, 10, 10, kPureRed);
    EXPECT_EQ(RemoveRedEye(Rect(5, 5, 5, 9), picture.get()), 0) << "empty selection";
    EXPECT_EQ(RemoveRedEye(Rect(20, 20, 30, 30), picture.get()), 0) << "selection off the picture";
    EXPECT_EQ(RemoveRedEye(Rect(0, 0, 10, 10), nullptr), 0);
}

struct EyeCase {
    std::string name;
    int bits;
    Ellipse eye;
    TestRgb red;
    TestRgb surround;
};

TEST(EditRedEye, EyesAreCorrectedInsideAndUntouchedOutside) {
    const EyeCase cases[] = {
        {"small disc on skin", 24, {30, 25, 3, 3}, kPureRed, kSkin},
        {"disc on white", 32, {30, 25, 6, 6}, kPureRed, kWhite},
        {"dark red disc on skin", 24, {30, 25, 10, 10}, kDarkRed, kSkin},
        {"large disc on dark skin", 32, {40, 40, 20, 20}, kPureRed, kDark},
        {"wide ellipse on grey", 24, {40, 30, 15, 7}, kDarkRed, kGrey},
        {"tall ellipse on skin", 32, {30, 40, 8, 14}, kPureRed, kSkin},
    };
    for (const EyeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = MakePicture(
            c.bits, 90, 80, [&](int x, int y) { return c.eye.Contains(x, y) ? c.red : c.surround; }, 0x77);
        auto before = CopyOf(*picture);
        const Box selection{c.eye.cx - c.eye.rx - 8, c.eye.cy - c.eye.ry - 8, c.eye.cx + c.eye.rx + 9,
                            c.eye.cy + c.eye.ry + 9};
        ASSERT_EQ(RemoveRedEye(Rect(selection.left, selection.top, selection.right, selection.bottom),
                               picture.get()),
                  1);
        // The box is the region's, widened by one pixel on the left.
        const Box eyeBox{c.eye.cx - c.eye.rx - 1, c.eye.cy - c.eye.ry, c.eye.cx + c.eye.rx + 1,
                         c.eye.cy + c.eye.ry + 1};
        EXPECT_TRUE(UntouchedOutside(*picture, *before, eyeBox));
        for (int y = eyeBox.top; y < eyeBox.bottom; ++y) {
            for (int x = eyeBox.left; x < eyeBox.right; ++x) {
                const TestRgb was = ColourOf(*before, x, y), now = ColourOf(*picture, x, y);
                if (c.eye.Contains(x, y)) {
                    EXPECT_LT(now.r, was.r) << "eye pixel " << x << ", " << y;
                    EXPECT_LE(now.g, was.g);
                    EXPECT_LE(now.b, was.b);
                } else if (was.r <= (was.g + was.b) / 2) {
                    EXPECT_EQ(now, was) << "pixel without red " << x << ", " << y;
                }
                if (c.bits == 32) {
                    EXPECT_EQ(PixelOf(*picture, x, y)[3], 0x77);
                }
            }
        }
        // The centre of a pure red eye turns black: no red to keep, full weight.
        if (c.red == kPureRed) {
            EXPECT_EQ(ColourOf(*picture, c.eye.cx, c.eye.cy), (TestRgb{0, 0, 0}));
        }
    }
}

TEST(EditRedEye, SoftEdgedEyeOnSkin) {
    // A disc whose rim fades into the skin over two pixels, as in a photo: the blend joins the eye while it
    // is at least half red, and nothing beyond the fade changes.
    const double cx = 40, cy = 30, radius = 9;
    auto picture = MakePicture(32, 80, 60, [&](int x, int y) {
        const double distance = std::hypot(x - cx, y - cy);
        const double share = std::clamp((radius + 1 - distance) / 2, 0.0, 1.0);
        const auto mix = [share](int red, int skin) {
            return int(std::lround(red * share + skin * (1 - share)));
        };
        return TestRgb{mix(230, kSkin.r), mix(25, kSkin.g), mix(30, kSkin.b)};
    });
    auto before = CopyOf(*picture);
    ASSERT_EQ(RemoveRedEye(Rect(20, 12, 62, 50), picture.get()), 1);
    EXPECT_TRUE(UntouchedOutside(*picture, *before, Box{28, 19, 52, 42}));
    for (int y = 22; y <= 38; ++y)
        for (int x = 32; x <= 48; ++x)
            if (std::hypot(x - cx, y - cy) <= radius - 1) {
                EXPECT_LT(ColourOf(*picture, x, y).r, 200) << x << ", " << y;
            }
}

TEST(EditRedEye, CorrectionWeightsAcrossTheEye) {
    // A pure red disc of radius 10 at (30, 25): box 19..41 x 15..36, centre (30, 25), semi-axes a = 14 and
    // b = 10 (12 below the middle row). Weight k = int((1 - e) x 255 + 0.5); red becomes R (255 - k) / 255.
    auto picture = MakePicture(24, 60, 50, [](int x, int y) {
        return Ellipse{30, 25, 10, 10}.Contains(x, y) ? kPureRed : kWhite;
    });
    ASSERT_EQ(RemoveRedEye(Rect(10, 10, 50, 42), picture.get()), 1);
    struct Case {
        int x, y, red;
    };
    // (37, 25): e = 49 / 196 = 0.25, k = 191 -> 64.  (30, 20): e = 0.25 -> 64.  (30, 31): e = 36 / 144 -> 64.
    // (30, 15): e = 1 -> 0.95, k = 13 -> 242.  (20, 25): e = 100 / 196, k = 125 -> 130.
    for (const Case& c : {Case{30, 25, 0}, Case{37, 25, 64}, Case{30, 20, 64}, Case{30, 31, 64},
                          Case{30, 15, 242}, Case{20, 25, 130}}) {
        EXPECT_EQ(ColourOf(*picture, c.x, c.y), (TestRgb{c.red, 0, 0})) << c.x << ", " << c.y;
    }
}

TEST(EditRedEye, StreaksAreRefused) {
    struct Case {
        const char* name;
        int left, top, width, height;
        int result;
    };
    const Case cases[] = {
        {"40 x 5 streak", 20, 30, 40, 5, 0},
        {"12 x 60 streak", 40, 10, 12, 60, 0},
        // Boxes up to 7 pixels wide are never judged by their shape.
        {"5 x 40 streak", 40, 10, 5, 40, 1},
        {"20 x 20 square", 30, 30, 20, 20, 1},
    };
    for (const Case& c : cases) {
        auto picture = MakePicture(24, 100, 90, [&](int x, int y) {
            const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
            return inside ? kPureRed : kSkin;
        });
        auto before = CopyOf(*picture);
        EXPECT_EQ(RemoveRedEye(Rect(c.left - 6, c.top - 6, c.left + c.width + 6, c.top + c.height + 6),
                               picture.get()),
                  c.result)
            << c.name;
        if (c.result == 0) {
            EXPECT_TRUE(SamePixels(*picture, *before)) << c.name;
        }
    }
}

TEST(EditRedEye, RegionAtTheSelectionsLeftEdgeKeepsItsBox) {
    // The eye touches the selection's left edge: the box starts at the edge, so column 9 (outside the
    // selection) stays as it was, while the first red column is corrected.
    auto picture = MakePicture(
        32, 50, 40, [](int x, int y) { return x >= 10 && x < 20 && y >= 15 && y < 25 ? kPureRed : kSkin; });
    auto before = CopyOf(*picture);
    ASSERT_EQ(RemoveRedEye(Rect(10, 8, 30, 32), picture.get()), 1);
    EXPECT_TRUE(UntouchedOutside(*picture, *before, Box{10, 15, 20, 25}));
    EXPECT_LT(ColourOf(*picture, 10, 20).r, 255);
}

TEST(EditRedEye, OnePixelEyeHasNoZeroDivision) {
    // A lone red pixel on the selection's left edge gives a box one pixel wide and one tall: both semi-axes
    // are 0. The pixel on both axis lines gets the full weight.
    auto picture = MakePicture(24, 20, 20, [](int x, int y) { return x == 5 && y == 7 ? kPureRed : kGrey; });
    auto before = CopyOf(*picture);
    ASSERT_EQ(RemoveRedEye(Rect(5, 3, 12, 12), picture.get()), 1);
    EXPECT_EQ(ColourOf(*picture, 5, 7), (TestRgb{0, 0, 0}));
    EXPECT_TRUE(UntouchedOutside(*picture, *before, Box{5, 7, 6, 8}));

    // A one-row eye: the vertical semi-axis is 0; the row is the axis line and keeps the horizontal weights.
    auto line =
        MakePicture(24, 30, 20, [](int x, int y) { return y == 9 && x >= 10 && x < 15 ? kPureRed : kGrey; });
    auto lineBefore = CopyOf(*line);
    ASSERT_EQ(RemoveRedEye(Rect(4, 4, 20, 16), line.get()), 1);
    // Box 9..15 on row 9: a = 4, centre 12. e = (x - 12)^2 / 16.
    for (int x = 10; x < 15; ++x) {
        const double e = std::min((x - 12) * (x - 12) / 16.0, 0.95);
        const int k = int((1 - e) * 255 + 0.5);
        EXPECT_EQ(ColourOf(*line, x, 9).r, 255 * (255 - k) / 255) << x;
    }
    EXPECT_TRUE(UntouchedOutside(*line, *lineBefore, Box{9, 9, 15, 10}));
}

TEST(EditRedEye, TiedSeedsTakeTheFirstRow) {
    // Two equal eyes: the upper one seeds the region and is corrected; the lower one is not reached.
    auto picture = MakePicture(24, 80, 80, [](int x, int y) {
        return Ellipse{50, 20, 5, 5}.Contains(x, y) || Ellipse{20, 50, 5, 5}.Contains(x, y) ? kPureRed
                                                                                            : kSkin;
    });
    auto before = CopyOf(*picture);
    ASSERT_EQ(RemoveRedEye(Rect(5, 5, 70, 70), picture.get()), 1);
    EXPECT_EQ(ColourOf(*picture, 50, 20), (TestRgb{0, 0, 0}));
    EXPECT_EQ(ColourOf(*picture, 20, 50), kPureRed);
    EXPECT_TRUE(UntouchedOutside(*picture, *before, Box{44, 15, 56, 26}));
}

TEST(EditRedEye, EnclosedPixelJoinsTheEye) {
    // A pale pixel P right of a red disc fails the colour rules, but with weaker red dots far to its right,
    // above and below (and the disc to its left) it counts as enclosed: the box reaches its column.
    const TestRgb pale{200, 150, 150}, dot{200, 40, 40};
    const Ellipse disc{30, 30, 8, 8};
    const auto draw = [&](bool withDots) {
        return MakePicture(24, 70, 70, [&, withDots](int x, int y) {
            if (disc.Contains(x, y)) return kPureRed;
            if (x == 39 && y == 30) return pale;
            if (withDots && ((x == 50 && y == 30) || (x == 39 && y == 10) || (x == 39 && y == 50)))
                return dot;
            return kWhite;
        });
    };
    for (const bool withDots : {false, true}) {
        auto picture = draw(withDots);
        ASSERT_EQ(RemoveRedEye(Rect(15, 5, 60, 60), picture.get()), 1);
        const TestRgb p = ColourOf(*picture, 39, 30);
        if (withDots) {
            EXPECT_LT(p.r, pale.r) << "the enclosed pixel widens the box to its column";
        } else {
            EXPECT_EQ(p, pale);
        }
        EXPECT_EQ(ColourOf(*picture, 50, 30), withDots ? dot : kWhite) << "the dots are not part of the eye";
    }
}

TEST(EditRedEye, HugeRedAreaStopsGrowingAtTheLimit) {
    auto picture = MakePicture(32, 260, 260, [](int x, int y) {
        return x >= 20 && x < 220 && y >= 20 && y < 220 ? kDarkRed : kSkin;
    });
    auto before = CopyOf(*picture);
    ASSERT_EQ(RemoveRedEye(Rect(10, 10, 240, 240), picture.get()), 1);
    // The seed is the area's top-left pixel; the box grows to 120 pixels at most (plus the left margin).
    EXPECT_TRUE(UntouchedOutside(*picture, *before, Box{19, 20, 141, 141}));
    EXPECT_NE(ColourOf(*picture, 60, 60), kDarkRed);
}

}  // namespace
