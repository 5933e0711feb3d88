// The CABAC context layout and initialisation: every context of 4:2:0 decoding has exactly one slot, the
// (m, n) sets agree where the standard gives equal values, and the initial state bytes follow clause 9.3.1.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "h264/pipeline/CabacContextLayout.h"
#include "h264/pipeline/CabacInitValues.h"
#include "h264/pipeline/CabacParser.h"

namespace {

// Checks CABAC start-up in three stages: the map from storage slot to ctxIdx, the (m, n) tables
// indexed by ctxIdx, and the states that InitContexts leaves in the parser's slots. The map ties
// them together, since a slot's expected state is found by looking up its ctxIdx and then that
// entry's pair. Negative map values mark slots without a context. The state tests pass slice QP,
// init idc and slice type, in that order, and recompute the expected bytes independently of the
// parser.
TEST(CabacContexts, EveryContextOfFourTwoZeroDecodingHasOneSlot) {
    const auto& layout = CabacSlotCtxIdx();
    std::multiset<int> held;
    for (int slot = 0; slot < kCabacSlots; ++slot) {
        const int ctxIdx = layout[static_cast<size_t>(slot)];
        // Slots 33 to 43 must carry their own marker, distinct from the reserved one, so they are
        // tested before the general cases.
        if (slot >= 33 && slot < 44) {
            EXPECT_EQ(ctxIdx, kUninitialisedSlot) << slot;
        } else if (ctxIdx >= 0) {
            // A multiset keeps duplicates, so a ctxIdx placed in two slots shows up below as a
            // count of 2.
            held.insert(ctxIdx);
        } else {
            EXPECT_EQ(ctxIdx, kReservedSlot) << slot;
        }
    }
    // ctxIdx 0..2 serve SI slices, 276 is the terminating bin, and B slices read 18..20 for 33..35.
    for (int ctxIdx = 0; ctxIdx < kCabacCtxIdxCount; ++ctxIdx) {
        const bool unused = ctxIdx < 3 || ctxIdx == 276 || (ctxIdx >= 33 && ctxIdx <= 35);
        EXPECT_EQ(held.count(ctxIdx), unused ? 0u : 1u) << "ctxIdx " << ctxIdx;
    }
}

// Spot checks of the slot arithmetic: a group's base plus a stride times its block category plus
// the bin's increment. Most probes sit at the end of a group, where a wrong base or stride would
// show.
TEST(CabacContexts, LayoutPlacesGroupsWhereTheElementDecodersLookForThem) {
    const auto& layout = CabacSlotCtxIdx();
    auto at = [&layout](int slot) { return layout[static_cast<size_t>(slot)]; };
    namespace s = cabac_slot;
    EXPECT_EQ(at(s::kMbTypeI), 3);
    // The first three I-slice mb_type contexts are followed by a padding slot, so ctxIdx 6 sits in
    // slot 4 rather than 3.
    EXPECT_EQ(at(3), kReservedSlot);
    EXPECT_EQ(at(s::kMbTypeIBin2 + 4), 10);
    EXPECT_EQ(at(s::kMbTypePSuffix + 3), 20);
    EXPECT_EQ(at(s::kSkipB + 2), 26);
    EXPECT_EQ(at(s::kSubMbTypeP + 1), kReservedSlot);
    EXPECT_EQ(at(s::kMvdXBin0 + kMvdBin0Step[2]), 42);
    EXPECT_EQ(at(s::kMvdYPrefix + 3), 53);
    EXPECT_EQ(at(s::kCodedBlockFlag + 4 * kCodedBlockFlagGroup[4] + 3), 104);
    EXPECT_EQ(at(s::kSigFrame + 15 * kSignificanceGroup[5] + 14), 416);
    EXPECT_EQ(at(s::kLastField + 15 * kSignificanceGroup[5] + 8), 459);
    // Each category gets five slots here, but category 3 (chroma DC) uses four, ctxIdx 262 to 265.
    // The fifth must be reserved and not run on into 266, which belongs to the next category.
    EXPECT_EQ(at(s::kLevelLater + 5 * kLevelGroup[3] + 3), 265);
    EXPECT_EQ(at(s::kLevelLater + 5 * kLevelGroup[3] + 4), kReservedSlot);
    // Chroma DC of 4:2:0 has four coefficients, hence three significance flags; the rest of its
    // fifteen-slot row is padding.
    EXPECT_EQ(at(s::kSigField + 15 * kSignificanceGroup[3] + 2), 323);
    EXPECT_EQ(at(s::kSigField + 15 * kSignificanceGroup[3] + 3), kReservedSlot);
}

TEST(CabacContexts, InitialisationValuesHaveTheStandardsShape) {
    // Set 0 is the I-slice table, so the comparison of P and B contexts starts at set 1.
    for (int set = 1; set < kCabacInitSets; ++set) {
        const CabacInitTable& table = kCabacInitValues[static_cast<size_t>(set)];
        // The later bins of the B-slice intra suffix (ctxIdx 33..35) start like the P-slice ones (18..20).
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(table[static_cast<size_t>(33 + i)].m, table[static_cast<size_t>(18 + i)].m) << set;
            EXPECT_EQ(table[static_cast<size_t>(33 + i)].n, table[static_cast<size_t>(18 + i)].n) << set;
        }
    }
    for (int set = 0; set < kCabacInitSets; ++set) {
        // ctxIdx 60..69 (mb_qp_delta, intra modes) are the same for every slice type.
        for (int ctxIdx = 60; ctxIdx < 70; ++ctxIdx) {
            EXPECT_EQ(kCabacInitValues[static_cast<size_t>(set)][static_cast<size_t>(ctxIdx)].m,
                      kCabacInitValues[0][static_cast<size_t>(ctxIdx)].m);
            EXPECT_EQ(kCabacInitValues[static_cast<size_t>(set)][static_cast<size_t>(ctxIdx)].n,
                      kCabacInitValues[0][static_cast<size_t>(ctxIdx)].n);
        }
        for (const CabacInitPair& pair : kCabacInitValues[static_cast<size_t>(set)]) {
            EXPECT_GE(pair.m, -128);
            EXPECT_LE(pair.m, 127);
            EXPECT_GE(pair.n, -128);
            EXPECT_LE(pair.n, 127);
        }
    }
}

