// YUV to RGB conversion kernels at every CPU level, checked pixel by pixel against their equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "media/image/kernels/PixelMath.h"
#include "media/image/kernels/YuvConvert.h"
#include "media/tests/image_test_util.h"

namespace {

// Calls the conversion kernels through tables indexed by CPU level and compares their output
// exactly with scalar models of the arithmetic. Because the SIMD steps and the per-pixel code
// round differently, the conversion tests first work out how many leading pixels of a row the SIMD
// steps cover, then choose the equation set by column. Several buffers are filled beforehand with
// known bytes, so a write outside the expected pixels shows up. The later tests cover the row
// helpers for blending, packing, unpacking and doubling chroma in the same way.
struct Bgr {
    uint8_t b, g, r;
    bool operator==(const Bgr&) const = default;
};

// The casts make a failed comparison print numbers, since a uint8_t would be streamed as a
// character.
std::ostream& operator<<(std::ostream& os, const Bgr& p) {
    return os << "(" << int(p.b) << "," << int(p.g) << "," << int(p.r) << ")";
}

// The equation sets, written straight from their definitions.
Bgr Set8Bit(int y, int u, int v) {
    u -= 128, v -= 128;
    // There is no rounding term, so the shift rounds down, for negative sums too. For y = 100, u =
    // 129 blue is (25600 + 454) >> 8 = 101, although the exact value is nearly 101.8.
    return {TestClamp((256 * y + 454 * u) >> 8), TestClamp((256 * y - 88 * u - 183 * v) >> 8),
            TestClamp((256 * y + 359 * v) >> 8)};
}
Bgr Set16Bit(int y, int u, int v) {
    u -= 128, v -= 128;
    return {TestClamp((65536 * y + 116130 * u) >> 16), TestClamp((65536 * y - 22554 * u - 46802 * v) >> 16),
            TestClamp((65536 * y + 91881 * v) >> 16)};
}
// Keeps the high 16 bits of the product, as a SIMD high multiply does. It rounds towards minus
// infinity: H(1, 14942) is 0 but H(-1, 14942) is -1.
int H(int a, int k) {
    return (a * k) >> 16;
}
// A signed 16-bit factor stays below 0.5 after the high multiply, so larger coefficients are split
// into whole multiples and a remainder: 1.772 becomes 2 - 14942 / 65536. Each product is rounded
// on its own, which can move the result by a step: y = 0, u = 228 gives blue 200 - 22 = 178, where
// Set8Bit gives 177.
Bgr SetHighMultiply(int y, int u, int v) {
    u -= 128, v -= 128;
    return {TestClamp(y + 2 * u - H(u, 14942)), TestClamp(y + H(u, -22554) - v + H(v, 18734)),
            TestClamp(y + v + H(v, 26345))};
}
// Adding 4096, half of 8192, rounds to nearest. For y = 100, u = 129 blue is 837812 >> 13 = 102,
// one more than Set8Bit gives.
Bgr Set13Bit(int y, int u, int v) {
    u -= 128, v -= 128;
    return {TestClamp((8192 * y + 4096 + 14516 * u) >> 13),
            TestClamp((8192 * y + 4096 - 2819 * u - 5850 * v) >> 13),
            TestClamp((8192 * y + 4096 + 11485 * v) >> 13)};
}
// Luma is taken relative to 16, so darker values go negative and clamp to 0. White is 74 * 219 =
// 16206, and 16206 >> 6 is 253.
Bgr SetVideo(int y, int u, int v) {
    u -= 128, v -= 128;
    return {TestClamp((74 * (y - 16) + 129 * u) >> 6), TestClamp((74 * (y - 16) - 25 * u - 52 * v) >> 6),
            TestClamp((74 * (y - 16) + 102 * v) >> 6)};
}

using EquationSet = Bgr (*)(int, int, int);

// Reads three bytes, so it serves both 24-bit and 32-bit pixels; a fourth byte has to be checked
// separately.
Bgr At(const uint8_t* p) {
    return {p[0], p[1], p[2]};
}

TEST(YuvEquations, FixedPointsOfEverySet) {
    // SetVideo is left out of this loop because it maps luma 16 to black, while these sets keep
    // grey values as they are.
    for (EquationSet set : {Set8Bit, Set16Bit, SetHighMultiply, Set13Bit}) {
        EXPECT_EQ(set(255, 128, 128), (Bgr{255, 255, 255}));
        EXPECT_EQ(set(0, 128, 128), (Bgr{0, 0, 0}));
        EXPECT_EQ(set(16, 128, 128), (Bgr{16, 16, 16}));
        // Blue would be about -227 here, so this checks the clamp at the low end.
        EXPECT_EQ(set(0, 0, 128).b, 0);
    }
    EXPECT_EQ(SetVideo(16, 128, 128), (Bgr{0, 0, 0}));
    // The video-range set is a 6-bit approximation: full white comes out two steps short.
    EXPECT_EQ(SetVideo(235, 128, 128), (Bgr{253, 253, 253}));
}

// Sizes with odd widths and heights, one-pixel planes and widths around the SIMD step sizes.
const int kWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18, 31, 32, 33, 47, 64};
const int kHeights[] = {1, 2, 3, 5};

