// The flag words of the hardware path against their fixed tables: every inter and intra mb_type of P, B and I
// slices and every sub_mb_type, taken through the shared mb_type interpretation and the description.
#include <gtest/gtest.h>

#include "h264/front/syntax/SliceHeader.h"
#include "h264/hw/mb/MbDescription.h"
#include "h264/pipeline/MbTypes.h"

using namespace h264_hw;

namespace {

// The motion arrays of a macroblock whose quadrants predict from the lists of their predFlags.
MacroblockMotion MotionFor(const MbInfo& mb) {
    MacroblockMotion m;
    for (std::size_t l = 0; l < 2; ++l)
        for (std::size_t q = 0; q < 4; ++q)
            m.refIdx[l][q] = (mb.predFlags[q] >> l) & 1 ? 0 : -1;
    return m;
}

HwMacroblock Described(int32_t sliceType, int32_t rawCode, DescribeSettings settings = {}) {
    MbInfo mb;
    mb.kind = rawCode;
    int32_t p8x8ref0 = 0;
    EXPECT_EQ(InterpretMbType(sliceType, mb, p8x8ref0), 0) << rawCode;
    settings.p8x8ref0 = p8x8ref0 != 0;
    settings.bSlice = sliceType == kSliceB;
    return DescribeMacroblock(mb, MbWorkArea{}, MotionFor(mb), settings);
}

TEST(MbDescription, InterTypesGiveTheirTableWords) {
    const uint32_t pTable[5] = {0xF0F008, 0xF0F010, 0xF0F020, 0xF040, 0xF240};
    for (int t = 0; t < 5; ++t) {
        HwMacroblock hw = Described(kSliceP, t + 1);
        if (t >= 3) hw.flags &= ~0xFF000u;  // P_8x8's list bits come from its sub-types
        EXPECT_EQ(hw.flags, t >= 3 ? pTable[t] & ~0xFF000u : pTable[t]) << "P mb_type " << t;
    }
    const uint32_t bTable[22] = {0,        0xF0F008, 0xFF0008, 0xFFF008, 0xF0F010, 0xF0F020,
                                 0xFF0010, 0xFF0020, 0xFC3010, 0xFA5020, 0xF3C010, 0xF5A020,
                                 0xFCF010, 0xFAF020, 0xFFC010, 0xFFA020, 0xF3F010, 0xF5F020,
                                 0xFF3010, 0xFF5020, 0xFFF010, 0xFFF020};
    for (int t = 1; t < 22; ++t)
        EXPECT_EQ(Described(kSliceB, t).flags, bTable[t]) << "B mb_type " << t;
    EXPECT_EQ(Described(kSliceB, 22).flags & 0xFFF, kFlag8x8);
}

TEST(MbDescription, IntraTypesInEverySliceType) {
    struct Case {
        int32_t sliceType, firstIntra;
    };
    for (const Case c : {Case{kSliceI, 0}, Case{kSliceP, 6}, Case{kSliceB, 23}}) {
        EXPECT_EQ(Described(c.sliceType, c.firstIntra).flags, kFlagIntraNxN);
        for (int t = 1; t <= 24; ++t) {
            const HwMacroblock hw = Described(c.sliceType, c.firstIntra + t);
            EXPECT_EQ(hw.flags, kFlagIntra16x16);
            EXPECT_EQ(hw.intraModes[0], (t - 1) & 3);
            const uint32_t chroma = static_cast<uint32_t>((t - 1) / 4 % 3), luma = t > 12 ? 15u : 0u;
            EXPECT_EQ(hw.codedPattern, (chroma << 4) | luma) << t;
        }
        const HwMacroblock pcm = Described(c.sliceType, c.firstIntra + 25);
        EXPECT_EQ(pcm.flags, kFlagIpcm);
        EXPECT_EQ(pcm.codedPattern, 0x2Fu);
        EXPECT_EQ(pcm.codedBlocks, 0xFFFFFFu);
        DescribeSettings cabac;
        cabac.cabac = true;
        EXPECT_EQ(Described(c.sliceType, c.firstIntra + 25, cabac).codedPattern, 0x1EFu);
    }
}

TEST(MbDescription, SubMacroblockTypesGiveTheirBytesAndListBits) {
    const uint8_t pBytes[4] = {0x22, 0x24, 0x28, 0x30};
    const uint8_t bBytes[13] = {0x61, 0x22, 0x42, 0x62, 0x24, 0x28, 0x44, 0x48, 0x64, 0x68, 0x30, 0x50, 0x70};
    struct Table {
        int32_t sliceType;
        const uint8_t* bytes;
        uint32_t count;
    };
    for (const Table table : {Table{kSliceP, pBytes, 4}, Table{kSliceB, bBytes, 13}})
        for (uint32_t v = 0; v < table.count; ++v) {
            MbInfo mb;
            mb.kind = kMb8x8;
            for (std::size_t q = 0; q < 4; ++q)
                ASSERT_EQ(InterpretSubMbType(table.sliceType, q == 1 ? v : 1, mb.subKind[q], mb.predFlags[q]),
                          0);
            DescribeSettings settings;
            settings.bSlice = table.sliceType == kSliceB;
            settings.direct8x8Inference = true;
            const HwMacroblock hw = DescribeMacroblock(mb, MbWorkArea{}, MotionFor(mb), settings);
            EXPECT_EQ(SubMbByte(hw, 1), table.bytes[v]) << table.sliceType << " sub_mb_type " << v;
            const uint8_t byte = table.bytes[v];
            EXPECT_EQ((hw.flags & ListBit(0, 1)) != 0, (byte & kSubByteL0) != 0);
            EXPECT_EQ((hw.flags & ListBit(1, 1)) != 0, (byte & kSubByteL1) != 0);
            // One vector for the quadrant: an 8x8 sub-type, or direct with direct_8x8_inference_flag.
            EXPECT_EQ((hw.flags & SingleVectorBit(1)) != 0, (byte & (kSubByte8x8 | kSubByteDirect)) != 0);
        }
}

TEST(MbDescription, SkippedAndDirectMacroblocks) {
    MbInfo mb;  // kind 0
    MacroblockMotion motion;
    motion.refIdx[0].fill(0);
    motion.refIdx[1].fill(-1);
    DescribeSettings p;
    EXPECT_EQ(DescribeMacroblock(mb, MbWorkArea{}, motion, p).flags, 0xF808u);  // P_Skip
    DescribeSettings b;
    b.bSlice = true;
    b.directOneMotion = true;
    motion.refIdx[1].fill(0);
    HwMacroblock hw = DescribeMacroblock(mb, MbWorkArea{}, motion, b);
    EXPECT_EQ(hw.flags, 0xFFF908u);  // B_Skip with one co-located 16x16 motion
    EXPECT_EQ(hw.subMbTypes, kAllQuadrantsDirect);
    // Spatial direct with only list 1 in use and motion per 4x4 block: four direct quadrants, list-1 bits
    // only.
    motion.refIdx[0].fill(-1);
    b.directOneMotion = false;
    mb.cbp = 0x01;  // B_Direct_16x16 with coded luma: not skipped
    hw = DescribeMacroblock(mb, MbWorkArea{}, motion, b);
    EXPECT_EQ(hw.flags, 0xF0140u);
    b.direct8x8Inference = true;
    EXPECT_EQ(DescribeMacroblock(mb, MbWorkArea{}, motion, b).flags, 0xFF0140u);
}

// A direct macroblock whose co-located macroblock is of the same kind (frame or field) takes that
// macroblock's shape: its 16x8, 8x16 or 8x8 partition bit and its single-vector bits (all four with
// direct_8x8_inference_flag); one 16x16 partition when the co-located macroblock is intra or 16x16. A
// co-located macroblock of the other kind gives four 8x8 quadrants of one vector each.
TEST(MbDescription, DirectMacroblocksTakeTheColocatedShape) {
    const uint32_t field = kFlagField;
    struct Case {
        const char* name;
        uint32_t colocated;
        bool inference;
        uint32_t shape;  // the partition and single-vector bits of the direct macroblock
    };
    const Case cases[] = {
        {"16x8", kFlag16x8 | kAllSingleVectors, false, kFlag16x8 | kAllSingleVectors},
        {"8x16", kFlag8x16 | kAllSingleVectors, false, kFlag8x16 | kAllSingleVectors},
        {"8x8, quadrants 0 and 3 of one vector", kFlag8x8 | SingleVectorBit(0) | SingleVectorBit(3), false,
         kFlag8x8 | SingleVectorBit(0) | SingleVectorBit(3)},
        {"8x8 with inference", kFlag8x8, true, kFlag8x8 | kAllSingleVectors},
        {"16x16", kFlag16x16 | kAllSingleVectors, false, kFlag16x16 | kAllSingleVectors},
        {"intra", kFlagIntra16x16, false, kFlag16x16 | kAllSingleVectors},
        {"I_PCM", kFlagIpcm, true, kFlag16x16 | kAllSingleVectors},
        {"a field macroblock", field | kFlag16x8 | kAllSingleVectors, true, kFlag8x8 | kAllSingleVectors},
    };
    MbInfo mb;  // B_Skip
    MacroblockMotion motion;
    motion.refIdx[0].fill(0);
    motion.refIdx[1].fill(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DescribeSettings b;
        b.bSlice = true;
        b.direct8x8Inference = c.inference;
        b.colocatedFlags = c.colocated;
        const HwMacroblock hw = DescribeMacroblock(mb, MbWorkArea{}, motion, b);
        EXPECT_EQ(hw.flags, kFlagDirect | kFlagSkipped | 0xFF000u | c.shape);
        EXPECT_EQ(hw.subMbTypes, kAllQuadrantsDirect);
    }
}

// A direct quadrant of B_8x8 has one vector when the co-located macroblock is not 8x8, when its quadrant
// has one, or with direct_8x8_inference_flag.
TEST(MbDescription, DirectQuadrantsTakeTheColocatedSingleVectors) {
    MbInfo mb;
    mb.kind = kMb8x8;  // every quadrant direct
    MacroblockMotion motion;
    motion.refIdx[0].fill(0);
    motion.refIdx[1].fill(0);
    DescribeSettings b;
    b.bSlice = true;
    b.colocatedFlags = kFlag8x8 | SingleVectorBit(2);
    EXPECT_EQ(DescribeMacroblock(mb, MbWorkArea{}, motion, b).flags & kAllSingleVectors, SingleVectorBit(2));
    b.colocatedFlags = kFlag16x8 | kAllSingleVectors;
    EXPECT_EQ(DescribeMacroblock(mb, MbWorkArea{}, motion, b).flags & kAllSingleVectors, kAllSingleVectors);
    b.colocatedFlags = kFlag8x8;
    b.direct8x8Inference = true;
    EXPECT_EQ(DescribeMacroblock(mb, MbWorkArea{}, motion, b).flags & kAllSingleVectors, kAllSingleVectors);
}

TEST(MbDescription, EightByEightTransformSetsWholeGroupsOfCodedBlocks) {
    MbInfo mb;
    mb.kind = kMb16x16;
    mb.transform8x8 = 1;
    mb.nonzeroBits = (1u << 5) | (1u << 10) | (1u << 17);  // one bit inside 8x8 blocks 0 and 3, a Cb block
    const HwMacroblock hw = DescribeMacroblock(mb, MbWorkArea{}, MacroblockMotion{}, {});
    EXPECT_EQ(hw.codedBlocks, 0x33u | (0x33u << 10) | (1u << 17));
    EXPECT_TRUE(hw.flags & kFlagTransform8x8);
}

}  // namespace
