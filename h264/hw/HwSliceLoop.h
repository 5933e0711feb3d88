// The host-side slice loops of the hardware path: they walk a slice's macroblocks, have each one parsed
// (or completed as skipped) by the macroblock operations, count it and move to the next address, until the
// slice or the picture ends. CABAC slices end at end_of_slice_flag; CAVLC slices read mb_skip_run and end
// when no slice data is left. No pixels are made here: the operations write records for the accelerator.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "h264/hw/HwMacroblockLayer.h"

// HwMbFlags bits the loops set before a macroblock is parsed (the rest belong to the macroblock layer).
inline constexpr uint32_t kHwMbField = 0x80;
inline constexpr uint32_t kHwSkippedP = 0xF800;   // skipped, list 0 in every quadrant
inline constexpr uint32_t kHwSkippedB = 0xFF800;  // skipped, both lists in every quadrant

// What the loops ask of the macroblock layer for one macroblock. CurrMbAddr of the context names it.
class HwMacroblockOps {
  public:
    virtual ~HwMacroblockOps() = default;
    // The slice begins: QPY = SliceQPY; for CABAC the arithmetic decoder and its contexts are started.
    virtual void StartSlice(HwSliceContext& slice) = 0;
    // Parses one macroblock that starts with `flags` (the field bit) and writes its records. In CABAC
    // slices it reads mb_skip_flag itself and completes a skipped macroblock.
    virtual void ParseMacroblock(HwSliceContext& slice, uint32_t flags) = 0;
    // Completes a macroblock of a CAVLC skip run with `flags` (skip bits and field bit): neighbours, skip
    // motion, records.
    virtual void SkipMacroblock(HwSliceContext& slice, uint32_t flags) = 0;
    // CABAC: end_of_slice_flag.
    virtual bool EndOfSlice(HwSliceContext& slice) = 0;
};

class HwSliceLoop final : public HwMacroblockLayer {
  public:
    explicit HwSliceLoop(std::unique_ptr<HwMacroblockOps> ops) : ops_(std::move(ops)) {}

    void OnSequenceActivated(const HwGeometry& geometry) override;
    void OnPictureStarted(const HwSliceContext& first) override;
    // 0, or 1 when the slice data ran out before the slice was whole (its remaining macroblocks stay
    // undecoded).
    int DecodeSlice(HwSliceContext& slice) override;

    // The field bit the CAVLC MBAFF loop decided for a macroblock of the picture (tests).
    bool FieldMacroblock(int mbAddr) const { return field_[static_cast<size_t>(mbAddr)] != 0; }

  private:
    int DecodeCabac(HwSliceContext& slice);
    int DecodeCavlc(HwSliceContext& slice);
    int DecodeCavlcMbaff(HwSliceContext& slice);
    // Counts the macroblock just done (recording its slice and field bit) and moves to the next address.
    void Advance(HwSliceContext& slice, bool field, bool followGroups);
    // clause 7.4.4: a skipped pair takes the left pair's field bit, else the upper pair's, else frame.
    bool InferField(const HwSliceContext& slice) const;

    std::unique_ptr<HwMacroblockOps> ops_;
    std::vector<int32_t> sliceOf_;  // per macroblock of the frame: the slice number that decoded it, or -1
    std::vector<uint8_t> field_;
    int32_t sliceNumber_ = 0;
};
