// Prediction and block reconstruction: the kernels' arithmetic, and motion vectors that point outside the
// reference picture, which must never make the decoder read outside its frame stores.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "playback/mpeg/MpegKernels.h"
#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/tests/MpegVideoBitWriter.h"

namespace {

using mpeg::Planes;
using mpeg::PlaneSizes;
using mpeg::PredictionRequest;

// Three planes, each its own heap block of exactly its size, so that AddressSanitizer sees any read past
// either end.
struct ExactPlanes {
    PlaneSizes sizes;
    std::vector<std::vector<std::uint8_t>> memory;
    Planes planes;
    ExactPlanes(int width, int height, std::uint8_t seed) : sizes{width, height, width / 2, height / 2} {
        memory.emplace_back(static_cast<std::size_t>(width * height));
        memory.emplace_back(static_cast<std::size_t>(width * height / 4));
        memory.emplace_back(static_cast<std::size_t>(width * height / 4));
        for (int c = 0; c < 3; ++c) {
            std::iota(memory[static_cast<std::size_t>(c)].begin(), memory[static_cast<std::size_t>(c)].end(),
                      static_cast<std::uint8_t>(seed + 50 * c));
            planes.plane[static_cast<std::size_t>(c)] = memory[static_cast<std::size_t>(c)].data();
        }
    }
};

PredictionRequest FramePrediction(const ExactPlanes& source, ExactPlanes& target, int field, int x, int y,
                                  int dx, int dy) {
    PredictionRequest r;
    r.source = source.planes;
    r.sourceField = field;
    r.target = target.planes;
    r.targetField = field;
    r.lx = source.sizes.lumaWidth;
    r.lx2 = 2 * source.sizes.lumaWidth;
    r.w = 16;
    r.h = 8;
    r.x = x;
    r.y = y;
    r.dx = dx;
    r.dy = dy;
    return r;
}

// Vectors just past every edge and far beyond it: the prediction reads only inside the source (each field
// pass on its own rows) and its luma equals the prediction with the vector held at the edge.
TEST(MpegVideoPredictionTest, VectorsOutsideThePictureAreHeldInsideTheReference) {
    const ExactPlanes source(48, 32, 3);
    struct Case {
        int x, y, dx, dy, heldDx;
        int heldDy[2];  // by field: the odd rows end one row lower
    };
    const Case cases[] = {
        {32, 16, 2, 0, 0, {0, 0}},     {32, 16, 1, 0, 0, {0, 0}},
        {0, 0, -1, 0, 0, {0, 0}},      {0, 0, 0, -1, 0, {0, 0}},
        {32, 16, 0, 3, 0, {2, 0}},     {16, 0, 40, 0, 32, {0, 0}},
        {16, 0, 0, 4000, 0, {34, 32}}, {0, 16, -9000, -9000, 0, {-32, -32}},
        {32, 0, 7, 7, 0, {7, 7}},
    };
    for (const Case& c : cases)
        for (int field = 0; field < 2; ++field) {
            ExactPlanes clamped(48, 32, 0), expected(48, 32, 0);
            mpeg::FormPrediction(FramePrediction(source, clamped, field, c.x, c.y, c.dx, c.dy), source.sizes);
            mpeg::FormPrediction(
                FramePrediction(source, expected, field, c.x, c.y, c.heldDx, c.heldDy[field]), source.sizes);
            EXPECT_EQ(clamped.memory[0], expected.memory[0])
                << c.x << "," << c.y << " vector " << c.dx << "," << c.dy << " field " << field;
        }
}

// A P picture whose one macroblock points 20 rows below the 32-row reference picture: the read would leave
// the reference store's allocation by its chroma rows.
TEST(MpegVideoPredictionTest, CraftedStreamWithAVectorBelowThePictureDecodes) {
    mpegvideo_test::BitWriter w;
    w.SequenceHeader(32, 32, 3).GroupHeader().PictureHeader(0, 1).GreyIntraSlice(0, 2).GreyIntraSlice(1, 2);
    // f_code 3: vertical motion_code 10 with residual 3 is +40 half samples.
    w.PictureHeader(1, 2, 3).StartCode(0x01).Put(8, 5).Put(0, 1);
    w.Put(1, 1).Put(0b001, 3).Put(1, 1).Put(0b000001001, 9).Put(0, 1).Put(0b11, 2);
    w.StartCode(0xB7);
    mpeg::MemoryVideoInput input(w.Bytes());
    mpeg::MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    decoder.SetOutput(0, mpeg::MpegVideoDecoder::kOutputPlanar, 0);
    ASSERT_EQ(decoder.NextPicture(0, false), 1);
    decoder.DecodePicture();
    ASSERT_EQ(decoder.NextPicture(0, false), 1);
    ASSERT_EQ(decoder.pictureCodingType, 2);
    std::uint8_t *y, *cb, *cr;
    decoder.DecodePictureToPlanes(&y, &cb, &cr);
    // The reference is mid grey everywhere, so the held prediction is too.
    EXPECT_EQ(y[0], 128);
    EXPECT_EQ(cr[7 * decoder.chromaWidth + 7], 128);
    decoder.Close();
}

TEST(MpegVideoPredictionTest, HalfSampleMeansAndAveraging) {
    ExactPlanes source(32, 32, 0);
    // Row r, column c of the luma plane holds 32 r + c (mod 256); the first rows stay below 256.
    ExactPlanes target(32, 32, 0);
    PredictionRequest r = FramePrediction(source, target, 0, 0, 0, 1, 1);
    r.lx = r.lx2 = 32;
    r.h = 2;
    mpeg::FormPrediction(r, source.sizes);
    // (s + s1 + s2 + s3 + 2) >> 2 of 0, 1, 32, 33.
    EXPECT_EQ(target.planes.plane[0][0], (0 + 1 + 32 + 33 + 2) >> 2);
    r.dx = 0;
    r.dy = 0;
    r.average = true;
    target.memory[0][0] = 9;
    mpeg::FormPrediction(r, source.sizes);
    EXPECT_EQ(target.planes.plane[0][0], (9 + 0 + 1) >> 1);
}

// The SIMD member predicts 16-sample luma rows exactly as the plain one (its single rounding of averaged
// half-sample sums comes to the same values), while its 8-sample chroma rows take byte averages for a
// position that is half a sample off in both directions, less one: those samples may differ by one.
TEST(MpegVideoPredictionTest, SimdMemberRoundsChromaDifferentlyOnly) {
    std::mt19937 random(5);
    ExactPlanes source(64, 64, 0);
    for (auto& plane : source.memory)
        for (auto& v : plane)
            v = static_cast<std::uint8_t>(random());
    int chromaDiffering = 0;
    for (int trial = 0; trial < 400; ++trial) {
        ExactPlanes plain(64, 64, 0), simd(64, 64, 0);
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < plain.memory[c].size(); ++i)
                plain.memory[c][i] = simd.memory[c][i] = static_cast<std::uint8_t>(random());
        PredictionRequest r =
            FramePrediction(source, plain, 0, 16 * (trial % 3), 16 * (trial % 2),
                            static_cast<int>(random() % 31) - 15, static_cast<int>(random() % 31) - 15);
        r.lx2 = r.lx;
        r.h = 16;
        r.average = trial % 2;
        mpeg::FormPrediction(r, source.sizes);
        r.target = simd.planes;
        mpeg::FormPredictionSimd(r, source.sizes);
        ASSERT_EQ(plain.memory[0], simd.memory[0]) << "trial " << trial;
        for (std::size_t c = 1; c < 3; ++c)
            for (std::size_t i = 0; i < plain.memory[c].size(); ++i) {
                ASSERT_LE(std::abs(plain.memory[c][i] - simd.memory[c][i]), 1) << "trial " << trial;
                chromaDiffering += plain.memory[c][i] != simd.memory[c][i];
            }
    }
    EXPECT_GT(chromaDiffering, 0);
}

