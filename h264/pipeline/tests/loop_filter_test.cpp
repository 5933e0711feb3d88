// The walk of the frame/field loop filter over a picture: which edges reach the edge filters, with which bS
// and indices, for the macroblock kinds of intra, P and B pictures, the idc values 1 and 2, the picture's
// first row and column, 8x8-transform macroblocks and field pictures. A recording kernel table stands in for
// the sample filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "h264/pipeline/LoopFilter.h"
#include "h264/pipeline/tests/support/DeblockFixture.h"

namespace {

using h264_test::DeblockFixture;

struct Call {
    bool luma, vertical;
    int32_t x, y;  // luma (or Cb) sample position of the first q0, in the plane
    EdgeStrength bS;
    EdgeParams params;
};

std::vector<Call> calls;
const DeblockPicture* current = nullptr;

Call Record(bool luma, bool vertical, const uint8_t* q0, const uint8_t* bS, const EdgeParams& params) {
    const uint8_t* plane = luma ? current->luma : current->cb;
    const int32_t pitch = luma ? current->lumaPitch : current->chromaPitch;
    const auto offset = static_cast<int32_t>(q0 - plane);
    return Call{luma, vertical, offset % pitch, offset / pitch, {bS[0], bS[1], bS[2], bS[3]}, params};
}

DeblockKernels RecordingKernels() {
    DeblockKernels kernels;
    kernels.LumaVerticalEdge = [](uint8_t* q0, const uint8_t* bS, int32_t, const EdgeParams& params) {
        calls.push_back(Record(true, true, q0, bS, params));
    };
    kernels.LumaHorizontalEdge = [](uint8_t* q0, const uint8_t* bS, int32_t, const EdgeParams& params) {
        calls.push_back(Record(true, false, q0, bS, params));
    };
    kernels.ChromaVerticalEdge = [](uint8_t* cb, uint8_t*, const uint8_t* bS, int32_t,
                                    const EdgeParams& params) {
        calls.push_back(Record(false, true, cb, bS, params));
    };
    kernels.ChromaHorizontalEdge = [](uint8_t* cb, uint8_t*, const uint8_t* bS, int32_t,
                                      const EdgeParams& params) {
        calls.push_back(Record(false, false, cb, bS, params));
    };
    return kernels;
}

std::vector<Call> Filter(DeblockFixture& fixture) {
    calls.clear();
    current = &fixture.picture;
    loop_filter_nonMbaff filter(RecordingKernels());
    filter.FilterPicture(fixture.picture);
    return calls;
}

// The luma calls at one position.
std::vector<Call> LumaAt(const std::vector<Call>& all, bool vertical, int32_t x, int32_t y) {
    std::vector<Call> found;
    std::copy_if(all.begin(), all.end(), std::back_inserter(found),
                 [&](const Call& c) { return c.luma && c.vertical == vertical && c.x == x && c.y == y; });
    return found;
}

TEST(LoopFilter, IntraPictureEdgesInOrder) {
    DeblockFixture fixture(2, 2, kDeblockIntra);
    for (MbInfo& mb : fixture.mbs)
        mb.kind = kMbIntra4x4;
    const auto all = Filter(fixture);
    // Macroblock 0 has no left or top edge: 3 inner vertical luma edges + 1 chroma, the same horizontally.
    // Macroblocks 1 and 2 add one macroblock edge (luma and chroma), macroblock 3 two.
    ASSERT_EQ(all.size(), 4 * 8u + 2 * 2u + 4u);
    const Call& first = all[0];
    EXPECT_TRUE(first.luma && first.vertical && first.x == 4 && first.y == 0);
    EXPECT_EQ(first.bS, (EdgeStrength{3, 3, 3, 3}));
    const auto left = LumaAt(all, true, 16, 16);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].bS, (EdgeStrength{4, 4, 4, 4}));
    const auto top = LumaAt(all, false, 16, 16);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].bS, (EdgeStrength{4, 4, 4, 4}));
    EXPECT_TRUE(LumaAt(all, true, 0, 16).empty()) << "the first column has no left edge";
    EXPECT_TRUE(LumaAt(all, false, 16, 0).empty()) << "the first row has no top edge";
}

TEST(LoopFilter, FieldPictureTopEdgeNextToIntraGetsThree) {
    DeblockFixture fixture(1, 2, kDeblockIntra, 1);
    for (MbInfo& mb : fixture.mbs)
        mb.kind = kMbIntra16x16;
    const auto top = LumaAt(Filter(fixture), false, 0, 16);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].bS, (EdgeStrength{3, 3, 3, 3}));
}