struct Planes {
    // Each plane gets its own seed, so mixing up U and V changes the result. The 16 spare bytes
    // keep a short read past the last row inside the buffer.
    Planes(int w, int h, int lumaStride, int chromaStride, int chromaRows, uint32_t seed)
        : y(size_t(lumaStride) * h + 16, seed),
          u(size_t(chromaStride) * chromaRows + 16, seed + 1),
          v(size_t(chromaStride) * chromaRows + 16, seed + 2) {}
    TestBuffer y, u, v;
};

TEST(Yuv444ToBgrx32, EveryLevelFollowsItsRowForms) {
    for (int level : kAllLevels) {
        for (int w : kWidths) {
            for (int h : kHeights) {
                Planes p(w, h, w, w, h, w * 7 + h);
                // Rounds w * 4 + 20 up to a multiple of 16, for example 40 to 48 at w = 5. Output
                // rows therefore share the alignment of the first one, and at least 20 bytes after
                // the pixels are left to check.
                const int stride = (w * 4 + 20 + 15) / 16 * 16;
                TestBuffer out(size_t(stride) * h, 99);
                TestBuffer before(out.size());
                // A copy of the random output before the call, against which untouched bytes are
                // compared.
                std::memcpy(before.data(), out.data(), out.size());
                g_yuv444ToBgrx32[level](p.y.data(), p.u.data(), p.v.data(), w, h, out.data(), stride, w);
                for (int r = 0; r < h; ++r) {
                    const uint8_t *yr = p.y.data() + r * w, *ur = p.u.data() + r * w,
                                  *vr = p.v.data() + r * w;
                    // Alignment is judged row by row, because the source rows are packed: at w =
                    // 17 row 0 is aligned and row 1 is not, so one call can use both row forms at
                    // level 1.
                    const bool aligned = IsAligned16(yr) && IsAligned16(ur) && IsAligned16(vr) &&
                                         IsAligned16(out.data() + r * stride);
                    int simd = 0;
                    EquationSet set = Set8Bit;
                    if (level == 1 && aligned) simd = w / 8 * 8, set = SetHighMultiply;
                    // Unaligned rows at level 1 use the same 4-pixel steps as level 2. At w = 15
                    // these cover 12 pixels, against 8 for the aligned form, and Set8Bit does the
                    // rest.
                    if (level == 2 || (level == 1 && !aligned)) simd = w / 4 * 4, set = Set13Bit;
                    for (int x = 0; x < w; ++x) {
                        const uint8_t* px = out.data() + r * stride + 4 * x;
                        const Bgr expected =
                            x < simd ? set(yr[x], ur[x], vr[x]) : Set8Bit(yr[x], ur[x], vr[x]);
                        ASSERT_EQ(At(px), expected)
                            << "level " << level << " w " << w << " x " << x << " r " << r;
                        // The fourth byte: 0 from the SIMD steps, untouched by the per-pixel code.
                        ASSERT_EQ(px[3], x < simd ? 0 : before[size_t(r * stride + 4 * x + 3)]);
                    }
                    // Nothing past the row's pixels is written.
                    for (int b = 4 * w; b < stride; ++b)
                        ASSERT_EQ(out[size_t(r * stride + b)], before[size_t(r * stride + b)]);
                }
            }
        }
    }
}

