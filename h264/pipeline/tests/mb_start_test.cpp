// The start of a macroblock in the macroblock state, and the rule that decides whether a P_8x8 or B_8x8
// macroblock may carry transform_size_8x8_flag.
#include <gtest/gtest.h>

#include <array>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/MbInfo.h"

namespace {

using Bytes = std::array<uint8_t, 4>;

// The record at address 1 is first filled with leftovers, then started again; a field that
// StartMacroblock failed to reset would still hold its leftover and fail its check.
TEST(MacroblockStartTest, TheRecordForgetsTheEarlierPictureAndTakesTheSlicesSettings) {
    SliceContext slice;
    slice.geometry.PicWidthInMbs = 2;
    slice.geometry.FrameHeightInMbs = 1;
    slice.geometry.FrameSizeInMbs = 2;
    // These four slice settings are nonzero on purpose: a record that was merely cleared would
    // fail the checks on qp and the deblocking fields.
    slice.currentQP = 31;
    slice.header.disable_deblocking_filter_idc = 2;
    slice.header.FilterOffsetA = -4;
    slice.header.FilterOffsetB = 6;
    PicParamSet pps;
    pps.transform_8x8_mode_flag = 1;
    MbContext context;
    context.slice = &slice;
    context.pps = &pps;
    // The allocation comes before the reference to mbInfo[1] below is taken; address 1 is the last
    // one that this 2x1 geometry has.
    AllocateMbContext(context, slice.geometry);
    MbInfo& stale = context.mbInfo[1];
    stale.kind = kMbIntra16x16;
    stale.cbp = 47;
    stale.nonzeroBits = 0xFFFF;
    stale.transform8x8 = 1;
    stale.intraChromaPredMode = 3;
    stale.subKind = {kSubIntra, kSubIntra, kSubIntra, kSubIntra};
    MbInfo& mb = StartMacroblock(context, 1);
    // StartMacroblock hands back the element inside the context, not a copy, so what is written
    // through mb stays in mbInfo.
    EXPECT_EQ(&mb, &context.mbInfo[1]);
    EXPECT_EQ(context.work.CurrMbAddr, 1);
    EXPECT_EQ(context.transform8x8Allowed, 1);
    EXPECT_EQ(mb.qp, 31);
    EXPECT_EQ(mb.disableDeblockingFilterIdc, 2);
    EXPECT_EQ(mb.filterOffsetA, -4);
    EXPECT_EQ(mb.filterOffsetB, 6);
    EXPECT_EQ(mb.kind, 0);
    EXPECT_EQ(mb.cbp, 0);
    EXPECT_EQ(mb.nonzeroBits, 0u);
    EXPECT_EQ(mb.transform8x8, 0);
    EXPECT_EQ(mb.intraChromaPredMode, 0);
    EXPECT_EQ(mb.subKind, (Bytes{0, 0, 0, 0}));
}

// The rule looks at all four entries, so one split block is enough to refuse the transform. The
// table puts the split at positions 1, 0 and 3.
TEST(MacroblockStartTest, SubMacroblocksAllowThe8x8TransformOnlyUnsplit) {
    struct Case {
        Bytes subKind;
        int32_t direct_8x8_inference_flag;
        bool allowed;
    };
    // The inference flag matters only where a direct block is present: four kSub8x8 pass with flag
    // 0, two direct blocks pass with flag 1, and a single direct block with flag 0 is refused.
    const Case cases[] = {
        {{kSub8x8, kSub8x8, kSub8x8, kSub8x8}, 0, true},
        {{kSub8x8, kSub8x4, kSub8x8, kSub8x8}, 1, false},
        {{kSub4x8, kSub8x8, kSub8x8, kSub8x8}, 1, false},
        {{kSub8x8, kSub8x8, kSub8x8, kSub4x4}, 1, false},
        {{kSubDirect, kSub8x8, kSubDirect, kSub8x8}, 1, true},
        {{kSubDirect, kSub8x8, kSub8x8, kSub8x8}, 0, false},  // a direct 8x8 block predicts 4x4 blocks then
    };
    for (const Case& c : cases) {
        MbInfo mb;
        mb.kind = kMb8x8;
        mb.subKind = c.subKind;
        // The casts to int make the failure message print numbers, since a uint8_t would be
        // streamed as a character.
        EXPECT_EQ(Transform8x8AllowedWithSubMbs(mb, c.direct_8x8_inference_flag), c.allowed)
            << int(c.subKind[0]) << int(c.subKind[1]) << int(c.subKind[2]) << int(c.subKind[3]) << " "
            << c.direct_8x8_inference_flag;
    }
}

}  // namespace
