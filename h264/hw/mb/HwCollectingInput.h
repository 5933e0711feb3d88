// The hardware path's input of arbitrary pieces of an Annex B byte stream: the collecting input of the
// software front object (start-code search across pieces, whole units, parameter-set cache and the rules of
// a new stream) in front of the hardware decoder object, which gets one NAL unit at a time. A decoder that
// fails is dropped and a new one made when the next picture can start a stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "h264/front/CollectingInput.h"
#include "h264/hw/HwDecoder.h"

namespace h264_hw {

class HwCollectingInput final : private CollectedUnitDecoder {
  public:
    // Makes a decoder that is set up with its accelerator and macroblock layer; null when it cannot.
    using DecoderFactory = std::function<std::unique_ptr<HwDecoder>()>;

    explicit HwCollectingInput(DecoderFactory factory) : factory_(std::move(factory)) {}

    // Takes the next piece (data null ends the stream: the unit still being collected is decoded, or else
    // one waiting picture is asked for). `out` reports at most one picture as the decoder object does; when
    // it came out before the end of the piece, `consumed` tells how many bytes were taken and the caller
    // hands in the rest again (so it does after a failed decoder: the rest is read as a new stream). The
    // caller gives each reported surface back with Decoder()->UnlockSurface.
    void Decode(const uint8_t* data, int32_t size, int64_t timeStamp, int32_t kind, HwNalRequest& out,
                int32_t& consumed);

    // The decoder in use; null before the first picture and after a failure until the next one starts.
    HwDecoder* Decoder() const { return decoder_.get(); }
    // Makes the decoder now when there is none; false when the factory gives none.
    bool MakeDecoder() override;

  private:
    void DecodeReplayed(const uint8_t* unit, std::size_t size, int64_t timeStamp) override;
    int DecodeCollected(const uint8_t* unit, std::size_t size, int64_t timeStamp) override;
    int DecodeUnit(const uint8_t* unit, std::size_t size, int64_t timeStamp, HwNalRequest& out);

    DecoderFactory factory_;
    std::unique_ptr<HwDecoder> decoder_;
    CollectingInput collecting_;
    HwNalRequest* out_ = nullptr;  // the caller's record during Decode
    int32_t kind_ = 0;
};

}  // namespace h264_hw