TEST(Yuv444ToBgr24, EveryLevelFollowsItsRowForms) {
    for (int level : kAllLevels) {
        for (int w : kWidths) {
            for (int h : kHeights) {
                Planes p(w, h, w, w, h, w * 5 + h);
                const int stride = w * 3 + 5;
                TestBuffer out(size_t(stride) * h, 98);
                TestBuffer before(out.size());
                std::memcpy(before.data(), out.data(), out.size());
                g_yuv444ToBgr24[level](p.y.data(), p.u.data(), p.v.data(), w, h, out.data(), stride, w);
                // Unlike the 32-bit form, the split does not depend on alignment, and level 2
                // gives the per-pixel results throughout.
                const int simd = level == 1 ? w / 8 * 8 : 0;
                for (int r = 0; r < h; ++r) {
                    for (int x = 0; x < w; ++x) {
                        const int i = r * w + x;
                        const Bgr expected = (x < simd ? SetHighMultiply : Set8Bit)(
                            p.y[size_t(i)], p.u[size_t(i)], p.v[size_t(i)]);
                        ASSERT_EQ(At(out.data() + r * stride + 3 * x), expected)
                            << level << " " << w << " " << x;
                    }
                    for (int b = 3 * w; b < stride; ++b)
                        ASSERT_EQ(out[size_t(r * stride + b)], before[size_t(r * stride + b)]);
                }
            }
        }
    }
}

TEST(Yuv420ToBgrx32, OneRangePerCallAtEveryLevel) {
    for (YuvRange range : {YuvRange::Full, YuvRange::Video}) {
        for (int level : kAllLevels) {
            for (int w : kWidths) {
                for (int h : kHeights) {
                    const int lumaStride = w + 3;  // strides larger than rows
                    // The kernel receives no chroma stride and derives it as half the luma stride
                    // rounded down, so the planes must be laid out that way: a stride of 8 gives
                    // 4.
                    const int cs = lumaStride / 2;
                    Planes p(w, h, lumaStride, cs, (h + 1) / 2, w * 3 + h);
                    const int stride = w * 4 + 12;
                    TestBuffer out(size_t(stride) * h, 97);
                    TestBuffer before(out.size());
                    std::memcpy(before.data(), out.data(), out.size());
                    g_yuv420ToBgrx32[level](p.y.data(), p.u.data(), p.v.data(), w, h, out.data(), stride,
                                            lumaStride, range);
                    const int simd = level == 1 ? w / 16 * 16 : 0;
                    for (int r = 0; r < h; ++r) {
                        for (int x = 0; x < w; ++x) {
                            const uint8_t* px = out.data() + r * stride + 4 * x;
                            const size_t at = size_t(r * stride + 4 * x);
                            // Odd last row and column stay as they were; a height below 2 converts nothing.
                            if (r >= h / 2 * 2 || x >= w / 2 * 2) {
                                ASSERT_EQ(std::memcmp(px, before.data() + at, 4), 0) << w << "x" << h;
                                continue;
                            }
                            const int yv = p.y[size_t(r * lumaStride + x)];
                            const int uv = p.u[size_t(r / 2 * cs + x / 2)],
                                      vv = p.v[size_t(r / 2 * cs + x / 2)];
                            // Video range uses one set at every level. In full range the columns
                            // after the SIMD steps follow Set16Bit, not the Set8Bit of the other
                            // conversions.
                            const EquationSet set = range == YuvRange::Video ? SetVideo
                                                    : x < simd               ? SetHighMultiply
                                                                             : Set16Bit;
                            ASSERT_EQ(At(px), set(yv, uv, vv))
                                << "level " << level << " w " << w << " x " << x;
                        }
                    }
                }
            }
        }
    }
}