// Reduced-scale blocks (4 and 2 samples wide, and their 2-sample chroma) predict exactly as the plain
// member, however they are placed: every full or half-sample position in each direction, averaged or not,
// frame or field rows, heights that fill the vector's rows or leave some over, and blocks at the picture's
// edges with vectors held inside it.
TEST(MpegVideoPredictionTest, NarrowSimdRowsPredictExactlyAsThePlainOnes) {
    constexpr int kWidth = 24, kHeight = 24;
    std::mt19937 random(11);
    ExactPlanes source(kWidth, kHeight, 0);
    for (auto& plane : source.memory)
        for (auto& v : plane)
            v = static_cast<std::uint8_t>(random());
    struct Placement {
        const char* name;
        bool field;
        int x, y, steps;  // steps: whole-sample part of the vector in both directions
    };
    const Placement placements[] = {
        {"top left", false, 0, 0, 0},     {"inside", false, 8, 8, 1},
        {"inside back", false, 8, 8, -1}, {"right edge", false, 20, 4, 1},
        {"bottom edge", false, 4, 16, 3}, {"held far out", false, 12, 12, 40},
        {"field rows", true, 8, 4, 1},    {"field edge", true, 20, 6, 2},
    };
    int compared = 0;
    for (const int w : {4, 2})
        for (const int h : {1, 2, 3, 4, 6, 8, 9})
            for (const Placement& at : placements)
                for (int half = 0; half < 4; ++half)
                    for (const bool average : {false, true})
                        for (int field = 0; field < (at.field ? 2 : 1); ++field) {
                            ExactPlanes plain(kWidth, kHeight, 0), simd(kWidth, kHeight, 0);
                            for (std::size_t c = 0; c < 3; ++c)
                                for (std::size_t i = 0; i < plain.memory[c].size(); ++i)
                                    plain.memory[c][i] = simd.memory[c][i] =
                                        static_cast<std::uint8_t>(random());
                            PredictionRequest r =
                                FramePrediction(source, plain, field, at.x, at.y, 2 * at.steps + (half & 1),
                                                2 * at.steps + (half >> 1));
                            r.lx = r.lx2 = at.field ? 2 * kWidth : kWidth;
                            r.w = w;
                            r.h = h;
                            r.average = average;
                            mpeg::FormPrediction(r, source.sizes);
                            r.target = simd.planes;
                            mpeg::FormPredictionSimd(r, source.sizes);
                            const std::string name = std::string(at.name) + " w " + std::to_string(w) +
                                                     " h " + std::to_string(h) + " half " +
                                                     std::to_string(half) + (average ? " averaged" : "") +
                                                     " field " + std::to_string(field);
                            for (std::size_t c = 0; c < 3; ++c)
                                ASSERT_EQ(plain.memory[c], simd.memory[c]) << name << ", plane " << c;
                            ++compared;
                        }
    EXPECT_EQ(compared, 2 * 7 * (6 + 2 * 2) * 4 * 2);
}