// At QP 0 the product with m vanishes and the clipped n alone decides the state. The byte is
// pStateIdx << 2 with the MPS in both low bits: 62 << 2 = 248 for MPS 0, and 248 + 3 = 251 for MPS
// 1.
TEST(CabacContexts, StatesAtSliceQpZeroAreTheClippedN) {
    CABAC_Parser parser;
    parser.InitContexts(0, 0, 2);
    // ctxIdx 3 (slot 0) has (20, -15): preCtxState 1, pStateIdx 62, valMPS 0.
    EXPECT_EQ(parser.Contexts()[0].state, 248);
    EXPECT_EQ(parser.Contexts()[0].mps, 0);
    // ctxIdx 6 (slot 4) has (-28, 127): preCtxState 126, pStateIdx 62, valMPS 1.
    EXPECT_EQ(parser.Contexts()[4].state, 251);
    EXPECT_EQ(parser.Contexts()[4].mps, 1);
}

TEST(CabacContexts, StateBytesFollowThePreCtxStateRule) {
    const auto& layout = CabacSlotCtxIdx();
    for (int sliceType = 0; sliceType < 3; ++sliceType) {
        for (int idc = 0; idc < 3; ++idc) {
            for (int qp : {-12, 0, 1, 17, 26, 38, 51}) {
                CABAC_Parser parser;
                parser.InitContexts(qp, idc, sliceType);
                const CabacInitTable& table =
                    kCabacInitValues[static_cast<size_t>(sliceType == 2 ? 0 : 1 + idc)];
                for (int slot = 0; slot < kCabacSlots; ++slot) {
                    const int ctxIdx = layout[static_cast<size_t>(slot)];
                    const CabacContext& c = parser.Contexts()[static_cast<size_t>(slot)];
                    // This case must leave the loop body before the table lookup, as a negative
                    // ctxIdx cannot index it. State 3 is pStateIdx 0 with MPS 1.
                    if (ctxIdx < 0) {  // reserved (and the uninitialised save area) hold state 3, MPS 1
                        EXPECT_EQ(c.state, 3);
                        EXPECT_EQ(c.mps, 1);
                        continue;
                    }
                    const CabacInitPair mn = table[static_cast<size_t>(ctxIdx)];
                    // Floor, not truncation, matches an arithmetic shift right by 4 when m is
                    // negative. For (-28, 127) at QP 17: -476 / 16 = -29.75 becomes -30, so pre is
                    // 97, valMps 1, pStateIdx 33 and the state byte 135.
                    int pre = static_cast<int>(std::floor(mn.m * qp / 16.0)) + mn.n;
                    // The limits keep pStateIdx within 0..62; both 63 and 64 map to pStateIdx 0,
                    // with opposite MPS values.
                    pre = std::clamp(pre, 1, 126);
                    const int valMps = pre <= 63 ? 0 : 1;
                    const int pStateIdx = valMps ? pre - 64 : 63 - pre;
                    ASSERT_EQ(c.state, pStateIdx << 2 | valMps << 1 | valMps)
                        << "slot " << slot << " qp " << qp;
                    ASSERT_EQ(c.mps, valMps);
                }
            }
        }
    }
}

// For equal QP and idc, the slice type must make no difference between P and B. The pair (0, 64)
// gives preCtxState 64 at any QP, hence pStateIdx 0, MPS 1 and state 3.
TEST(CabacContexts, PAndBSlicesWithOneInitIdcStartAlike) {
    for (int idc = 0; idc < 3; ++idc) {
        CABAC_Parser p;
        CABAC_Parser b;
        p.InitContexts(30, idc, 0);
        b.InitContexts(30, idc, 1);
        for (int slot = 0; slot < kCabacSlots; ++slot)
            EXPECT_EQ(p.Contexts()[static_cast<size_t>(slot)].state,
                      b.Contexts()[static_cast<size_t>(slot)].state);
        // In P and B slices the I-slice mb_type slots hold (0, 64).
        EXPECT_EQ(p.Contexts()[0].state, 3);
    }
}

}  // namespace