TEST(Yuv420ToBgrx32, HeightFiveLeavesRowFour) {
    const int w = 16, h = 5;
    // Three chroma rows are supplied, so row 4 has chroma of its own and is still left
    // unconverted.
    Planes p(w, h, w, w / 2, 3, 5);
    for (int level : kAllLevels) {
        TestBuffer out(size_t(w) * 4 * h);
        out.Fill(0xAB);
        g_yuv420ToBgrx32[level](p.y.data(), p.u.data(), p.v.data(), w, h, out.data(), w * 4, w,
                                YuvRange::Full);
        for (int b = 0; b < w * 4; ++b)
            ASSERT_EQ(out[size_t(4 * w * 4 + b)], 0xAB);
    }
}

TEST(Yuv420ToBgr24, EveryLevelAndOddSizesStayInsideThePlanes) {
    for (int level : kAllLevels) {
        for (int w : kWidths) {
            for (int h : kHeights) {
                const int lumaStride = w;
                // At w = 1 this is 0, so each chroma row starts at the same single sample.
                const int cs = w / 2;
                const int chromaRows = std::max(h / 2, 1);
                // Chroma planes of exactly the size a 4:2:0 block has, so ASan sees any read past them.
                std::vector<uint8_t> y(size_t(w) * h), u(size_t(std::max(cs, 1)) * chromaRows), v(u.size());
                std::mt19937 rng(w * 11 + h);
                for (auto* plane : {&y, &u, &v})
                    for (auto& b : *plane)
                        b = uint8_t(rng());
                const int stride = w * 3 + 1;
                // The stride is one byte longer than the pixels, and that byte must still be 0xEE
                // after the call.
                std::vector<uint8_t> out(size_t(stride) * h, 0xEE);
                g_yuv420ToBgr24[level](y.data(), u.data(), v.data(), w, h, out.data(), stride, lumaStride);
                const int simd = level == 1 ? w / 16 * 16 : 0;
                for (int r = 0; r < h; ++r) {
                    for (int x = 0; x < w; ++x) {
                        // An odd last column reuses the last chroma sample: at w = 5, x = 4 would
                        // ask for sample 2, but the plane has 0 and 1. Rows are limited likewise,
                        // so here the odd edges are converted, whereas the 32-bit form skips them.
                        const int cx = std::min(x / 2, std::max(w / 2 - 1, 0));
                        const int cy = std::min(r / 2, chromaRows - 1);
                        const Bgr expected = (x < simd ? SetHighMultiply : Set8Bit)(
                            y[size_t(r * w + x)], u[size_t(cy * cs + cx)], v[size_t(cy * cs + cx)]);
                        ASSERT_EQ(At(&out[size_t(r * stride + 3 * x)]), expected)
                            << level << " " << w << "x" << h << " " << x;
                    }
                    ASSERT_EQ(out[size_t(r * stride + 3 * w)], 0xEE);
                }
            }
        }
    }
}

TEST(Yuv420ToBgr24, EighteenPixelRowAtLevelOne) {
    TestBuffer y(18 * 2, 3), u(9, 4), v(9, 5);
    std::vector<uint8_t> out(18 * 3 * 2);
    g_yuv420ToBgr24[1](y.data(), u.data(), v.data(), 18, 2, out.data(), 18 * 3, 18);
    for (int x = 0; x < 18; ++x) {
        // The SIMD step ends at pixel 16, and the remaining two must continue with chroma sample
        // 8, the last of the nine.
        const EquationSet set = x < 16 ? SetHighMultiply : Set8Bit;
        EXPECT_EQ(At(&out[size_t(3 * x)]), set(y[size_t(x)], u[size_t(x / 2)], v[size_t(x / 2)])) << x;
    }
}

TEST(ConvertYuvRowToBgr, ChromaStepsAndFourthByte) {
    const uint8_t y[5] = {10, 200, 30, 40, 50}, u[5] = {100, 150, 90, 60, 30}, v[5] = {70, 80, 200, 10, 250};
    uint8_t out[20];
    std::memset(out, 0x5A, sizeof out);
    // The two flags select four-byte pixels and chroma shared by two pixels, so pixel 4 takes
    // sample 2. The second call reverses both: three-byte pixels with one chroma sample each.
    ConvertYuvRowToBgr(out, y, u, v, 5, true, false);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(At(out + 4 * x), Set8Bit(y[x], u[x / 2], v[x / 2]));
        EXPECT_EQ(out[4 * x + 3], 0x5A);
    }
    ConvertYuvRowToBgr(out, y, u, v, 5, false, true);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(At(out + 3 * x), Set8Bit(y[x], u[x], v[x]));
}

