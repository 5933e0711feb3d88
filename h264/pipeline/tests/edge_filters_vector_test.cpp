// The vector edge filters (SSE2, and AVX2 where the processor has it) against the plain ones on random edges:
// every index pair, bS mixes per segment (all 4 included), both directions, luma and chroma. Samples hover
// around a step so that every branch of the filters is taken.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "h264/pipeline/EdgeFilters.h"
#include "h264/pipeline/EdgeFiltersAvx2.h"

namespace {

constexpr int kPitch = 32;

// A 32 x 32 area whose left (or upper) half sits near `base` and right (or lower) half near base + step.
std::vector<uint8_t> RandomArea(std::mt19937& random, bool vertical) {
    std::uniform_int_distribution<int> base(0, 255), step(-40, 40), noise(-6, 6);
    const int b = base(random), s = step(random);
    std::vector<uint8_t> area(kPitch * kPitch);
    for (int y = 0; y < kPitch; ++y)
        for (int x = 0; x < kPitch; ++x) {
            const bool far = vertical ? x >= 16 : y >= 16;
            const int v = b + (far ? s : 0) + noise(random);
            area[y * kPitch + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return area;
}

std::array<uint8_t, 4> RandomStrengths(std::mt19937& random) {
    std::uniform_int_distribution<int> pick(0, 5);
    std::array<uint8_t, 4> bS;
    const int kind = pick(random);
    for (auto& v : bS)
        v = static_cast<uint8_t>(kind == 5 ? 4 : std::uniform_int_distribution<int>(0, 4)(random));
    return bS;
}

// The CPU levels whose tables hold vector forms: SSE (4), and SSE with AVX2 (256) where the processor has it.
struct Level {
    const char* name;
    uint32_t features;
};

std::vector<Level> VectorLevels() {
    std::vector<Level> levels = {{"Sse2", 4}};
    if (EdgeFiltersAvx2Built() && __builtin_cpu_supports("avx2")) levels.push_back({"Avx2", 4 | 256});
    return levels;
}

void ExpectPlainSamples(const DeblockKernels& vector) {
    const DeblockKernels plain = PlainDeblockKernels();
    std::mt19937 random(20261214);
    for (int round = 0; round < 4000; ++round) {
        const bool vertical = round % 2 == 0;
        const std::array<uint8_t, 4> bS = RandomStrengths(random);
        std::uniform_int_distribution<int> index(0, 51);
        const EdgeParams params{index(random), index(random), index(random), index(random)};
        std::vector<uint8_t> lumaPlain = RandomArea(random, vertical), lumaVector = lumaPlain;
        std::vector<uint8_t> cbPlain = RandomArea(random, vertical), cbVector = cbPlain;
        std::vector<uint8_t> crPlain = RandomArea(random, vertical), crVector = crPlain;
        const int origin = 16 * kPitch + 16;
        const int chromaOrigin = vertical ? 8 * kPitch + 16 : 16 * kPitch + 8;
        if (vertical) {
            plain.LumaVerticalEdge(lumaPlain.data() + origin - 8 * kPitch, bS.data(), kPitch, params);
            vector.LumaVerticalEdge(lumaVector.data() + origin - 8 * kPitch, bS.data(), kPitch, params);
            plain.ChromaVerticalEdge(cbPlain.data() + chromaOrigin, crPlain.data() + chromaOrigin, bS.data(),
                                     kPitch, params);
            vector.ChromaVerticalEdge(cbVector.data() + chromaOrigin, crVector.data() + chromaOrigin,
                                      bS.data(), kPitch, params);
        } else {
            plain.LumaHorizontalEdge(lumaPlain.data() + origin - 8, bS.data(), kPitch, params);
            vector.LumaHorizontalEdge(lumaVector.data() + origin - 8, bS.data(), kPitch, params);
            plain.ChromaHorizontalEdge(cbPlain.data() + chromaOrigin, crPlain.data() + chromaOrigin,
                                       bS.data(), kPitch, params);
            vector.ChromaHorizontalEdge(cbVector.data() + chromaOrigin, crVector.data() + chromaOrigin,
                                        bS.data(), kPitch, params);
        }
        ASSERT_EQ(lumaVector, lumaPlain) << "round " << round;
        ASSERT_EQ(cbVector, cbPlain) << "round " << round;
        ASSERT_EQ(crVector, crPlain) << "round " << round;
    }
}

TEST(EdgeFiltersVector, EqualThePlainFormsOnRandomEdges) {
    const DeblockKernels plain = PlainDeblockKernels();
    for (const Level& level : VectorLevels()) {
        SCOPED_TRACE(level.name);
        const DeblockKernels vector = DeblockKernelsFor(level.features);
        ASSERT_NE(vector.LumaVerticalEdge, plain.LumaVerticalEdge) << "the SSE flag selects the vector forms";
        ExpectPlainSamples(vector);
    }
}

// With AVX2 the luma edges take their sixteen-line forms and the chroma edges their two-plane forms.
TEST(EdgeFiltersVector, Avx2LevelTakesItsLumaForms) {
    const DeblockKernels sse2 = DeblockKernelsFor(4), avx2 = DeblockKernelsFor(4 | 256);
    EXPECT_EQ(avx2.LumaVerticalEdge != sse2.LumaVerticalEdge, EdgeFiltersAvx2Built());
    EXPECT_EQ(avx2.LumaHorizontalEdge != sse2.LumaHorizontalEdge, EdgeFiltersAvx2Built());
    EXPECT_EQ(avx2.ChromaVerticalEdge != sse2.ChromaVerticalEdge, EdgeFiltersAvx2Built());
    EXPECT_EQ(avx2.ChromaHorizontalEdge != sse2.ChromaHorizontalEdge, EdgeFiltersAvx2Built());
    EXPECT_EQ(DeblockKernelsFor(256).LumaVerticalEdge, PlainDeblockKernels().LumaVerticalEdge)
        << "AVX2 only with SSE";
}

TEST(EdgeFiltersVector, PlainTableWithoutSse) {
    const DeblockKernels none = DeblockKernelsFor(0), plain = PlainDeblockKernels();
    EXPECT_EQ(none.LumaVerticalEdge, plain.LumaVerticalEdge);
    EXPECT_EQ(none.ChromaHorizontalEdge, plain.ChromaHorizontalEdge);
    EXPECT_EQ(DeblockKernelsFor(4).LumaMixedEdgeFrameMb, plain.LumaMixedEdgeFrameMb)
        << "mixed edges are plain only";
}

}  // namespace