TEST(MpegVideoPredictionTest, BlockAddClampsAndPlacesFieldBlocks) {
    alignas(16) std::int16_t blocks[6 * 64] = {};
    ExactPlanes target(16, 16, 0);
    for (auto& plane : target.memory)
        std::fill(plane.begin(), plane.end(), 100);
    mpeg::BlockAddRequest r;
    r.blocks = blocks;
    r.target = target.planes;
    r.sizes = target.sizes;
    std::fill(blocks, blocks + 64, std::int16_t{-200});        // block 0
    std::fill(blocks + 128, blocks + 192, std::int16_t{300});  // block 2
    for (const auto kernel : {mpeg::AddBlock, mpeg::AddBlockSse2}) {
        for (auto& plane : target.memory)
            std::fill(plane.begin(), plane.end(), 100);
        r.add = false;
        r.dctType = 0;
        kernel(r);
        EXPECT_EQ(target.planes.plane[0][0], 0);         // intra: -200 + 128 is held at 0
        EXPECT_EQ(target.planes.plane[0][8 * 16], 255);  // intra: 300 + 128 is held at 255
        for (auto& plane : target.memory)
            std::fill(plane.begin(), plane.end(), 100);
        r.add = true;
        r.dctType = 1;
        kernel(r);
        // Field DCT: block 2 lands on the odd rows from row 1, block 0 on the even rows.
        EXPECT_EQ(target.planes.plane[0][1 * 16], 255);
        EXPECT_EQ(target.planes.plane[0][15 * 16 + 7], 255);
        EXPECT_EQ(target.planes.plane[0][2 * 16], 0);
        EXPECT_EQ(target.planes.plane[0][8 * 16 + 8], 100);
    }
}

}  // namespace
