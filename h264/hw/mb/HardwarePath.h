// The hardware path behind the front object (configuration flag bit 0): the decoder the front object holds
// in place of the software one. It asks the accelerator of the configuration for its compressed buffer
// types, sets up a hardware decoder object with the host-parse macroblock layer on it, feeds it the NAL
// units that its collecting input finds in the pieces handed in, and reports each picture's surface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "h264/front/HardwareDecoding.h"
#include "h264/hw/HwDecoder.h"
#include "h264/hw/mb/HwCollectingInput.h"

namespace h264_hw {

// The accelerator's compressed buffer types (index = type): the count asked for first, then at most
// kMaxCompBufferTypes entries, however many the accelerator claims. Empty when it answers neither.
std::vector<CompBufferInfo> QueryBufferTypes(VideoAccelerator& accelerator);

class HardwarePathDecoder final : public HardwareDecoding {
  public:
    // Null when the configuration names no accelerator or one the decoder object refuses.
    static std::unique_ptr<HardwarePathDecoder> Create(const VideoDecConfig& config);
    // Its decoder maker and the picture-size report hold on to this object.
    HardwarePathDecoder(const HardwarePathDecoder&) = delete;
    HardwarePathDecoder& operator=(const HardwarePathDecoder&) = delete;

    int Reconfigure(const VideoDecConfig& config) override;
    void Decode(const VideoDecInput& input, VideoDecOutput& output) override;
    int GetSurface(int* out) override;
    void ReleaseSurface(int index) override;
    void UnlockSurface(unsigned index) override;

  private:
    HardwarePathDecoder() = default;
    // The configuration's accelerator settings into setup_; false when they give no decoder.
    bool TakeSettings(const VideoDecConfig& config);
    std::unique_ptr<HwDecoder> MakeDecoder() const;
    static void ReportPictureSize(intptr_t self, const HwPictureSize& size);

    std::vector<CompBufferInfo> bufferTypes_;
    HwDecoderSetup setup_;
    PictureSizeCallback callback_ = nullptr;
    intptr_t callbackValue_ = 0;
    HwCollectingInput input_{[this] { return MakeDecoder(); }};
};

// The maker to hand a front object (CreateH264Decoder) so that a configuration with flag bit 0 decodes
// through a HardwarePathDecoder.
std::unique_ptr<HardwareDecoding> MakeHardwarePath(const VideoDecConfig& config);

}  // namespace h264_hw
