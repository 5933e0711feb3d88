// The mb_type and sub_mb_type interpretation against the standard's type names (Tables 7-11, 7-13, 7-14,
// 7-17 and 7-18 of ISO/IEC 14496-10, in the tables' order): each name says the shape, the partition
// directions, the I_16x16 prediction mode and coded_block_pattern, and the expectation is read from the name.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "h264/front/syntax/SliceHeader.h"
#include "h264/pipeline/MbInfo.h"
#include "h264/pipeline/MbTypes.h"

namespace {

using Bytes = std::array<uint8_t, 4>;

// Cuts a type name at its underscores: "B_L0_L1_16x8" becomes B, L0, L1, 16x8. The tests rely on
// the positions: directions start at index 1 and the shape of an inter type is the last part.
std::vector<std::string> Split(const std::string& name) {
    std::vector<std::string> parts;
    std::istringstream in(name);
    // getline also delivers the final piece, which has no underscore behind it, and the loop ends
    // once the stream is exhausted.
    for (std::string part; std::getline(in, part, '_');)
        parts.push_back(part);
    return parts;
}

// Every token other than L0 and L1 comes out as kPredBi, so the callers must pass only direction
// tokens and not a shape.
uint8_t Direction(const std::string& token) {
    return token == "L0" ? kPredL0 : token == "L1" ? kPredL1 : kPredBi;
}

// Table 7-11, mb_type 0..25.
const std::vector<std::string> kIntraTypes = {
    "I_NxN",         "I_16x16_0_0_0", "I_16x16_1_0_0", "I_16x16_2_0_0", "I_16x16_3_0_0", "I_16x16_0_1_0",
    "I_16x16_1_1_0", "I_16x16_2_1_0", "I_16x16_3_1_0", "I_16x16_0_2_0", "I_16x16_1_2_0", "I_16x16_2_2_0",
    "I_16x16_3_2_0", "I_16x16_0_0_1", "I_16x16_1_0_1", "I_16x16_2_0_1", "I_16x16_3_0_1", "I_16x16_0_1_1",
    "I_16x16_1_1_1", "I_16x16_2_1_1", "I_16x16_3_1_1", "I_16x16_0_2_1", "I_16x16_1_2_1", "I_16x16_2_2_1",
    "I_16x16_3_2_1", "I_PCM"};

// Table 7-14, mb_type 0..22 (the intra types follow).
const std::vector<std::string> kBTypes = {
    "B_Direct_16x16", "B_L0_16x16",   "B_L1_16x16",   "B_Bi_16x16",   "B_L0_L0_16x8", "B_L0_L0_8x16",
    "B_L1_L1_16x8",   "B_L1_L1_8x16", "B_L0_L1_16x8", "B_L0_L1_8x16", "B_L1_L0_16x8", "B_L1_L0_8x16",
    "B_L0_Bi_16x8",   "B_L0_Bi_8x16", "B_L1_Bi_16x8", "B_L1_Bi_8x16", "B_Bi_L0_16x8", "B_Bi_L0_8x16",
    "B_Bi_L1_16x8",   "B_Bi_L1_8x16", "B_Bi_Bi_16x8", "B_Bi_Bi_8x16", "B_8x8"};

// Table 7-13, mb_type 0..4 (raw codes 1..5; raw code 0 is P_Skip).
const std::vector<std::string> kPTypes = {"P_L0_16x16", "P_L0_L0_16x8", "P_L0_L0_8x16", "P_8x8", "P_8x8ref0"};

// Tables 7-17 and 7-18.
const std::vector<std::string> kPSubTypes = {"P_L0_8x8", "P_L0_8x4", "P_L0_4x8", "P_L0_4x4"};
// As in the other tables, an entry's position is the raw value given to the interpretation, so
// reordering or inserting names changes what is expected of every later code.
const std::vector<std::string> kBSubTypes = {"B_Direct_8x8", "B_L0_8x8", "B_L1_8x8", "B_Bi_8x8", "B_L0_8x4",
                                             "B_L0_4x8",     "B_L1_8x4", "B_L1_4x8", "B_Bi_8x4", "B_Bi_4x8",
                                             "B_L0_4x4",     "B_L1_4x4", "B_Bi_4x4"};

// What the interpretation must leave in the record for an intra type name.
void ExpectIntra(const std::string& name, const MbInfo& mb) {
    // The expectations are shared by all intra names, so the trace is what tells a failing name
    // from the others.
    SCOPED_TRACE(name);
    EXPECT_EQ(mb.subKind, (Bytes{kSubIntra, kSubIntra, kSubIntra, kSubIntra}));
    if (name == "I_NxN") {
        EXPECT_EQ(mb.kind, kMbIntra4x4);
    } else if (name == "I_PCM") {
        EXPECT_EQ(mb.kind, kMbIPCM);
        // For I_PCM the coded block pattern is the marker -1, which no I_16x16 name can produce:
        // theirs run from 0 to 47.
        EXPECT_EQ(mb.cbp, -1);
        EXPECT_EQ(mb.intra16x16PredMode, 0);
    } else {
        const auto parts = Split(name);  // I, 16x16, pred mode, chroma cbp, luma cbp flag
        EXPECT_EQ(mb.kind, kMbIntra16x16);
        EXPECT_EQ(mb.intra16x16PredMode, std::stoi(parts[2]));
        // Chroma goes above the four luma bits, and luma is all or nothing: I_16x16_3_2_1 gives 2
        // * 16 + 15 = 47, I_16x16_0_1_0 gives 16.
        EXPECT_EQ(mb.cbp, std::stoi(parts[3]) * 16 + (parts[4] == "1" ? 15 : 0));
    }
}

// Builds a record as it stands before interpretation: kind carries the raw code and is later
// replaced by the macroblock kind. The values 77 and 99 are markers that show whether a field was
// written or left alone.
MbInfo Raw(int32_t code) {
    MbInfo mb;
    mb.kind = code;
    mb.cbp = 77;  // inter kinds read theirs later: the interpretation leaves it
    mb.subKind = {99, 99, 99, 99};
    mb.predFlags = {99, 99, 99, 99};
    return mb;
}

// The same 26 intra types are reached from three starting codes. In P slices they begin at 6,
// after P_Skip and the five P types; in B slices at 23, after the 23 B types. I_PCM is therefore
// code 25, 31 or 48.
TEST(MbTypeTest, IntraTypesOfEverySliceTypeFollowTable7_11) {
    struct SliceCase {
        int32_t slice_type;
        int32_t firstIntraCode;
    };
    for (const SliceCase s : {SliceCase{kSliceI, 0}, SliceCase{kSliceP, 6}, SliceCase{kSliceB, 23}}) {
        for (size_t i = 0; i < kIntraTypes.size(); ++i) {
            MbInfo mb = Raw(s.firstIntraCode + static_cast<int32_t>(i));
            // Intra types must not touch p8x8ref0, so it starts at 7, which is neither of the
            // values 0 and 1 that the P types store there.
            int32_t p8x8ref0 = 7;
            ASSERT_EQ(InterpretMbType(s.slice_type, mb, p8x8ref0), 0);
            SCOPED_TRACE(s.slice_type);
            ExpectIntra(kIntraTypes[i], mb);
            EXPECT_EQ(p8x8ref0, 7);
        }
    }
}

// Runs every B code through the interpretation and derives the expected record from the name at
// the same index, so no second table of expected values is needed.
TEST(MbTypeTest, BTypesFollowTable7_14) {
    for (size_t code = 0; code < kBTypes.size(); ++code) {
        const std::string& name = kBTypes[code];
        SCOPED_TRACE(name);
        MbInfo mb = Raw(static_cast<int32_t>(code));
        ASSERT_EQ(InterpretMbTypeB(mb), 0);
        const auto parts = Split(name);
        const std::string& shape = parts.back();
        // The order of the branches matters: B_8x8 has no direction token, and B_Direct_16x16 also
        // ends in 16x16, so both must be taken out before the shape is looked at.
        if (name == "B_8x8") {
            EXPECT_EQ(mb.kind, kMb8x8);
            EXPECT_EQ(mb.subKind, (Bytes{99, 99, 99, 99})) << "left to ReadSubMbTypes";
            EXPECT_EQ(mb.predFlags, (Bytes{99, 99, 99, 99}));
        } else if (parts[1] == "Direct") {
            EXPECT_EQ(mb.kind, kMbSkipOrDirect);
            EXPECT_EQ(mb.subKind, (Bytes{0, 0, 0, 0}));
            EXPECT_EQ(mb.predFlags, (Bytes{3, 3, 3, 3}));
        } else if (shape == "16x16") {
            // With a single partition, one direction holds for all four 8x8 blocks.
            const uint8_t d = Direction(parts[1]);
            EXPECT_EQ(mb.kind, kMb16x16);
            EXPECT_EQ(mb.subKind, (Bytes{1, 1, 1, 1}));
            EXPECT_EQ(mb.predFlags, (Bytes{d, d, d, d}));
        } else {
            // The two directions are in partition order, and the shape decides which blocks they
            // cover. Code 8, B_L0_L1_16x8, gives {L0, L0, L1, L1}; code 9, B_L0_L1_8x16, gives
            // {L0, L1, L0, L1}.
            const uint8_t first = Direction(parts[1]), second = Direction(parts[2]);
            if (shape == "16x8") {  // upper partition: 8x8 blocks 0 and 1
                EXPECT_EQ(mb.kind, kMb16x8);
                EXPECT_EQ(mb.subKind, (Bytes{2, 2, 2, 2}));
                EXPECT_EQ(mb.predFlags, (Bytes{first, first, second, second}));
            } else {  // left partition: 8x8 blocks 0 and 2
                // Stops on a shape that none of the branches knows, so a mistyped name in the
                // table is not checked as 8x16.
                ASSERT_EQ(shape, "8x16");
                EXPECT_EQ(mb.kind, kMb8x16);
                EXPECT_EQ(mb.subKind, (Bytes{3, 3, 3, 3}));
                EXPECT_EQ(mb.predFlags, (Bytes{first, second, first, second}));
            }
        }
        // Holds for every B type, B_8x8 and direct included: the marker from Raw survives.
        EXPECT_EQ(mb.cbp, 77);
    }
}

// P_Skip is checked on its own because kPTypes does not contain it; the entry at index i therefore
// belongs to raw code i + 1.
TEST(MbTypeTest, PTypesFollowTable7_13WithPSkipAsCodeZero) {
    MbInfo skip = Raw(0);
    int32_t p8x8ref0 = 9;
    ASSERT_EQ(InterpretMbTypeP(skip, p8x8ref0), 0);
    EXPECT_EQ(skip.kind, kMbSkipOrDirect);
    EXPECT_EQ(skip.subKind, (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(skip.predFlags, (Bytes{1, 1, 1, 1}));
    for (size_t i = 0; i < kPTypes.size(); ++i) {
        const std::string& name = kPTypes[i];
        SCOPED_TRACE(name);
        MbInfo mb = Raw(static_cast<int32_t>(i) + 1);
        // Set again in each round, because the 8x8 types overwrite it and the later checks need
        // the marker.
        p8x8ref0 = 9;
        ASSERT_EQ(InterpretMbTypeP(mb, p8x8ref0), 0);
        const std::string shape = Split(name).back();
        if (shape == "8x8" || shape == "8x8ref0") {
            EXPECT_EQ(mb.kind, kMb8x8);
            // Both 8x8 types write the flag, P_8x8 a 0 and P_8x8ref0 a 1, so the marker 9 fails
            // for either.
            EXPECT_EQ(p8x8ref0, shape == "8x8ref0" ? 1 : 0);
            EXPECT_EQ(mb.subKind, (Bytes{99, 99, 99, 99}));
            continue;
        }
        const int32_t kind = shape == "16x16" ? kMb16x16 : shape == "16x8" ? kMb16x8 : kMb8x16;
        // For unsplit and two-partition types, each subKind entry repeats the macroblock kind, so
        // one number serves both checks.
        const auto k = static_cast<uint8_t>(kind);
        EXPECT_EQ(mb.kind, kind);
        EXPECT_EQ(mb.subKind, (Bytes{k, k, k, k}));
        EXPECT_EQ(mb.predFlags, (Bytes{1, 1, 1, 1}));
        // Types other than the two 8x8 ones leave the flag as the caller had it, so a caller must
        // give it a value beforehand.
        EXPECT_EQ(p8x8ref0, 9);
        EXPECT_EQ(mb.cbp, 77);
    }
}

TEST(MbTypeTest, SubMbTypesFollowTables7_17And7_18) {
    struct SliceTable {
        int32_t slice_type;
        const std::vector<std::string>* names;
    };
    // The tables are passed by pointer, which keeps the loop's copy of each SliceTable from
    // copying the name lists.
    for (const SliceTable t : {SliceTable{kSliceP, &kPSubTypes}, SliceTable{kSliceB, &kBSubTypes}}) {
        for (size_t value = 0; value < t.names->size(); ++value) {
            const std::string& name = (*t.names)[value];
            SCOPED_TRACE(name);
            // Fresh markers for each value, so a result left over from the value before cannot
            // satisfy the checks.
            uint8_t subKind = 99, predFlags = 99;
            ASSERT_EQ(InterpretSubMbType(t.slice_type, static_cast<uint32_t>(value), subKind, predFlags), 0);
            const auto parts = Split(name);
            // Direct is handled first because its name ends in 8x8, and the shape check below
            // would expect kSub8x8 instead of kSubDirect.
            if (parts[1] == "Direct") {
                EXPECT_EQ(subKind, kSubDirect);
                EXPECT_EQ(predFlags, kPredBi);
                continue;
            }
            const std::string& shape = parts.back();
            EXPECT_EQ(subKind, shape == "8x8"   ? kSub8x8
                               : shape == "8x4" ? kSub8x4
                               : shape == "4x8" ? kSub4x8
                                                : kSub4x4);
            EXPECT_EQ(predFlags, Direction(parts[1]));
        }
    }
}

// The first refused code is the intra start plus 26: 26 for I, 6 + 26 = 32 for P, 23 + 26 = 49 for
// B. Negative codes and one far beyond the table are tried as well.
TEST(MbTypeTest, CodesBeyondTheTablesAreRefusedAndLeaveTheRecord) {
    struct Case {
        int32_t slice_type;
        int32_t code;
    };
    for (const Case c : {Case{kSliceI, 26}, Case{kSliceI, -1}, Case{kSliceP, 32}, Case{kSliceP, 1000},
                         Case{kSliceB, 49}, Case{kSliceB, -5}}) {
        MbInfo mb = Raw(c.code);
        int32_t p8x8ref0 = 9;
        EXPECT_EQ(InterpretMbType(c.slice_type, mb, p8x8ref0), -1) << c.slice_type << " " << c.code;
        // After a refusal kind still holds the raw code, so the return value must be checked
        // before kind is used as a macroblock kind.
        EXPECT_EQ(mb.kind, c.code);
        EXPECT_EQ(mb.cbp, 77);
        EXPECT_EQ(mb.subKind, (Bytes{99, 99, 99, 99}));
    }
    // The last code of each table is still taken: I_PCM.
    for (const Case c : {Case{kSliceI, 25}, Case{kSliceP, 31}, Case{kSliceB, 48}}) {
        MbInfo mb = Raw(c.code);
        int32_t p8x8ref0 = 0;
        ASSERT_EQ(InterpretMbType(c.slice_type, mb, p8x8ref0), 0);
        EXPECT_EQ(mb.kind, kMbIPCM);
    }
    uint8_t subKind = 99, predFlags = 99;
    // The B table has 13 names, values 0 to 12, so 13 is the first one refused. The largest
    // unsigned value below must be refused too, though it would be -1 if it were converted to a
    // signed 32-bit number.
    EXPECT_EQ(InterpretSubMbType(kSliceB, 13, subKind, predFlags), -1);
    EXPECT_EQ(subKind, 99);
    EXPECT_EQ(InterpretSubMbType(kSliceB, 0xFFFFFFFFu, subKind, predFlags), -1);
    // P slices take the value modulo 4.
    ASSERT_EQ(InterpretSubMbType(kSliceP, 6, subKind, predFlags), 0);
    // 6 modulo 4 is 2, the place of P_L0_4x8 in the P table.
    EXPECT_EQ(subKind, kSub4x8);
}

}  // namespace
