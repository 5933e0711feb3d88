// The sample filters of the deblocking filter on hand-made lines: thresholds, the weak filter with its
// clipping, the strong and the 3-tap forms of bS 4, chroma's tC and the parameter pairs of the MBAFF mixed
// edges.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "h264/pipeline/EdgeFilters.h"

namespace {

using Line = std::array<uint8_t, 8>;  // p3 p2 p1 p0 q0 q1 q2 q3

// Runs a vertical-edge filter over 16 rows that all hold `line`; returns row 0.
Line FilterLuma(const Line& line, uint8_t bS, int indexA, int indexB) {
    std::vector<uint8_t> rows(16 * 8);
    for (int r = 0; r < 16; ++r)
        std::copy(line.begin(), line.end(), rows.begin() + 8 * r);
    const uint8_t strengths[4] = {bS, bS, bS, bS};
    EdgeParams params{indexA, indexB, 0, 0};
    PlainDeblockKernels().LumaVerticalEdge(rows.data() + 4, strengths, 8, params);
    Line out;
    std::copy(rows.begin(), rows.begin() + 8, out.begin());
    return out;
}

Line FilterChroma(const Line& line, uint8_t bS, int indexA, int indexB) {
    std::vector<uint8_t> cb(8 * 8), cr(8 * 8);
    for (int r = 0; r < 8; ++r)
        std::copy(line.begin(), line.end(), cb.begin() + 8 * r);
    const uint8_t strengths[4] = {bS, bS, bS, bS};
    EdgeParams params{0, 0, indexA, indexB};
    PlainDeblockKernels().ChromaVerticalEdge(cb.data() + 4, cr.data() + 4, strengths, 8, params);
    Line out;
    std::copy(cb.begin(), cb.begin() + 8, out.begin());
    return out;
}

struct FilterCase {
    const char* what;
    Line in;
    uint8_t bS;
    int indexA, indexB;
    Line expected;
};

TEST(EdgeFilters, LumaCases) {
    const FilterCase cases[] = {
        {"indexA below 16", {60, 60, 60, 60, 70, 70, 70, 70}, 4, 15, 51, {60, 60, 60, 60, 70, 70, 70, 70}},
        {"indexB below 16", {60, 60, 60, 60, 70, 70, 70, 70}, 4, 51, 15, {60, 60, 60, 60, 70, 70, 70, 70}},
        {"bS 0", {60, 60, 60, 60, 70, 70, 70, 70}, 0, 51, 51, {60, 60, 60, 60, 70, 70, 70, 70}},
        {"|p0 - q0| not below alpha",
         {60, 60, 60, 60, 69, 69, 69, 69},
         4,
         20,
         51,
         {60, 60, 60, 60, 69, 69, 69, 69}},
        // alpha(51) = 255, beta(51) = 18: the strong filter on both sides.
        {"bS 4 strong", {60, 60, 60, 60, 70, 70, 70, 70}, 4, 51, 51, {60, 61, 63, 64, 66, 68, 69, 70}},
        // |p0 - q0| = 30 >= (alpha(40) = 80 >> 2) + 2 = 22: the 3-tap forms on p0 and q0 only.
        {"bS 4, large step", {50, 50, 50, 50, 80, 80, 80, 80}, 4, 40, 51, {50, 50, 50, 58, 73, 80, 80, 80}},
        // |p2 - p0| = 30 >= beta: the p side takes the 3-tap form, the q side the strong one.
        {"bS 4, p side not smooth",
         {0, 90, 60, 60, 70, 70, 70, 70},
         4,
         51,
         51,
         {0, 90, 60, 63, 66, 68, 69, 70}},
        // tC0(36, bS 2) = 3, ap = aq: tC = 5; delta = (40 - 10 + 4) >> 3 = 4; p1, q1 move by at most tC0.
        {"bS 2", {60, 60, 60, 60, 70, 70, 70, 70}, 2, 36, 51, {60, 60, 62, 64, 66, 67, 70, 70}},
        // tC0(22, bS 1) = 0 with ap and aq: tC = 2, p1 and q1 stay.
        {"tC0 0", {60, 60, 60, 60, 64, 64, 64, 64}, 1, 22, 51, {60, 60, 60, 62, 62, 64, 64, 64}},
        // delta = (4 + 17 + 4) >> 3 = 3: p0 + delta = 257 clips to 255.
        {"p0 clips at 255",
         {255, 255, 255, 254, 255, 238, 238, 238},
         3,
         51,
         51,
         {255, 255, 255, 255, 252, 246, 238, 238}},
        {"q0 clips at 0", {17, 17, 17, 0, 1, 0, 0, 0}, 3, 51, 51, {17, 17, 9, 3, 0, 0, 0, 0}},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(FilterLuma(c.in, c.bS, c.indexA, c.indexB), c.expected) << c.what;
}

TEST(EdgeFilters, ChromaCases) {
    const FilterCase cases[] = {
        {"bS 4", {0, 0, 60, 60, 70, 70, 0, 0}, 4, 51, 51, {0, 0, 60, 63, 68, 70, 0, 0}},
        // tC0(22, bS 1) = 0: chroma's tC is 1.
        {"tC 1", {0, 0, 60, 60, 64, 64, 0, 0}, 1, 22, 51, {0, 0, 60, 61, 63, 64, 0, 0}},
        {"indexA below 16", {0, 0, 60, 60, 70, 70, 0, 0}, 4, 10, 51, {0, 0, 60, 60, 70, 70, 0, 0}},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(FilterChroma(c.in, c.bS, c.indexA, c.indexB), c.expected) << c.what;
}

TEST(EdgeFilters, HorizontalEqualsVerticalTransposed) {
    std::array<uint8_t, 16 * 16> block{}, transposed{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            block[16 * y + x] = static_cast<uint8_t>((x * 37 + y * 11 + (x > 7 ? 20 : 0)) % 256 / 4 + 80);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            transposed[16 * x + y] = block[16 * y + x];
    const uint8_t strengths[4] = {1, 0, 2, 3};
    const EdgeParams params{45, 45, 0, 0};
    const DeblockKernels kernels = PlainDeblockKernels();
    kernels.LumaVerticalEdge(block.data() + 8, strengths, 16, params);
    kernels.LumaHorizontalEdge(transposed.data() + 8 * 16, strengths, 16, params);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(transposed[16 * x + y], block[16 * y + x]) << x << "," << y;
}

TEST(EdgeFilters, MixedEdgesTakeTheirRowsParameterPair) {
    // Pair 0 filters nothing (index 0), pair 1 everything: the rows that change show the pair each row took.
    const Line line{60, 60, 60, 60, 70, 70, 70, 70};
    const EdgeParams pairs{0, 0, 51, 51};
    std::vector<uint8_t> luma(16 * 8);
    std::array<uint8_t, 16> bS;
    bS.fill(4);
    const DeblockKernels kernels = PlainDeblockKernels();
    auto changedRows = [&](LumaEdgeFilter filter) {
        for (int r = 0; r < 16; ++r)
            std::copy(line.begin(), line.end(), luma.begin() + 8 * r);
        filter(luma.data() + 4, bS.data(), 8, pairs);
        std::vector<int> changed;
        for (int r = 0; r < 16; ++r)
            if (luma[8 * r + 4] != 70) changed.push_back(r);
        return changed;
    };
    EXPECT_EQ(changedRows(kernels.LumaMixedEdgeFrameMb), (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15}));
    EXPECT_EQ(changedRows(kernels.LumaMixedEdgeFieldMb), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));

    // ChromaMixedEdgeFieldMb row i reads bS[2 i]: only row 5 (bS[10], pair 1) is enabled.
    std::vector<uint8_t> cb(8 * 8), cr(8 * 8);
    for (int r = 0; r < 8; ++r) {
        std::copy(line.begin(), line.end(), cb.begin() + 8 * r);
        std::copy(line.begin(), line.end(), cr.begin() + 8 * r);
    }
    bS.fill(0);
    bS[10] = 4;
    kernels.ChromaMixedEdgeFieldMb(cb.data() + 4, cr.data() + 4, bS.data(), 8, pairs);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(cb[8 * r + 4] != 70, r == 5) << r;
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(cr[8 * r + 4] != 70, r == 5) << r;
}

}  // namespace