TEST(LoopFilter, IndicesAverageTheQpsWithTheCurrentMacroblocksOffsets) {
    DeblockFixture fixture(2, 1, kDeblockIntra);
    for (MbInfo& mb : fixture.mbs)
        mb.kind = kMbIntra4x4;
    fixture.mbs[0].qp = 30;
    fixture.mbs[0].filterOffsetA = -12;  // the left macroblock's offsets do not count for its right edge
    fixture.mbs[1].qp = 35;
    fixture.mbs[1].filterOffsetA = 4;
    fixture.mbs[1].filterOffsetB = -2;
    fixture.picture.chromaQpIndexOffset = fixture.picture.secondChromaQpIndexOffset = 6;
    const auto all = Filter(fixture);
    const auto edge =
        std::find_if(all.begin(), all.end(), [](const Call& c) { return c.x == 16 && c.vertical; });
    ASSERT_NE(edge, all.end());
    EXPECT_EQ(edge->params.lumaIndexA, 33 + 4);
    EXPECT_EQ(edge->params.lumaIndexB, 33 - 2);
    // QPc(36) = 34, QPc(41) = 36: average 35.
    EXPECT_EQ(edge->params.chromaIndexA, 35 + 4);
    EXPECT_EQ(edge->params.chromaIndexB, 35 - 2);
    const auto inner = LumaAt(all, true, 20, 0);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].params.lumaIndexA, 35 + 4);
}

TEST(LoopFilter, IdcOneIsUntouchedButItsNeighboursFilterTheSharedEdges) {
    DeblockFixture fixture(2, 2, kDeblockIntra);
    for (MbInfo& mb : fixture.mbs)
        mb.kind = kMbIntra4x4;
    fixture.mbs[0].disableDeblockingFilterIdc = 1;
    fixture.mbs[0].qp = 20;
    const auto all = Filter(fixture);
    for (const Call& c : all)
        EXPECT_FALSE(c.x < 16 && c.y < 16 && c.luma) << c.x << "," << c.y;
    const auto shared = LumaAt(all, true, 16, 0);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].params.lumaIndexA, 30);  // (20 + 40 + 1) >> 1
    EXPECT_EQ(LumaAt(all, false, 0, 16).size(), 1u);
}

TEST(LoopFilter, IdcTwoLeavesSliceBoundariesUnfiltered) {
    DeblockFixture fixture(2, 2, kDeblockIntra);
    for (MbInfo& mb : fixture.mbs) {
        mb.kind = kMbIntra4x4;
        mb.disableDeblockingFilterIdc = 2;
    }
    fixture.mbs[3].availableA = 0;  // the left neighbour lies in another slice
    fixture.mbs[3].availableB = 1;
    const auto all = Filter(fixture);
    EXPECT_TRUE(LumaAt(all, true, 16, 16).empty());
    EXPECT_EQ(LumaAt(all, false, 16, 16).size(), 1u);
    EXPECT_EQ(LumaAt(all, true, 20, 16).size(), 1u);
    EXPECT_TRUE(LumaAt(all, true, 16, 0).empty()) << "macroblock 1 has availableA 0 as well";
}

TEST(LoopFilter, SkippedPMacroblockFiltersOnlyItsMacroblockEdgesAndBecomes16x16) {
    DeblockFixture fixture(2, 1, kDeblockP);
    fixture.mbs[0].kind = kMbIntra4x4;
    fixture.mbs[1].kind = kMbSkipOrDirect;
    fixture.mbType[1] = 0;
    const auto all = Filter(fixture);
    EXPECT_EQ(fixture.mbType[1], kMb16x16);
    const auto left = LumaAt(all, true, 16, 0);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].bS, (EdgeStrength{4, 4, 4, 4}));
    for (const Call& c : all)
        EXPECT_FALSE(c.x > 16 && c.luma) << "inner edge at " << c.x << "," << c.y;
}

TEST(LoopFilter, EightByEightTransformSkipsTheInnerFourSampleEdges) {
    DeblockFixture fixture(1, 1, kDeblockIntra);
    fixture.mbs[0].kind = kMbIntra8x8;
    fixture.mbs[0].transform8x8 = 1;
    const auto all = Filter(fixture);
    ASSERT_EQ(all.size(), 4u);  // luma and chroma at the middle edge, both directions
    EXPECT_EQ(LumaAt(all, true, 8, 0).size(), 1u);
    EXPECT_EQ(LumaAt(all, false, 0, 8).size(), 1u);
}

TEST(LoopFilter, PMacroblockWithPartitionsComparesMotionInside) {
    DeblockFixture fixture(1, 1, kDeblockP);
    fixture.mbs[0].kind = kMb8x16;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            fixture.SetBlock(0, x, y, 0, 10, x < 2 ? 0 : 8, 0);
    const auto all = Filter(fixture);
    ASSERT_EQ(all.size(), 2u);  // the middle vertical edge, luma and chroma
    EXPECT_EQ(LumaAt(all, true, 8, 0)[0].bS, (EdgeStrength{1, 1, 1, 1}));
}