TEST(ConvertYuvRowToBgrTables, EmptyEntriesAndAlignedOrNot) {
    // These entries are null, so a caller has to test the entry before calling through it.
    EXPECT_EQ(g_convertYuvRowToBgrx32[0], nullptr);
    EXPECT_EQ(g_convertYuvRowToBgr24[0], nullptr);
    EXPECT_EQ(g_convertYuvRowToBgr24[2], nullptr);
    for (int offset : {0, 1}) {
        const int w = 21;
        TestBuffer y(w, 1, offset), u(w, 2, offset), v(w, 3, offset), out(w * 4 + 4, 4);
        g_convertYuvRowToBgrx32[1](y.data(), u.data(), v.data(), w, out.data());
        // Of 21 pixels, the aligned form covers 16 in steps of 8 and the unaligned form 20 in
        // steps of 4.
        const int simd = offset == 0 ? 16 : 20;
        for (int x = 0; x < w; ++x) {
            const EquationSet set = x >= simd ? Set8Bit : offset == 0 ? SetHighMultiply : Set13Bit;
            ASSERT_EQ(At(out.data() + 4 * x), set(y[size_t(x)], u[size_t(x)], v[size_t(x)]))
                << offset << " " << x;
        }
        g_convertYuvRowToBgr24[1](y.data(), u.data(), v.data(), w, out.data());
        for (int x = 0; x < w; ++x) {
            // The 24-bit row form gives the same split for both offsets.
            const EquationSet set = x < 16 ? SetHighMultiply : Set8Bit;
            ASSERT_EQ(At(out.data() + 3 * x), set(y[size_t(x)], u[size_t(x)], v[size_t(x)]));
        }
    }
}

TEST(BlendAdjacentRows, RoundedMeansOfNeighbouringRowsAtEveryLevel) {
    for (int level : kAllLevels) {
        const uint8_t rows[3] = {10, 20, 30};
        for (int w : {1, 7, 8, 13, 17}) {
            std::vector<uint8_t> src(size_t(w) * 3), dst(size_t(w) * 3, 0);
            for (int r = 0; r < 3; ++r)
                std::fill_n(&src[size_t(r * w)], w, rows[r]);
            g_blendAdjacentRows[level](dst.data(), src.data(), w, 3, w);
            for (int x = 0; x < w; ++x) {
                // Rows 0 and 1 both come from source rows 0 and 1, (10 + 20) / 2 = 15, while row 2
                // blends rows 1 and 2 into 25.
                EXPECT_EQ(dst[size_t(x)], 15);
                EXPECT_EQ(dst[size_t(w + x)], 15);
                EXPECT_EQ(dst[size_t(2 * w + x)], 25) << level << " w " << w;
            }
        }
        // Random rows with a stride of 40 for 37 pixels test the rounding and the stepping between
        // rows, which the flat rows above cannot.
        TestBuffer src(40 * 4, 7), dst(40 * 4, 8);
        g_blendAdjacentRows[level](dst.data(), src.data(), 37, 4, 40);
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 37; ++x) {
                // An output row blends the source row above it with its own. Row 0 has none above,
                // so it takes rows 0 and 1, and an odd sum rounds up.
                const int a = src[size_t((r == 0 ? 0 : r - 1) * 40 + x)],
                          b = src[size_t((r == 0 ? 1 : r) * 40 + x)];
                ASSERT_EQ(dst[size_t(r * 40 + x)], (a + b + 1) >> 1);
            }
    }
}

