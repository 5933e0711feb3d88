// The hardware decoding path as the front object sees it (configuration flag bit 0). The front object holds
// one such decoder in place of the software one and hands it every input; the decoder collects the NAL
// units itself, has an accelerator reconstruct the pictures on its surfaces and reports at most one surface
// per input. The path lives in a module above this one: whoever makes a front object that may take the path
// hands it that module's maker.
#pragma once

#include <memory>

#include "h264/front/VideoDecoder.h"

class HardwareDecoding {
  public:
    virtual ~HardwareDecoding() = default;
    // New accelerator settings of the configuration for the decoder in use; 0 when taken.
    virtual int Reconfigure(const VideoDecConfig& config) = 0;
    // One piece of an Annex B byte stream (data null ends the stream: with command 1 nothing is done, else
    // the unit still collected or a waiting picture is decoded). A reported picture fills the output, its
    // surface in output.surfaceIndex; output.consumed tells how much of the piece was taken.
    virtual void Decode(const VideoDecInput& input, VideoDecOutput& output) = 0;
    // The operations of IVideoDecoder on the surfaces.
    virtual int GetSurface(int* out) = 0;
    virtual void ReleaseSurface(int index) = 0;
    virtual void UnlockSurface(unsigned index) = 0;
};

// Makes a hardware decoder from the accelerator settings of the configuration; null when it cannot.
using HardwareDecodingMaker = std::unique_ptr<HardwareDecoding> (*)(const VideoDecConfig& config);

// A front object (as CreateH264Decoder) whose hardware path makes its decoders with the maker; with a null
// maker the path makes no decoder and gives no picture.
int CreateH264Decoder(IVideoDecoder** out, HardwareDecodingMaker hardwareMaker);
