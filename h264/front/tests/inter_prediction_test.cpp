// Inter prediction of partitions on real frame stores: vectors far outside the picture, averaging of two
// lists, explicit and implicit weights, the chroma vector offset of field references, and a missing
// reference. The interpolation itself is checked against the standard in the pipeline's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodedPicture.h"
#include "h264/front/InterPrediction.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;

std::unique_ptr<FrameStore> Store() {
    auto store = CreateFrameStore({kWidth, kHeight, kWidth / 2, kHeight / 2, false});
    EXPECT_TRUE(store);
    return store;
}

template <class Fill>
void Paint(DecodedPicture& p, Fill fill) {
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            p.Luma[y][x] = fill(0, x, y);
    for (int y = 0; y < p.ChromaHeight; ++y)
        for (int x = 0; x < p.ChromaWidth; ++x) {
            p.Cb[y][x] = fill(1, x, y);
            p.Cr[y][x] = fill(2, x, y);
        }
    ExtendPictureBorders(p);
}

int32_t Mv(int x, int y) {
    return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (x & 0xffff));
}

struct Fixture {
    DspKernels kernels;
    std::unique_ptr<FrameStore> current = Store(), ref0 = Store(), ref1 = Store();
    SliceWeights weights;
    InterScratch scratch;
    explicit Fixture(uint32_t features) { FillDspKernels(kernels, features); }
    DecodedPicture& cur() { return *current->Frame; }
    InterTarget Target(const InterBlock& b) {
        DecodedPicture& p = cur();
        return {p.Luma[b.y] + b.x, p.Cb[b.y / 2] + b.x / 2, p.Cr[b.y / 2] + b.x / 2, p.LumaStride,
                p.ChromaStride};
    }
    int Predict(const InterBlock& b) {
        return PredictInterBlock(kernels, b, cur(), 0, weights, Target(b), scratch);
    }
};

class InterPredictionTest : public testing::TestWithParam<uint32_t> {};

TEST_P(InterPredictionTest, FarLeftVectorGivesTheLeftEdgeColumn) {
    Fixture f(GetParam());
    Paint(*f.ref0->Frame, [](int c, int x, int y) { return uint8_t(c * 60 + 3 * y + x); });
    for (const int width : {16, 8, 4}) {
        for (int xFrac = 0; xFrac < 4; ++xFrac) {
            InterBlock b;
            b.x = 16, b.y = 8, b.width = width, b.rows = 8;
            b.ref[0] = f.ref0->Frame.get();
            b.mv[0] = Mv(-4 * 116 + xFrac, 0);
            ASSERT_EQ(f.Predict(b), 0);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(f.cur().Luma[8 + y][16 + x], 3 * (8 + y)) << width << " frac " << xFrac;
            for (int y = 0; y < 4; ++y)
                ASSERT_EQ(f.cur().Cr[4 + y][8 + width / 2 - 1], 120 + 3 * (4 + y));
        }
    }
}

TEST_P(InterPredictionTest, TwoListsAverage) {
    Fixture f(GetParam());
    Paint(*f.ref0->Frame, [](int, int, int) { return uint8_t(10); });
    Paint(*f.ref1->Frame, [](int, int, int) { return uint8_t(13); });
    for (const int width : {16, 8, 4}) {
        InterBlock b;
        b.x = 16, b.y = 16, b.width = width, b.rows = 8, b.predFlags = 3;
        b.ref = {f.ref0->Frame.get(), f.ref1->Frame.get()};
        b.mv = {Mv(5, -3), Mv(-7, 2)};
        ASSERT_EQ(f.Predict(b), 0);
        EXPECT_EQ(f.cur().Luma[23][16 + width - 1], 12);
        EXPECT_EQ(f.cur().Cb[11][8], 12);
        EXPECT_EQ(f.cur().Cr[8][8 + width / 2 - 1], 12);
    }
}

TEST_P(InterPredictionTest, ExplicitWeightsOfOneList) {
    Fixture f(GetParam());
    Paint(*f.ref0->Frame, [](int, int, int) { return uint8_t(100); });
    f.weights.enabled = 1;
    f.weights.lumaLogWD = 6;
    f.weights.chromaLogWD = 0;
    f.weights.single[0][0][2] = {64, -10};
    f.weights.single[1][0][2] = {2, 0};
    f.weights.single[2][0][2] = {1, 30};
    InterBlock b;
    b.x = 0, b.y = 0, b.width = 8, b.rows = 16, b.refIdx[0] = 2;
    b.ref[0] = f.ref0->Frame.get();
    ASSERT_EQ(f.Predict(b), 0);
    EXPECT_EQ(f.cur().Luma[15][7], 90);
    EXPECT_EQ(f.cur().Cb[7][3], 200);
    EXPECT_EQ(f.cur().Cr[7][3], 130);
}

