// The CAVLC macroblock layer of the hardware path behind the decoder object's interface: each slice's
// macroblocks are parsed by the parse the software path runs (mb_type, prediction modes, motion-vector and
// direct prediction, dequantised coefficients), on shadow pictures that keep per surface what the parse reads
// of earlier pictures (macroblock kinds and motion for direct prediction, order counts); each parsed
// macroblock then goes to the submitter's batches as command records and residual.
//
// Frames of frame_mbs_only streams only: CABAC slices, field pictures and MBAFF frames are refused
// (DecodeSlice gives 1), which leaves their pictures damaged.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodedPicture.h"
#include "h264/front/DecodingContext.h"
#include "h264/hw/HwMacroblockLayer.h"
#include "h264/hw/mb/RecordInputs.h"

namespace h264_hw {

class CavlcMacroblockLayer final : public HwMacroblockLayer, private MacroblockObserver {
  public:
    CavlcMacroblockLayer();

    void OnSequenceActivated(const HwGeometry& geometry) override;
    void OnPictureStarted(const HwSliceContext& first) override;
    int DecodeSlice(HwSliceContext& slice) override;

  private:
    void Parsed(const DecodingContext& context) override;
    void Reconstructed(const DecodingContext& /*context*/) override {}

    // The shadow picture of a surface's frame (parity 0) or field (1 top, 2 bottom), its order counts
    // brought up to date from the surface record.
    DecodedPicture* Shadow(const HwSurface& surface, int parity);

    DspKernels kernels_{};  // the slice driver's signature; nothing is reconstructed
    PictureGeometry geometry_{};
    std::vector<std::unique_ptr<FrameStore>> shadows_;  // by surface index
    DecodingContext context_;
    HwSliceContext* slice_ = nullptr;
    std::array<HwReferenceList, 2> lists_{};
    bool unsent_ = false;  // a macroblock of the slice could not be sent
};

}  // namespace h264_hw
