// The command records' byte layouts: intra mode codes by availability, partitions to records, entries and
// weights of motion records, and the refusals that keep a damaged macroblock out of the streams.
#include <gtest/gtest.h>

#include <vector>

#include "h264/hw/mb/MbRecords.h"
#include "h264/hw/mb/tests/RecordBytes.h"

using namespace h264_hw;
using h264_hw_test::Contents;
using h264_hw_test::Record;
using h264_hw_test::S16;
using h264_hw_test::Stream;

namespace {

constexpr std::size_t kBig = 4096;

// The availability words of a macroblock whose neighbouring macroblocks are available or not.
HwMacroblock WithAvailability(bool left, bool top, bool topLeft, bool topRight) {
    HwMacroblock mb;
    mb.availLeft = 0xFFFF;
    mb.availTop = 0xFFFF;
    mb.availTopRight = 0xEEEA;
    mb.availTopLeft = 0xFFFF;
    if (!top) {
        mb.availTop = 0x33FF;
        mb.availTopRight = 0x26EA;
        mb.availTopLeft = 0xB3FF;
    }
    if (!left) {
        mb.availLeft = 0x5F5F;
        mb.availTopLeft &= 0xDF5F;
    }
    if (!topLeft) mb.availTopLeft &= 0x7FFF;
    if (!topRight) mb.availTopRight &= 0xFBFF;
    return mb;
}

HwMacroblock Inter(uint32_t flags, uint32_t codedPattern = 0) {
    HwMacroblock mb;
    mb.flags = flags;
    mb.codedPattern = codedPattern;
    return mb;
}

std::array<HwReferenceList, 2> Lists(int count0, int count1) {
    std::array<HwReferenceList, 2> lists;
    for (int i = 0; i < kMaxListEntries; ++i) {
        lists[0].identifier[static_cast<std::size_t>(i)] = static_cast<uint8_t>(4 * i);      // frames
        lists[1].identifier[static_cast<std::size_t>(i)] = static_cast<uint8_t>(4 * i + 2);  // bottom fields
    }
    lists[0].count = count0;
    lists[1].count = count1;
    return lists;
}

MacroblockMotion Motion() {
    MacroblockMotion m;
    for (std::size_t b = 0; b < 16; ++b) {
        m.mv[0][b] = static_cast<int32_t>(((b + 1) << 16) | (b * 4));  // (4b, b + 1)
        m.mv[1][b] = static_cast<int32_t>((static_cast<uint32_t>(-static_cast<int32_t>(b)) << 16) | 100);
    }
    m.refIdx[0] = {1, 2, 3, 0};
    m.refIdx[1] = {0, 1, 2, 3};
    return m;
}

TEST(IntraRecords, CornerMacroblockOfASliceGetsTheDcCodesOfMissingNeighbours) {
    HwMacroblock mb = WithAvailability(false, false, false, false);
    mb.flags = kFlagIntraNxN;
    mb.intraModes.fill(2);
    mb.intraModes[3] = 3;  // block 5 (raster 3): diagonal down-left
    HwHostStream luma = Stream(kBig), chroma = Stream(kBig);
    ASSERT_EQ(WriteIntraRecords(mb, PlaceOf(mb, false, false, nullptr), luma, chroma), 0);
    ASSERT_EQ(Contents(luma).size(), 16 * kIntraRecordSize);
    EXPECT_EQ(LumaRecordBytes(mb), Contents(luma).size());
    EXPECT_EQ(ChromaRecordBytes(mb), kIntraRecordSize);
    // luma4x4BlkIdx order: 0 neither, 1/4 no top, 2/8/10 no left, 5 mode 3 without top-right.
    const uint8_t expected[16] = {10, 11, 12, 3, 11, 13, 3, 3, 12, 3, 12, 3, 3, 3, 3, 3};
    for (std::size_t k = 0; k < 16; ++k) {
        const auto rec = Record(Contents(luma), kIntraRecordSize, k);
        EXPECT_EQ(rec[1], 4 | ((15 - k) << 4)) << k;
        EXPECT_EQ(rec[3], expected[k]) << "block " << k;
    }
    EXPECT_EQ(Record(Contents(luma), kIntraRecordSize, 3)[2], 0x44);   // block 3 at (4, 4)
    EXPECT_EQ(Record(Contents(luma), kIntraRecordSize, 10)[2], 0xC0);  // block 10 at (0, 12)
    const auto c = Contents(chroma);
    ASSERT_EQ(c.size(), kIntraRecordSize);
    EXPECT_EQ(c[0], kRecordChroma);
    EXPECT_EQ(c[1], 4);
    EXPECT_EQ(c[3], 5);  // DC with neither neighbour
}

TEST(IntraRecords, ModeCodesFollowTheAvailabilityOfTheirSamples) {
    struct Case {
        uint32_t flags;
        uint8_t mode;
        bool left, top;
        int blkIdx;
        uint8_t code;
    };
    const Case cases[] = {
        {kFlagIntra16x16, 2, true, true, 0, 3},   {kFlagIntra16x16, 2, false, false, 0, 5},
        {kFlagIntra16x16, 2, true, false, 0, 6},  {kFlagIntra16x16, 2, false, true, 0, 7},
        {kFlagIntra16x16, 0, false, false, 0, 1}, {kFlagIntra16x16, 3, true, true, 0, 4},
        {kFlagIntraNxN, 7, true, true, 3, 14},   // vertical-left, block 3's top-right is decoded later
        {kFlagIntraNxN, 7, true, true, 1, 8},    // block 1 has them
        {kFlagIntraNxN, 8, false, false, 0, 9},  // horizontal-up is only shifted
        {kFlagIpcm, 0, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        HwMacroblock mb = WithAvailability(c.left, c.top, true, true);
        mb.flags = c.flags;
        mb.intraModes.fill(c.mode);
        EXPECT_EQ(IntraLumaModeCode(mb, c.blkIdx), c.code) << c.flags << " mode " << int(c.mode);
    }
}

TEST(IntraRecords, Intra8x8RecordsCarryTopLeftAndTopRightBits) {
    HwMacroblock mb = WithAvailability(true, false, false, false);
    mb.flags = kFlagIntraNxN | kFlagTransform8x8;
    mb.intraModes.fill(3);
    HwHostStream luma = Stream(kBig), chroma = Stream(kBig);
    ASSERT_EQ(WriteIntraRecords(mb, PlaceOf(mb, true, false, nullptr), luma, chroma), 0);
    ASSERT_EQ(Contents(luma).size(), 4 * kIntraRecordSize);
    const uint8_t positions[4] = {0x00, 0x08, 0x80, 0x88};
    // No top row: blocks 0 and 1 lack top-left and top-right; block 2's top-right lies in block 1 (decoded),
    // block 3's top-right is never available; top-left of blocks 2 and 3 come from the left and from block 0.
    const uint8_t codes[4] = {0x04, 0x04, 0x34, 0x14};
    for (std::size_t q = 0; q < 4; ++q) {
        const auto rec = Record(Contents(luma), kIntraRecordSize, q);
        EXPECT_EQ(rec[0], kRecordPreviousIntra);
        EXPECT_EQ(rec[1], 3 | ((3 - q) << 4));
        EXPECT_EQ(rec[2], positions[q]);
        EXPECT_EQ(rec[3], codes[q]) << q;
    }
}

TEST(MotionRecords, SubPartitionsGiveOneRecordEachCountingDown) {
    HwMacroblock mb = Inter(kFlag8x8 | 0xF000 | SingleVectorBit(0), 0x25);
    mb.subMbTypes = 0x30282422;  // 8x8, 8x4, 4x8, 4x4 (P, list 0)
    mb.mbX = 3;
    mb.mbY = 2;
    HwHostStream luma = Stream(kBig), chroma = Stream(kBig);
    ASSERT_EQ(
        WriteMotionRecords(mb, Motion(), Lists(4, 0), {}, PlaceOf(mb, false, false, nullptr), luma, chroma),
        0);
    ASSERT_EQ(Contents(luma).size(), 9 * kMotionLumaRecordSize);
    ASSERT_EQ(Contents(chroma).size(), 9 * kMotionChromaRecordSize);
    EXPECT_EQ(LumaRecordBytes(mb), Contents(luma).size());  // the room the batch is asked for
    EXPECT_EQ(ChromaRecordBytes(mb), Contents(chroma).size());
    const uint8_t position[9] = {0x00, 0x08, 0x48, 0x80, 0x84, 0x88, 0x8C, 0xC8, 0xCC};
    const uint8_t size[9] = {0x44, 0x24, 0x24, 0x42, 0x42, 0x22, 0x22, 0x22, 0x22};
    for (std::size_t i = 0; i < 9; ++i) {
        const auto l = Record(Contents(luma), kMotionLumaRecordSize, i);
        const auto c = Record(Contents(chroma), kMotionChromaRecordSize, i);
        EXPECT_EQ(l[0], kRecordMotion);
        EXPECT_EQ(l[1], 0x5 | ((8 - i) << 4));
        EXPECT_EQ(l[2], position[i]) << i;
        EXPECT_EQ(l[3], size[i]) << i;
        EXPECT_EQ(S16(l, 4), 48);
        EXPECT_EQ(S16(l, 6), 32);
        EXPECT_EQ(c[0], kRecordMotion | kRecordChroma);
        EXPECT_EQ(c[1], 3 | ((8 - i) << 4));
        EXPECT_EQ(c[2], size[i]);  // the chroma record puts the size first
        EXPECT_EQ(c[3], position[i]);
        // The vector of the record's top-left 4x4 block and the reference of its 8x8 block (frames: surface
        // index = refIdx, no bottom bit).
        const int x4 = (position[i] & 0xF) / 4, y4 = (position[i] >> 4) / 4;
        const int q = 2 * (y4 / 2) + x4 / 2;
        EXPECT_EQ(S16(l, 12), 4 * (4 * y4 + x4));
        EXPECT_EQ(S16(l, 14), 4 * y4 + x4 + 1);
        EXPECT_EQ(l[8], Motion().refIdx[0][static_cast<std::size_t>(q)]);
        EXPECT_EQ(l[9], 0);
        EXPECT_EQ(S16(c, 12), S16(l, 12));
    }
}

TEST(MotionRecords, PartitionsTakeTheirEntriesFromTheListsTheyUse) {
    struct Case {
        uint32_t flags;
        int records;
        std::vector<bool> bi;
        int firstList;  // the list of entry A of record 0
    };
    const Case cases[] = {
        {0xF0F008, 1, {false}, 0},         // B_L0_16x16
        {0xFF0008, 1, {false}, 1},         // B_L1_16x16: entry A from list 1
        {0xFFF008, 1, {true}, 0},          // B_Bi_16x16
        {0xFCF010, 2, {false, true}, 0},   // B_L0_Bi_16x8
        {0xF3F010, 2, {true, false}, 0},   // B_Bi_L0_16x8
        {0xFA5020, 2, {false, false}, 0},  // B_L0_L1_8x16
    };
    for (const Case& c : cases) {
        HwMacroblock mb = Inter(c.flags);
        HwHostStream luma = Stream(kBig), chroma = Stream(kBig);
        ASSERT_EQ(WriteMotionRecords(mb, Motion(), Lists(4, 4), {}, {}, luma, chroma), 0);
        ASSERT_EQ(Contents(luma).size(), static_cast<std::size_t>(c.records) * kMotionLumaRecordSize);
        for (std::size_t i = 0; i < static_cast<std::size_t>(c.records); ++i) {
            const auto l = Record(Contents(luma), kMotionLumaRecordSize, i);
            const auto ch = Record(Contents(chroma), kMotionChromaRecordSize, i);
            EXPECT_EQ((l[0] & kRecordBi) != 0, c.bi[i]) << std::hex << c.flags << " record " << i;
            EXPECT_EQ((ch[0] & kRecordBi) != 0, c.bi[i]);
            if (c.bi[i]) {
                EXPECT_EQ(l[11], 1);  // list 1 entries name bottom fields
                EXPECT_EQ(S16(l, 20), 100);
                EXPECT_EQ(S16(ch, 24), 100);
            } else {
                EXPECT_EQ(S16(l, 20), 0);  // entry B unwritten
                EXPECT_EQ(l[10], 0);
            }
            EXPECT_EQ(l[19], 0xFF);  // no explicit weights
            EXPECT_EQ(S16(ch, 16), 1);
            EXPECT_EQ(S16(ch, 18), 1);
        }
        const auto first = Record(Contents(luma), kMotionLumaRecordSize, 0);
        EXPECT_EQ(first[9], c.firstList);  // bottom-field bit: only list 1 names bottom fields
    }
}

TEST(MotionRecords, ExplicitWeightsOfEachEntryLandInTheirFields) {
    HwSliceParams w;
    w.explicitWeights = 1;
    w.luma_log2_weight_denom = 5;
    w.chroma_log2_weight_denom = 3;
    w.lumaWeight[0][1] = 40;
    w.cbWeight[0][1] = 20;
    w.crWeight[0][1] = 24;
    w.lumaOffset[0][1] = -3;
    w.cbOffset[0][1] = -4;
    w.crOffset[0][1] = 5;
    w.lumaWeight[1][0] = -7;
    w.cbWeight[1][0] = 9;
    w.crWeight[1][0] = 10;
    w.lumaOffset[1][0] = -100;
    w.cbOffset[1][0] = -2;
    w.crOffset[1][0] = 3;
    const HwMacroblock mb = Inter(0xFFF008);  // B_Bi_16x16: refIdx 1 in list 0, 0 in list 1
    HwHostStream luma = Stream(kBig), chroma = Stream(kBig);
    ASSERT_EQ(WriteMotionRecords(mb, Motion(), Lists(4, 4), w, {}, luma, chroma), 0);
    const auto l = Contents(luma);
    const auto c = Contents(chroma);
    EXPECT_EQ(S16(l, 16), 40);
    EXPECT_EQ(static_cast<int8_t>(l[18]), -3);
    EXPECT_EQ(l[19], 5);
    EXPECT_EQ(S16(l, 24), -7);
    EXPECT_EQ(S16(l, 26), -100);  // entry B's offset is sign-extended to 16 bits
    EXPECT_EQ(S16(c, 16), 20);
    EXPECT_EQ(S16(c, 18), 24);
    EXPECT_EQ(static_cast<int8_t>(c[20]), -4);
    EXPECT_EQ(static_cast<int8_t>(c[21]), 5);
    EXPECT_EQ(S16(c, 22), 3);
    EXPECT_EQ(S16(c, 28), 9);
    EXPECT_EQ(S16(c, 30), 10);
    EXPECT_EQ(S16(c, 32), -2);
    EXPECT_EQ(S16(c, 34), 3);
}

// Implicit weights: a bi-predicted record carries the pair of its two reference indices with denominator 5
// and offsets 0; a record of one list predicts unweighted (luma denominator FF, chroma weights 1).
TEST(MotionRecords, ImplicitPairsGoIntoBiPredictedRecords) {
    HwSliceParams w;
    w.implicitWeights = 1;
    ImplicitPairs pairs{};
    pairs[1][0] = {40, 24};
    HwHostStream luma = Stream(kBig), chroma = Stream(kBig);
    ASSERT_EQ(WriteMotionRecords(Inter(0xFFF008), Motion(), Lists(4, 4), w, {}, luma, chroma, &pairs), 0);
    const auto l = Contents(luma);
    const auto c = Contents(chroma);
    EXPECT_EQ(S16(l, 16), 40);
    EXPECT_EQ(S16(l, 24), 24);
    EXPECT_EQ(l[18], 0);
    EXPECT_EQ(S16(l, 26), 0);
    EXPECT_EQ(l[19], 5);
    for (const std::size_t at : {16u, 18u})
        EXPECT_EQ(S16(c, at), 40);
    for (const std::size_t at : {28u, 30u})
        EXPECT_EQ(S16(c, at), 24);
    EXPECT_EQ(S16(c, 20), 0);
    EXPECT_EQ(S16(c, 32), 0);
    EXPECT_EQ(S16(c, 34), 0);
    EXPECT_EQ(S16(c, 22), 5);

    HwHostStream oneLuma = Stream(kBig), oneChroma = Stream(kBig);
    ASSERT_EQ(WriteMotionRecords(Inter(0xF0F010), Motion(), Lists(4, 4), w, {}, oneLuma, oneChroma, &pairs),
              0);
    EXPECT_EQ(Contents(oneLuma)[19], 0xFF);
    EXPECT_EQ(S16(Contents(oneChroma), 16), 1);
    EXPECT_EQ(S16(Contents(oneChroma), 22), 0);
}

TEST(MotionRecords, DirectQuadrantWithoutOneVectorIsSentPerBlock) {
    HwMacroblock mb = Inter(kFlag8x8 | kFlagDirect | 0xFF000 | SingleVectorBit(1) | SingleVectorBit(2) |
                            SingleVectorBit(3));
    mb.subMbTypes = kAllQuadrantsDirect;
    const RecordRects rects = MotionRecordRects(mb);
    ASSERT_EQ(rects.count, 4 + 3);
    EXPECT_EQ(rects.rect[3].x, 4);
    EXPECT_EQ(rects.rect[3].y, 4);
    EXPECT_EQ(rects.rect[4].width, 8);
    EXPECT_EQ(rects.rect[4].x, 8);
}

TEST(MotionRecords, ReferenceIndexBeyondItsListWritesNothing) {
    // A damaged ref_idx (3 with two entries in list 0) must not name a surface: the macroblock is refused.
    HwMacroblock mb = Inter(0xF0F010);  // 16x8, list 0
    MacroblockMotion motion = Motion();
    motion.refIdx[0] = {0, 0, 3, 3};
    HwHostStream luma = Stream(kBig), chroma = Stream(kBig);
    EXPECT_EQ(WriteMotionRecords(mb, motion, Lists(2, 0), {}, {}, luma, chroma), -1);
    EXPECT_TRUE(Contents(luma).empty());
    EXPECT_TRUE(Contents(chroma).empty());
    motion.refIdx[0] = {0, 0, 1, 1};
    EXPECT_EQ(WriteMotionRecords(mb, motion, Lists(2, 0), {}, {}, luma, chroma), 0);
    // A count beyond the table is bounded by the table.
    std::array<HwReferenceList, 2> lists = Lists(4, 0);
    lists[0].count = 1000;
    EXPECT_FALSE(lists[0].Identifier(kMaxListEntries).has_value());
    EXPECT_FALSE(lists[0].Identifier(-1).has_value());
}

TEST(MotionRecords, StreamsThatCannotTakeTheRecordsAreLeftUntouched) {
    const HwMacroblock mb = Inter(0xF0F010);  // two records
    HwHostStream luma = Stream(kMotionLumaRecordSize * 2), chroma = Stream(kMotionChromaRecordSize * 2 - 1);
    EXPECT_EQ(WriteMotionRecords(mb, Motion(), Lists(4, 0), {}, {}, luma, chroma), -1);
    EXPECT_TRUE(Contents(luma).empty());
    HwMacroblock intra = WithAvailability(true, true, true, true);
    intra.flags = kFlagIntraNxN;
    HwHostStream small = Stream(kIntraRecordSize * 15), ok = Stream(kBig);
    EXPECT_EQ(WriteIntraRecords(intra, {}, small, ok), -1);
    EXPECT_TRUE(Contents(ok).empty());
}

TEST(RecordPlace, MbaffFieldBottomMacroblockNamesItsPairRow) {
    HwMacroblock mb;
    mb.flags = kFlagField | kFlag16x16;
    mb.mbX = 2;
    mb.mbY = 5;
    HwMacroblock left;
    left.flags = kFlagIntraNxN | kFlagField;
    const RecordPlace place = PlaceOf(mb, true, true, &left);
    EXPECT_EQ(place.x, 32);
    EXPECT_EQ(place.y, 32);  // pair row 2
    EXPECT_EQ(place.flagBits, 0x08 | 0x10 | 0x20 | 0x40 | 0x80);
    EXPECT_TRUE(place.mbaffField);
    const RecordPlace outside = PlaceOf(mb, false, true, nullptr);
    EXPECT_EQ(outside.flagBits, 0x30);
    const RecordPlace frame = PlaceOf(mb, false, false, &left);
    EXPECT_EQ(frame.y, 80);
    EXPECT_EQ(frame.flagBits, 0);
}

}  // namespace