TEST(LoopFilter, BDirectShapeChoosesTheEdgesThatCompareMotion) {
    // A direct macroblock whose quadrants move differently: shape 1 (uniform) takes the inner edges from the
    // coefficients alone, shape 2 compares the middle edges, shape 0 every edge.
    for (int32_t shape : {0, 1, 2}) {
        DeblockFixture fixture(1, 1, kDeblockB);
        fixture.mbs[0].kind = kMbSkipOrDirect;
        const std::vector<int32_t> shapes{shape};
        fixture.picture.directShape = shapes.data();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                fixture.SetBlock(0, x, y, 0, 10, 4 * x, 0);
        const auto all = Filter(fixture);
        const size_t expectedLuma = shape == 1 ? 0 : shape == 2 ? 1 : 3;
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Call& c) { return c.luma; }), expectedLuma)
            << "shape " << shape;
    }
}

TEST(LoopFilter, EdgesWhoseQpsFilterNothingAreLeftOutUnlessAChromaOffsetLiftsThem) {
    // At QP 10 every index is below 16, where alpha' and beta' are 0; a chroma offset of 12 lifts QPc to 22.
    struct Case {
        int32_t cbOffset, crOffset;
        bool filtered;
    };
    for (const Case& c : {Case{0, 0, false}, Case{12, 0, true}, Case{0, 12, true}, Case{-12, -12, false}}) {
        for (int32_t mode : {kDeblockIntra, kDeblockP, kDeblockB}) {
            DeblockFixture fixture(2, 2, mode);
            for (MbInfo& mb : fixture.mbs) {
                mb.qp = 10;
                mb.nonzeroBits = 0xFFFF;  // bS 2 on every inner edge of an inter macroblock
            }
            fixture.mbs[3].kind = kMbIntra4x4;
            fixture.picture.chromaQpIndexOffset = c.cbOffset;
            fixture.picture.secondChromaQpIndexOffset = c.crOffset;
            const auto all = Filter(fixture);
            const auto chroma = std::count_if(all.begin(), all.end(), [](const Call& k) { return !k.luma; });
            if (c.filtered) {
                // Each macroblock's middle edges and the four shared macroblock edges, Cb and Cr each on
                // their own (their offsets differ).
                EXPECT_EQ(chroma, 2 * (4 * 2 + 4)) << c.cbOffset << " " << c.crOffset << " mode " << mode;
            } else {
                EXPECT_TRUE(all.empty()) << c.cbOffset << " " << c.crOffset << " mode " << mode;
            }
        }
    }
}

TEST(LoopFilter, FilterMacroblockHonoursTheAccessUnitsKind) {
    DeblockFixture fixture(1, 1, kDeblockIntra);
    fixture.mbs[0].kind = kMbIntra4x4;
    fixture.picture.inputKind = 2;  // leave reference pictures unfiltered
    fixture.picture.firstMb = 0;
    calls.clear();
    current = &fixture.picture;
    loop_filter_nonMbaff filter(RecordingKernels());
    filter.FilterMacroblock(fixture.picture, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fixture.picture.firstMb, -1);
    fixture.picture.nalRefIdc = 0;
    filter.FilterMacroblock(fixture.picture, 0);
    EXPECT_FALSE(calls.empty());
}

// A picture filtered a row at a time (as a reference finished row by row is) meets the edge filters as the
// whole-picture filter does, call for call; a run the access unit's kind skips lowers firstMb by its length.
TEST(LoopFilter, RowsFilteredAsRunsMakeThePicturesCalls) {
    DeblockFixture fixture(3, 3, kDeblockIntra);
    for (MbInfo& mb : fixture.mbs)
        mb.kind = kMbIntra4x4;
    fixture.mbs[4].kind = kMbIntra16x16;
    fixture.mbs[5].qp = 28;
    const auto whole = Filter(fixture);
    calls.clear();
    loop_filter_nonMbaff filter(RecordingKernels());
    for (uint32_t row = 0; row < 3; ++row)
        filter.FilterMacroblocks(fixture.picture, 3 * row, 3 * row + 3);
    ASSERT_EQ(calls.size(), whole.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].luma, whole[i].luma);
        EXPECT_EQ(calls[i].vertical, whole[i].vertical);
        EXPECT_EQ(calls[i].x, whole[i].x);
        EXPECT_EQ(calls[i].y, whole[i].y);
        EXPECT_EQ(calls[i].bS, whole[i].bS);
    }
    fixture.picture.inputKind = 2;  // leave reference pictures unfiltered
    fixture.picture.firstMb = 0;
    calls.clear();
    filter.FilterMacroblocks(fixture.picture, 3, 6);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fixture.picture.firstMb, -3);
}

}  // namespace
