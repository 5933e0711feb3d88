// The macroblock command records of the hardware path: per intra macroblock its intra luma records and one
// intra chroma record (8 bytes each), per other macroblock one motion luma record (28 bytes) and one motion
// chroma record (36 bytes) per partition, written little-endian into the batch's host streams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "h264/hw/HwHostStream.h"
#include "h264/hw/HwSliceParams.h"
#include "h264/hw/mb/HwMacroblock.h"
#include "h264/hw/mb/RecordInputs.h"

namespace h264_hw {

inline constexpr std::size_t kIntraRecordSize = 8;
inline constexpr std::size_t kMotionLumaRecordSize = 28;
inline constexpr std::size_t kMotionChromaRecordSize = 36;

// Flag byte bits.
inline constexpr uint8_t kRecordMotion = 1u << 0;
inline constexpr uint8_t kRecordChroma = 1u << 1;
inline constexpr uint8_t kRecordBi = 1u << 2;
inline constexpr uint8_t kRecordPreviousIntra = 1u << 3;
inline constexpr uint8_t kRecordMbaffField = 1u << 4;   // a field macroblock of an MBAFF frame
inline constexpr uint8_t kRecordMbaffBottom = 1u << 5;  // the bottom macroblock of its pair

// A rectangle of the macroblock that one motion record covers, in luma samples.
struct RecordRect {
    uint8_t x = 0, y = 0, width = 16, height = 16;
};
struct RecordRects {
    std::array<RecordRect, 16> rect = {};
    int count = 0;
};

// The motion records' partitions in record order: the macroblock's partitions, or for 8x8 quadrants each
// quadrant's sub-partitions (rows outer, columns inner). A direct quadrant gives one 8x8 record when it has
// one vector for its whole area (its single-vector bit), else four 4x4 records, so that motion derived per
// 4x4 block (direct_8x8_inference_flag 0) reaches the accelerator.
RecordRects MotionRecordRects(const HwMacroblock& mb);

// Block position byte (y << 4 | x) and block size byte ((height / 2) << 4 | width / 2).
constexpr uint8_t PositionByte(int x, int y) {
    return static_cast<uint8_t>((y << 4) | x);
}
constexpr uint8_t SizeByte(int width, int height) {
    return static_cast<uint8_t>(((height / 2) << 4) | (width / 2));
}

// Position words and bits 3 to 7 of the flag byte. In MBAFF frames `leftMb` is the macroblock of the left
// pair in the same row, null when that pair lies outside the picture or the slice.
RecordPlace PlaceOf(const HwMacroblock& mb, bool previousIntra, bool mbaff, const HwMacroblock* leftMb);

// Intra records of an intra macroblock (any of kIntraFlags). 0, or -1 when the streams cannot take them
// (nothing is written then).
int WriteIntraRecords(const HwMacroblock& mb, const RecordPlace& place, HwHostStream& luma,
                      HwHostStream& chroma);

// Motion records of every other macroblock; explicit weights come from the slice's record, implicit ones
// (`implicitPairs`, null without them) go into the records of bi-predicted blocks, any other weighting
// gives the default fields. 0, or -1 with nothing written when a partition's reference index selects no
// entry of its list or the streams cannot take the records.
int WriteMotionRecords(const HwMacroblock& mb, const MacroblockMotion& motion,
                       const std::array<HwReferenceList, 2>& lists, const HwSliceParams& weights,
                       const RecordPlace& place, HwHostStream& luma, HwHostStream& chroma,
                       const ImplicitPairs* implicitPairs = nullptr);

// Bytes of luma and of chroma records the macroblock writes.
std::size_t LumaRecordBytes(const HwMacroblock& mb);
std::size_t ChromaRecordBytes(const HwMacroblock& mb);

// The prediction mode code of an intra luma record (byte 3) for 4x4 block blkIdx (I_4x4), 8x8 block
// blkIdx / 4 (I_8x8) or the macroblock (I_16x16, I_PCM).
uint8_t IntraLumaModeCode(const HwMacroblock& mb, int blkIdx);
// Byte 3 of the intra chroma record.
uint8_t IntraChromaModeCode(const HwMacroblock& mb);

}  // namespace h264_hw
