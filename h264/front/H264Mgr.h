// CH264Mgr, the front object behind IVideoDecoder: it keeps the configuration, owns one inner decoder (the
// software decoder, or the hardware path's decoder when flag bit 0 is set) and hands each input to it.
#pragma once
#include <memory>

#include "h264/front/CollectingInput.h"
#include "h264/front/H264Decoder.h"
#include "h264/front/HardwareDecoding.h"
#include "h264/front/VideoDecoder.h"

class CH264Mgr final : public IVideoDecoder {
  public:
    // Without a hardware maker the hardware path makes no decoder.
    CH264Mgr() = default;
    explicit CH264Mgr(HardwareDecodingMaker hardwareMaker) : hardwareMaker_(hardwareMaker) {}

    int Configure(const VideoDecConfig* config) override;
    int Decode(VideoDecInput* input, VideoDecOutput* output) override;
    int GetSurface(int* out) override;
    int ReleaseSurface(int index) override;
    int UnlockSurface(unsigned index) override;
    int Flush() override;
    int Release() override;

    // The software decoder, when one exists (for tests and diagnostics).
    const H264Decoder* InnerDecoder() const { return decoder_.get(); }
    // The hardware path's decoder, when one exists.
    const HardwareDecoding* HardwareDecoder() const { return hardware_.get(); }

  private:
    // 1 when an inner decoder exists afterwards.
    int CreateInnerDecoder();
    void DecodeHardware(const VideoDecInput& input, VideoDecOutput& output);
    void DecodeOneAccessUnit(const VideoDecInput& input, VideoDecOutput& output);
    // The picture of au_ (when it holds one) into the output record.
    void FillOutput(VideoDecOutput& output) const;

    // The input path that collects NAL units from arbitrary pieces of a byte stream (H264MgrCollecting.cpp).
    void DecodeCollecting(const VideoDecInput& input, VideoDecOutput& output);
    class CollectedUnits;
    // One unit as an access unit of its own; the decoder's result.
    int DecodeUnit(const uint8_t* bytes, size_t size, int64_t timeStamp);

    HardwareDecodingMaker hardwareMaker_ = nullptr;
    VideoDecConfig config_{};
    std::unique_ptr<H264Decoder> decoder_;
    std::unique_ptr<HardwareDecoding> hardware_;
    AccessUnit au_{};
    int32_t workerThreads_ = 0;
    int32_t kind5_ = 0;
    int64_t lastDuration_ = 0;
    CollectingInput collecting_;
};
