// The CABAC and CAVLC macroblock layers of the hardware path behind the decoder object's interface: each
// slice's macroblocks are parsed on the host by the parse the software path runs, with the reader of the
// slice's entropy coding (the arithmetic decoder and its contexts, or the variable-length tables) — mb_type,
// prediction modes, motion-vector and direct prediction, dequantised coefficients, and the range check of
// every decoded reference index against its list. The parse runs on shadow pictures that keep per surface
// what it reads of earlier pictures (macroblock kinds and motion for direct prediction, order counts); each
// parsed macroblock then goes to the submitter's batches as command records and residual.
//
// Frames, field pictures and MBAFF frames.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodedPicture.h"
#include "h264/front/DecodingContext.h"
#include "h264/hw/HwMacroblockLayer.h"
#include "h264/hw/mb/HwMacroblock.h"
#include "h264/hw/mb/RecordInputs.h"

namespace h264_hw {

class HostParseLayer final : public HwMacroblockLayer, private MacroblockObserver {
  public:
    HostParseLayer();

    void OnSequenceActivated(const HwGeometry& geometry) override;
    void OnPictureStarted(const HwSliceContext& first) override;
    int DecodeSlice(HwSliceContext& slice) override;

  private:
    void Parsed(const DecodingContext& context) override;
    void Reconstructed(const DecodingContext& /*context*/) override {}

    // The shadow picture of a surface's frame (parity 0) or field (1 top, 2 bottom), its order counts
    // brought up to date from the surface record.
    DecodedPicture* Shadow(const HwSurface& surface, int parity);
    // HwMbFlags of the co-located macroblock (RefPicList1[0], in the rows of its own structure) at the
    // parsed macroblock's place; unknown outside B slices or beyond the surface's rows.
    std::optional<uint32_t> ColocatedFlags(const DecodingContext& context) const;
    // The macroblock's flags into its surface's rows, for the pictures that take it as co-located.
    void KeepFlags(const HwMacroblock& mb) const;
    // The picture last parsed is complete: its kinds and field bits are carried over to its other views.
    void FinishShadow();
    // Every shadow is given up (another picture size or field layout); lastStore_ with them.
    void DropShadows();

    DspKernels kernels_{};  // the slice driver's signature; nothing is reconstructed
    PictureGeometry geometry_{};
    std::vector<std::unique_ptr<FrameStore>> shadows_;  // by surface index
    FrameStore* lastStore_ = nullptr;  // the shadow of the picture last parsed, in shadows_ or null
    int32_t lastStructure_ = 0;
    bool lastMbaff_ = false;
    DecodingContext context_;
    HwSliceContext* slice_ = nullptr;
    // The lists as the records name them: of frame macroblocks (or the field picture), then in MBAFF frames
    // of top-field and bottom-field macroblocks.
    std::array<std::array<HwReferenceList, 2>, 3> lists_{};
    // Per macroblock address of the picture: its flags and the slice that parsed it (MBAFF left pairs).
    std::vector<HwMacroblock> parsed_;
    std::vector<uint32_t> sliceOf_;
    uint32_t sliceStamp_ = 0;
    bool unsent_ = false;  // a macroblock of the slice could not be sent
    int32_t sent_ = 0;     // macroblocks of the slice sent so far
};

}  // namespace h264_hw
