// The interpretation of mb_type and sub_mb_type (ISO/IEC 14496-10, Tables 7-11, 7-13, 7-14, 7-17 and 7-18):
// the raw code that ReadMbType leaves in MbInfo::kind becomes the macroblock kind, and the I_16x16 types
// give their coded_block_pattern and prediction mode, the inter types the shape and direction of each 8x8
// block.
#pragma once

#include <cstdint>

struct MbInfo;

// Largest raw code per slice type: I mb_type 25, P mb_type + 1 = 31, B mb_type 48.
inline constexpr int32_t kMaxRawMbTypeI = 25;
inline constexpr int32_t kMaxRawMbTypeP = 31;
inline constexpr int32_t kMaxRawMbTypeB = 48;
// Largest sub_mb_type: 3 in P slices (Table 7-17), 12 in B slices (Table 7-18).
inline constexpr uint32_t kMaxSubMbTypeP = 3;
inline constexpr uint32_t kMaxSubMbTypeB = 12;

// Each rewrites kind, cbp, intra16x16PredMode, subKind and predFlags from the raw code in kind. 0, or -1 with
// the record untouched when the code lies beyond the slice type's range (a stream error).
int InterpretMbTypeI(MbInfo& mb);
// p8x8ref0 becomes 1 for P_8x8ref0 and 0 for P_8x8, and is left alone otherwise.
int InterpretMbTypeP(MbInfo& mb, int32_t& p8x8ref0);
int InterpretMbTypeB(MbInfo& mb);
// By slice type (kSliceP, kSliceB, kSliceI).
int InterpretMbType(int32_t slice_type, MbInfo& mb, int32_t& p8x8ref0);

// The sub-macroblock kind and direction of one sub_mb_type. P slices take the value modulo 4, as the
// readers always have; B values above 12 give -1 with the outputs untouched.
int InterpretSubMbType(int32_t slice_type, uint32_t sub_mb_type, uint8_t& subKind, uint8_t& predFlags);
