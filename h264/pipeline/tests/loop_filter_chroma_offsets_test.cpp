// The two chroma offsets in both loop filters (frames and fields, MBAFF frames with frame and field pairs
// side by side), with the plain and the vector kernels: Cr filtered under second_chroma_qp_index_offset b
// gives what Cb gives when its own offset is b.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "h264/pipeline/LoopFilter.h"
#include "h264/pipeline/LoopFilterMbaff.h"
#include "h264/pipeline/tests/support/DeblockFixture.h"

namespace {

using h264_test::DeblockFixture;

// A 4x4-macroblock intra picture whose Cb and Cr hold the same noise around a step; pairs alternate
// between frame and field macroblocks for the MBAFF filter.
DeblockFixture NoisyPicture() {
    DeblockFixture fixture(4, 4, kDeblockIntra);
    for (size_t i = 0; i < fixture.mbs.size(); ++i) {
        MbInfo& mb = fixture.mbs[i];
        mb.kind = kMbIntra4x4;
        mb.qp = 30 + static_cast<int32_t>(i % 5);
        mb.fieldFlag = (i / 2 + i / 8) % 2;  // by pair: pairs of the two rows alternate
        mb.availableA = mb.availableB = 1;
    }
    std::mt19937 random(45);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (size_t i = 0; i < fixture.cb.size(); ++i) {
        const int column = static_cast<int>(i % 32);
        fixture.cb[i] = fixture.cr[i] = static_cast<uint8_t>(110 + (column % 8 < 4 ? 0 : 6) + noise(random));
    }
    return fixture;
}

std::vector<uint8_t> Filtered(bool mbaff, const DeblockKernels& kernels, int32_t cbOffset, int32_t crOffset,
                              bool cr) {
    DeblockFixture fixture = NoisyPicture();
    fixture.picture.chromaQpIndexOffset = cbOffset;
    fixture.picture.secondChromaQpIndexOffset = crOffset;
    if (mbaff) {
        loop_filter_Mbaff filter(kernels);
        filter.FilterPicture(fixture.picture);
    } else {
        loop_filter_nonMbaff filter(kernels);
        filter.FilterPicture(fixture.picture);
    }
    return cr ? fixture.cr : fixture.cb;
}

TEST(LoopFilterChromaOffsets, CrTakesTheSecondOffset) {
    for (const bool mbaff : {false, true}) {
        for (const DeblockKernels& kernels : {PlainDeblockKernels(), DeblockKernelsFor(~0u)}) {
            SCOPED_TRACE(mbaff ? "MBAFF" : "frames");
            const auto cr = Filtered(mbaff, kernels, 12, -12, true);
            EXPECT_EQ(cr, Filtered(mbaff, kernels, -12, -12, false));
            EXPECT_NE(cr, Filtered(mbaff, kernels, 12, 12, false)) << "the offsets make no difference";
            EXPECT_EQ(Filtered(mbaff, kernels, 12, -12, false), Filtered(mbaff, kernels, 12, 12, true));
        }
    }
}

}  // namespace