// Implicit weights of 32 and 32 reproduce the plain average, on different pictures and a fractional vector.
TEST_P(InterPredictionTest, EqualImplicitWeightsEqualTheAverage) {
    std::mt19937 random(9);
    std::uniform_int_distribution<int> sample(0, 255);
    Fixture weighted(GetParam()), plain(GetParam());
    for (Fixture* f : {&weighted, &plain}) {
        std::mt19937 same(4);
        Paint(*f->ref0->Frame, [&](int, int, int) { return uint8_t(same() & 255); });
        Paint(*f->ref1->Frame, [&](int, int, int) { return uint8_t(same() & 255); });
    }
    weighted.weights.enabled = 1;
    weighted.weights.lumaLogWD = weighted.weights.chromaLogWD = 5;
    for (auto& component : weighted.weights.pair)
        for (auto& row : component)
            for (auto& p : row)
                p = {32, 32};
    for (const int width : {16, 8, 4}) {
        InterBlock b;
        b.x = 32, b.y = 16, b.width = width, b.rows = width == 16 ? 16 : 8, b.predFlags = 3;
        b.refIdx = {1, 0};
        b.mv = {Mv(sample(random) - 128, sample(random) - 128),
                Mv(sample(random) - 128, sample(random) - 128)};
        for (Fixture* f : {&weighted, &plain}) {
            b.ref = {f->ref0->Frame.get(), f->ref1->Frame.get()};
            ASSERT_EQ(f->Predict(b), 0);
        }
        for (int y = 0; y < b.rows; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(weighted.cur().Luma[16 + y][32 + x], plain.cur().Luma[16 + y][32 + x]) << width;
        for (int y = 0; y < b.rows / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                ASSERT_EQ(weighted.cur().Cb[8 + y][16 + x], plain.cur().Cb[8 + y][16 + x]);
    }
}

// Two-list weights of 2^logWD each average the lists; the rounded mean of the two offsets is then added, and
// only offsets that cancel leave the plain average.
TEST_P(InterPredictionTest, UnitWeightsAverageAndKeepTheirOffsets) {
    struct Case {
        int logWD, offset0, offset1, expected;
    };
    const Case cases[] = {{3, 0, 0, 12}, {3, 3, 2, 15}, {0, 1, -1, 12}, {5, -4, -5, 8}, {7, 1, 0, 13}};
    for (const Case& c : cases) {
        Fixture f(GetParam());
        Paint(*f.ref0->Frame, [](int, int, int) { return uint8_t(10); });
        Paint(*f.ref1->Frame, [](int, int, int) { return uint8_t(13); });
        f.weights.enabled = 1;
        f.weights.lumaLogWD = f.weights.chromaLogWD = c.logWD;
        for (int component = 0; component < 3; ++component) {
            f.weights.pair[component][0][1] = {1 << c.logWD, 1 << c.logWD};
            f.weights.single[component][0][0].offset = c.offset0;
            f.weights.single[component][1][1].offset = c.offset1;
        }
        InterBlock b;
        b.x = 16, b.y = 16, b.width = 8, b.rows = 8, b.predFlags = 3, b.refIdx = {0, 1};
        b.ref = {f.ref0->Frame.get(), f.ref1->Frame.get()};
        ASSERT_EQ(f.Predict(b), 0);
        EXPECT_EQ(f.cur().Luma[23][23], c.expected) << "logWD " << c.logWD << " offsets " << c.offset0;
        EXPECT_EQ(f.cur().Cr[11][11], c.expected) << "logWD " << c.logWD << " offsets " << c.offset0;
    }
}

// The samples of a block's luma, Cb and Cr in the current picture, row after row.
std::vector<uint8_t> BlockSamples(DecodedPicture& p, const InterBlock& b) {
    std::vector<uint8_t> samples;
    for (int y = 0; y < b.rows; ++y)
        samples.insert(samples.end(), p.Luma[b.y + y] + b.x, p.Luma[b.y + y] + b.x + b.width);
    for (const RowTable<uint8_t>* plane : {&p.Cb, &p.Cr})
        for (int y = 0; y < b.rows / 2; ++y)
            samples.insert(samples.end(), (*plane)[b.y / 2 + y] + b.x / 2,
                           (*plane)[b.y / 2 + y] + b.x / 2 + b.width / 2);
    return samples;
}

// Vectors of whole luma samples (chroma whole or half), of whole samples in one list only, and fractional.
int32_t RandomVector(std::mt19937& random, int kind) {
    std::uniform_int_distribution<int> offset(-40, 40);
    const int step = kind == 0 ? 8 : kind == 1 ? 4 : 1;
    return Mv(step * offset(random), step * offset(random));
}

// Predicts random blocks of every width from each list alone (unweighted), then from both with `weights`,
// and checks every sample of the pair against `combine` of the two single predictions. The vectors of either
// list lie on whole samples (chroma whole or half) or not.
template <class Combine>
void CheckPairsAgainstEachList(uint32_t features, const SliceWeights& weights, Combine combine) {
    Fixture f(features);
    std::mt19937 random(31);
    Paint(*f.ref0->Frame, [&](int, int, int) { return uint8_t(random()); });
    Paint(*f.ref1->Frame, [&](int, int, int) { return uint8_t(random()); });
    for (const int width : {16, 8, 4})
        for (int round = 0; round < 27; ++round) {
            InterBlock b;
            b.x = 16, b.y = 16, b.width = width, b.rows = width == 4 ? 4 : round % 2 ? 8 : 16;
            b.ref = {f.ref0->Frame.get(), f.ref1->Frame.get()};
            b.mv = {RandomVector(random, round % 3), RandomVector(random, (round / 3) % 3)};
            f.weights = SliceWeights{};
            std::vector<uint8_t> single[2];
            for (int list = 0; list < 2; ++list) {
                b.predFlags = 1 << list;
                ASSERT_EQ(f.Predict(b), 0);
                single[list] = BlockSamples(f.cur(), b);
            }
            f.weights = weights;
            b.predFlags = 3;
            ASSERT_EQ(f.Predict(b), 0);
            const std::vector<uint8_t> both = BlockSamples(f.cur(), b);
            for (size_t i = 0; i < both.size(); ++i)
                ASSERT_EQ(both[i], combine(single[0][i], single[1][i]))
                    << "width " << width << " round " << round << " sample " << i;
        }
}

// Two lists averaged are the rounded mean of what each list predicts alone, whether both, one or neither lies
// on whole samples (read in one pass from both references, or predicted and averaged in).
TEST_P(InterPredictionTest, TwoListsEqualTheMeanOfEachList) {
    CheckPairsAgainstEachList(GetParam(), SliceWeights{}, [](int a, int b) { return (a + b + 1) >> 1; });
}

// A weighted pair is Clip1(((w0 a + w1 b + 2^logWD) >> (logWD + 1)) + offset) of what each list predicts
// alone, whether the second list lies on whole samples (read in place) or not (interpolated first).
TEST_P(InterPredictionTest, WeightedPairsEqualTheFormulaOfEachList) {
    constexpr int kLogWD = 5, kW0 = 40, kW1 = 24, kOffset0 = 3, kOffset1 = -2;
    SliceWeights weights;
    weights.enabled = 1;
    weights.lumaLogWD = weights.chromaLogWD = kLogWD;
    for (int component = 0; component < 3; ++component) {
        weights.pair[component][0][0] = {kW0, kW1};
        weights.single[component][0][0] = {32, kOffset0};
        weights.single[component][1][0] = {32, kOffset1};
    }
    SetWeightShortcuts(weights);
    const int offset = (kOffset0 + kOffset1 + 1) >> 1;
    CheckPairsAgainstEachList(GetParam(), weights, [&](int a, int b) {
        return std::clamp(((kW0 * a + kW1 * b + (1 << kLogWD)) >> (kLogWD + 1)) + offset, 0, 255);
    });
}

// The shortcuts SetWeightShortcuts derives leave every sample as the full weighting gives it: entries and
// pairs that do and do not reproduce the prediction or the average, explicit and implicit, one list and two.
// Shortcuts for the first two entries only leave none of an earlier slice's shortcuts behind them.
TEST_P(InterPredictionTest, WeightShortcutsKeepTheSamples) {
    struct Case {
        int logWD;
        SliceWeights::Entry plainEntry, weightedEntry;
        SliceWeights::Pair averagePair, weightedPair;
    };
    const Case cases[] = {{5, {32, 0}, {32, 3}, {32, 32}, {40, 24}}, {0, {1, 0}, {3, -20}, {1, 1}, {2, 0}}};
    for (const Case& c : cases)
        for (const int refs : {kMaxWeightRefs, 2}) {
            Fixture shortcut(GetParam()), full(GetParam());
            const auto fillTables = [&](SliceWeights& w, bool mixed) {
                w.enabled = 1;
                w.lumaLogWD = w.chromaLogWD = c.logWD;
                for (int component = 0; component < 3; ++component)
                    for (int list = 0; list < 2; ++list)
                        for (int i = 0; i < kMaxWeightRefs; ++i) {
                            w.single[component][list][i] = mixed && i % 2 ? c.weightedEntry : c.plainEntry;
                            for (int j = 0; j < kMaxWeightRefs; ++j)
                                w.pair[component][i][j] =
                                    mixed && (i + j) % 3 ? c.weightedPair : c.averagePair;
                        }
            };
            for (Fixture* f : {&shortcut, &full}) {
                std::mt19937 same(8);
                Paint(*f->ref0->Frame, [&](int, int, int) { return uint8_t(same()); });
                Paint(*f->ref1->Frame, [&](int, int, int) { return uint8_t(same()); });
                fillTables(f->weights, true);
            }
            fillTables(shortcut.weights, false);  // an earlier slice's tables, all plain
            SetWeightShortcuts(shortcut.weights);
            fillTables(shortcut.weights, true);
            SetWeightShortcuts(shortcut.weights, refs, refs);
            std::mt19937 random(12);
            for (const int width : {16, 8, 4})
                for (int round = 0; round < 18; ++round) {
                    InterBlock b;
                    b.x = 16, b.y = 16, b.width = width, b.rows = 8, b.predFlags = 1 + round % 3;
                    b.refIdx = {round % 4, (round / 4) % 3};
                    b.mv = {RandomVector(random, round % 3), RandomVector(random, (round + 1) % 3)};
                    for (Fixture* f : {&shortcut, &full}) {
                        b.ref = {f->ref0->Frame.get(), f->ref1->Frame.get()};
                        ASSERT_EQ(f->Predict(b), 0);
                    }
                    ASSERT_EQ(BlockSamples(shortcut.cur(), b), BlockSamples(full.cur(), b))
                        << "logWD " << c.logWD << " refs " << refs << " width " << width << " round "
                        << round;
                }
        }
}

TEST_P(InterPredictionTest, ChromaVectorOffsetOfTheReference) {
    Fixture f(GetParam());
    Paint(*f.ref0->Frame, [](int c, int, int y) { return uint8_t(c == 0 ? 0 : 10 * y); });
    f.ref0->Frame->ChromaMvOffset[0] = -2;  // a top field referring to a bottom field
    InterBlock b;
    b.x = 0, b.y = 8, b.width = 16, b.rows = 8;
    b.ref[0] = f.ref0->Frame.get();
    ASSERT_EQ(f.Predict(b), 0);
    // y8 = 32 - 2: rows 3 and 4 (30 and 40) with yFrac 6.
    EXPECT_EQ(f.cur().Cb[4][0], (16 * 30 + 48 * 40 + 32) >> 6);
}

TEST_P(InterPredictionTest, MissingReferenceIsRefused) {
    Fixture f(GetParam());
    Paint(f.cur(), [](int, int, int) { return uint8_t(77); });
    InterBlock b;
    b.predFlags = 3;
    b.ref = {f.ref0->Frame.get(), nullptr};
    EXPECT_EQ(f.Predict(b), -1);
    b.ref = {f.ref0->Frame.get(), f.ref1->Frame.get()};
    b.refIdx[1] = kMaxWeightRefs;
    EXPECT_EQ(f.Predict(b), -1);
    EXPECT_EQ(f.cur().Luma[0][0], 77);
}

INSTANTIATE_TEST_SUITE_P(CpuLevels, InterPredictionTest,
                         testing::Values(0u, kCpuMmx | kCpuMmxExt | kCpuSse | kCpuSse2,
                                         GetUsableCpuFeatures() & ~kCpuProbed),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return info.index == 0   ? std::string("Plain")
                                    : info.index == 1 ? std::string("Sse2")
                                                      : std::string("Usable");
                         });

}  // namespace
