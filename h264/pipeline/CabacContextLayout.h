// Where each CABAC context lives in CABAC_Parser's context array: 715 slots grouped by syntax element, with
// reserved slots between the groups, so that an element addresses its context as the group start plus the
// standard's ctxIdxInc and the MBAFF look-ahead saves and restores whole groups. Comments give the ctxIdx of
// ISO/IEC 14496-10 each group holds.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kCabacSlots = 715;

namespace cabac_slot {
inline constexpr int kMbTypeI = 0;  // 0..2 bin 0 (ctxIdx 3..5), 4..8 bins 2..6 (6..10)
inline constexpr int kMbTypeIBin2 = 4;
inline constexpr int kSkipP = 11;          // ctxIdx 11..13
inline constexpr int kMbTypeP = 15;        // prefix bins 0..2 (ctxIdx 14..16), 17 also the intra suffix bin 0
inline constexpr int kMbTypePSuffix = 18;  // ctxIdx 17..20
inline constexpr int kMbTypeB = 22;        // bin 0 (ctxIdx 27..29)
inline constexpr int kMbTypeBLater = 26;   // ctxIdx 30..32
inline constexpr int kSkipB = 29;          // ctxIdx 24..26
inline constexpr int kMbTypeSaveAreaEnd = 44;  // slots 0..43: the mb_type/skip save area of the look-ahead
inline constexpr int kSubMbTypeP = 45;         // 45, 47, 48: ctxIdx 21, 22, 23
inline constexpr int kSubMbTypeB = 53;         // ctxIdx 36..39
inline constexpr int kMvdXBin0 = 62;           // 62, 64, 65: ctxIdx 40..42
inline constexpr int kMvdYBin0 = 67;           // 67, 69, 70: ctxIdx 47..49
inline constexpr int kMvdXPrefix = 72;         // ctxIdx 43..46
inline constexpr int kMvdYPrefix = 77;         // ctxIdx 50..53
inline constexpr int kRefIdx = 82;             // ctxIdx 54..59
inline constexpr int kMbQpDelta = 94;          // ctxIdx 60..63
inline constexpr int kMbFieldFlag = 98;        // ctxIdx 70..72
inline constexpr int kTransform8x8 = 102;      // ctxIdx 399..401
inline constexpr int kPrevIntraMode = 105;     // ctxIdx 68
inline constexpr int kRemIntraMode = 106;      // ctxIdx 69
inline constexpr int kChromaPredMode = 107;    // ctxIdx 64..67
inline constexpr int kCbpLuma = 111;           // ctxIdx 73..76
inline constexpr int kCbpChroma0 = 115;        // ctxIdx 77..80
inline constexpr int kCbpChroma1 = 119;        // ctxIdx 81..84
inline constexpr int kCodedBlockFlag = 123;    // 8 groups of 4 (ctxIdx 85..104)
inline constexpr int kSigFrame = 155;          // 8 groups of 15
inline constexpr int kLastFrame = 275;
inline constexpr int kLevelFirst = 395;  // 8 groups of 5
inline constexpr int kLevelLater = 435;
inline constexpr int kSigField = 475;
inline constexpr int kLastField = 595;
}  // namespace cabac_slot

// The slot of mvd bin 0 for ctxIdxInc 0..2.
inline constexpr std::array<int, 3> kMvdBin0Step = {0, 2, 3};

// Group numbers per ctxBlockCat 0..5 (0 Intra16x16DCLevel, 1 Intra16x16ACLevel, 2 luma 4x4, 3 ChromaDCLevel,
// 4 ChromaACLevel, 5 luma 8x8); -1: the category has no coded_block_flag.
inline constexpr std::array<int, 6> kCodedBlockFlagGroup = {0, 1, 4, 5, 6, -1};
inline constexpr std::array<int, 6> kLevelGroup = {0, 1, 4, 5, 6, 2};
inline constexpr std::array<int, 6> kSignificanceGroup = {0, 1, 5, 6, 7, 2};

// The ctxIdx each slot holds; kReservedSlot for reserved slots, kUninitialisedSlot for slots 33..43.
inline constexpr int kReservedSlot = -1;
inline constexpr int kUninitialisedSlot = -2;
const std::array<int16_t, kCabacSlots>& CabacSlotCtxIdx();