TEST(PackYuvRowToYuy2, PortableRoundsDownSimdRoundsUp) {
    for (int level : kAllLevels) {
        for (int w : {1, 2, 3, 16, 17, 32, 35}) {
            TestBuffer y(w + 16, 1), u(w + 16, 2), v(w + 16, 3);
            // The sum 3 is odd, so the first chroma byte tells the two roundings apart: 1 when
            // rounded down, 2 when rounded up.
            if (w >= 2) u[0] = 1, u[1] = 2;
            std::vector<uint8_t> out(size_t((w + 1) / 2) * 4 + 8, 0xCC);
            g_packYuvRowToYuy2[level](y.data(), u.data(), v.data(), w, out.data());
            const int simd = level == 0 ? 0 : w / 16 * 16;
            for (int x = 0; x < w; x += 2) {
                // With an odd width the last pixel is paired with itself: at w = 3 the second
                // group repeats luma 2 and keeps its chroma unchanged.
                const int x1 = std::min(x + 1, w - 1);
                const int up = x < simd ? 1 : 0;
                const uint8_t* q = &out[size_t(2 * x)];
                ASSERT_EQ(q[0], y[size_t(x)]);
                ASSERT_EQ(q[1], (u[size_t(x)] + u[size_t(x1)] + up) >> 1) << level << " " << w << " " << x;
                ASSERT_EQ(q[2], y[size_t(x1)]);
                ASSERT_EQ(q[3], (v[size_t(x)] + v[size_t(x1)] + up) >> 1);
            }
            // The first byte after the last four-byte group must be untouched.
            ASSERT_EQ(out[size_t((w + 1) / 2) * 4], 0xCC);
            if (w >= 16) {
                EXPECT_EQ(out[1], level == 0 ? 1 : 2);
            }
        }
    }
}

TEST(DoubleChromaRows, EveryFormGivesTheSameBytes) {
    for (int level : kAllLevels) {
        for (int w : {1, 2, 5, 16, 31, 32, 64, 70}) {
            for (int offset : {0, 3}) {
                // An odd width writes one byte more than w, since 5 gives three pairs or 6 bytes,
                // so the outputs need the extra room. Offset 3 makes all four pointers unaligned.
                TestBuffer u(w, 1, offset), v(w, 2, offset), uo(w + 2, 3, offset), vo(w + 2, 4, offset);
                g_doubleChromaRows[level](u.data(), v.data(), uo.data(), vo.data(), w);
                for (int i = 0; i < (w + 1) / 2; ++i) {
                    ASSERT_EQ(uo[size_t(2 * i)], u[size_t(i)]);
                    ASSERT_EQ(uo[size_t(2 * i + 1)], u[size_t(i)]);
                    ASSERT_EQ(vo[size_t(2 * i)], v[size_t(i)]);
                    ASSERT_EQ(vo[size_t(2 * i + 1)], v[size_t(i)]);
                }
            }
        }
    }
}

TEST(UnpackYuy2Row, PairsAndTooNarrowRows) {
    const uint8_t packed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t y[4] = {}, u[4] = {}, v[4] = {};
    UnpackYuy2Row(packed, y, u, v, 1);
    // One pixel is less than a packed pair, so nothing is unpacked and the zero stays.
    EXPECT_EQ(y[0], 0);
    UnpackYuy2Row(packed, y, u, v, 4);
    EXPECT_EQ(std::vector<uint8_t>(y, y + 4), (std::vector<uint8_t>{1, 3, 5, 7}));
    // The bytes run Y, U, Y, V, so the 2 and the 4 are the chroma of both pixels in the first
    // pair, and each is written twice.
    EXPECT_EQ(std::vector<uint8_t>(u, u + 4), (std::vector<uint8_t>{2, 2, 6, 6}));
    EXPECT_EQ(std::vector<uint8_t>(v, v + 4), (std::vector<uint8_t>{4, 4, 8, 8}));
}

TEST(ExpandGreyRowToBgr, ThreeOrFourBytes) {
    const uint8_t grey[3] = {7, 8, 9};
    uint8_t out[12];
    std::memset(out, 0xFF, sizeof out);
    ExpandGreyRowToBgr(out, grey, 3, true);
    EXPECT_EQ(out[4], 8);
    EXPECT_EQ(out[6], 8);
    // The fourth byte of a pixel is left as it was, so a caller who needs a set value there must
    // write it.
    EXPECT_EQ(out[7], 0xFF);
}

}  // namespace
