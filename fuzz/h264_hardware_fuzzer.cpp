// Feeds arbitrary bytes to the H.264 hardware decoding path: the input is cut into NAL units at every start
// code and each is handed to the hardware decoder object, with the CABAC and CAVLC macroblock layer and the
// software accelerator (surfaces of the first sequence's size, 176 x 144 without one) behind it, then the
// decoder is drained; every row of every reported surface is read, so damaged records or residual that reach
// outside a buffer are found by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "h264/hw/HwDecoder.h"
#include "h264/hw/mb/HostParseLayer.h"
#include "h264/hw/mb/SoftwareAccelerator.h"
#include "h264/hw/mb/StreamGeometry.h"

namespace {

constexpr int kWidth = 176, kHeight = 144, kMaxSide = 512;
constexpr uint32_t kSurfaces = 8;

void ReadSurface(const h264_hw::SoftwareAccelerator& accelerator, const HwNalRequest& request) {
    if (!request.pictureOut) return;
    const DecodedPicture* frame = accelerator.Frame(static_cast<uint32_t>(request.surfaceIndex));
    if (!frame) return;
    volatile uint32_t sum = 0;
    for (int y = 0; y < frame->Height; ++y)
        sum = sum + frame->Luma[y][0] + frame->Luma[y][frame->Width - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const DspKernels kernels = [] {
        DspKernels k;
        FillDspKernels(k, 0);
        return k;
    }();
    const std::vector<CompBufferInfo> types = RecordingAccelerator::StandardTypes(2, 32 * 1024, 48 * 1024);
    // Surfaces of the first sequence's size (MBAFF and field streams are taller than they show), kept small.
    PictureGeometry geometry =
        h264_hw::FirstSequenceGeometry({data, size})
            .value_or(PictureGeometry{kWidth, kHeight, kWidth / 2, kHeight / 2, false});
    if (geometry.width > kMaxSide || geometry.height > kMaxSide)
        geometry = {kWidth, kHeight, kWidth / 2, kHeight / 2, false};
    h264_hw::SoftwareAccelerator accelerator(types, geometry, kSurfaces, kernels);
    HwDecoder decoder;
    HwDecoderSetup setup;
    setup.accelerator = &accelerator;
    setup.surfaceCount = kSurfaces;
    setup.bufferInfo = types.data();
    setup.bufferTypeCount = static_cast<int32_t>(types.size());
    if (decoder.Setup(&setup) != 0) return 0;
    decoder.SetMacroblockLayer(std::make_unique<h264_hw::HostParseLayer>());
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) starts.push_back(i);
    starts.push_back(size);
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        HwNalRequest request;
        request.data = data + starts[k];
        request.size = static_cast<int32_t>(starts[k + 1] - starts[k]);
        request.kind = static_cast<int32_t>(k % 7 == 6 ? 3 : 0);  // now and then skip non-reference pictures
        if (decoder.DecodeNalUnit(request) != 0) break;  // the caller replaces a decoder that gives up
        ReadSurface(accelerator, request);
        if (request.pictureOut) decoder.UnlockSurface(request.surfaceIndex);
    }
    for (int drained = 0; drained < 32; ++drained) {
        HwNalRequest request;
        decoder.DecodeNalUnit(request);
        if (!request.pictureOut) break;
        ReadSurface(accelerator, request);
        decoder.UnlockSurface(request.surfaceIndex);
    }
    return 0;
}
