/*
 * Turns the front object's configuration and input pieces into calls on a hardware decoder and
 * copies its answers back. TakeSettings stores the accelerator, buffer types and callback in
 * members; MakeDecoder, which the collecting input runs, reads them, so settings must be taken
 * before a decoder is made. Decode hands each piece to that input and translates the answer into
 * the caller's output record. The surface calls go to the input's current decoder and cope with
 * there being none.
 */
#include "h264/hw/mb/HardwarePath.h"

#include <algorithm>
#include <array>

#include "h264/hw/HwSurfacePool.h"
#include "h264/hw/mb/HostParseLayer.h"

namespace h264_hw {

std::vector<CompBufferInfo> QueryBufferTypes(VideoAccelerator& accelerator) {
    uint32_t count = 0;
    if (accelerator.GetInternalCompBufferInfo(&count, nullptr) != kAccelOk) return {};
    // The array holds kMaxCompBufferTypes entries: an accelerator that claims more fills only those.
    std::array<CompBufferInfo, kMaxCompBufferTypes> infos{};
    count = std::min<uint32_t>(count, kMaxCompBufferTypes);
    if (accelerator.GetInternalCompBufferInfo(&count, infos.data()) != kAccelOk) return {};
    // The second call can raise count again, and the copy below would then read past the end of
    // the array.
    count = std::min<uint32_t>(count, kMaxCompBufferTypes);
    return {infos.begin(), infos.begin() + count};
}

std::unique_ptr<HardwarePathDecoder> HardwarePathDecoder::Create(const VideoDecConfig& config) {
    std::unique_ptr<HardwarePathDecoder> decoder(new HardwarePathDecoder());
    if (!decoder->TakeSettings(config) || !decoder->input_.MakeDecoder()) return nullptr;
    return decoder;
}

bool HardwarePathDecoder::TakeSettings(const VideoDecConfig& config) {
    auto* accelerator = static_cast<VideoAccelerator*>(config.accelerator);
    // Refused before any member changes, so a failed Reconfigure keeps the earlier settings.
    if (!accelerator) return false;
    bufferTypes_ = QueryBufferTypes(*accelerator);
    setup_ = HwDecoderSetup{};
    setup_.accelerator = accelerator;
    setup_.surfaceCount = config.surfaceCount;
    // A pointer into bufferTypes_, not a copy: whenever that vector is refilled, this must be set
    // again.
    setup_.bufferInfo = bufferTypes_.data();
    setup_.bufferTypeCount = static_cast<int32_t>(bufferTypes_.size());
    callback_ = config.callback;
    callbackValue_ = config.callbackValue;
    // ReportPictureSize calls callback_ without a check, so it is installed only when there is
    // one.
    if (callback_) {
        setup_.pictureSize = &HardwarePathDecoder::ReportPictureSize;
        setup_.callbackValue = reinterpret_cast<intptr_t>(this);
    }
    return true;
}

void HardwarePathDecoder::ReportPictureSize(intptr_t self, const HwPictureSize& size) {
    const auto* decoder = reinterpret_cast<const HardwarePathDecoder*>(self);
    const PictureSizeRecord record{size.width, size.height, size.sar_width, size.sar_height, size.interlaced};
    decoder->callback_(decoder->callbackValue_, &record);
}

std::unique_ptr<HwDecoder> HardwarePathDecoder::MakeDecoder() const {
    auto decoder = std::make_unique<HwDecoder>();
    if (decoder->Setup(&setup_) != 0) return nullptr;
    decoder->SetMacroblockLayer(std::make_unique<HostParseLayer>());
    return decoder;
}

int HardwarePathDecoder::Reconfigure(const VideoDecConfig& config) {
    if (!TakeSettings(config)) return 1;
    HwDecoder* decoder = input_.Decoder();
    // With no decoder yet, storing the settings counts as success; the next MakeDecoder uses them.
    return decoder ? decoder->Setup(&setup_) : 0;
}

void HardwarePathDecoder::Decode(const VideoDecInput& input, VideoDecOutput& output) {
    if (!input.data && output.command == 1) return;
    HwNalRequest answer;
    int32_t consumed = 0;
    input_.Decode(input.data, input.size, input.timeStamp, input.kind, answer, consumed);
    output.consumed = consumed;
    output.picturesWaiting = answer.picturesWaiting;
    // Without a picture only consumed and picturesWaiting are written; the other fields keep the
    // caller's values.
    if (!answer.pictureOut) return;
    // Like the software path's, a picture that did not decode completely comes out with status 2.
    output.status = answer.damaged ? kHwSkippedPicture : answer.status;
    output.reserved = 0;
    output.width = answer.width;
    output.height = answer.height;
    output.surfaceIndex = answer.surfaceIndex;
    output.timeStamp = answer.outTimeStamp;
    // Added as unsigned so that a time stamp near the int64_t maximum wraps; signed overflow would
    // be undefined.
    output.endTime = static_cast<int64_t>(static_cast<uint64_t>(answer.outTimeStamp) + 50000);
    output.reserved2 = 0;
    for (auto& plane : output.planes)
        plane = nullptr;
    output.stride = 0;
    const HwDecoder* decoder = input_.Decoder();
    const SeqParamSet* sps = decoder ? decoder->ParamSets().ActiveSps() : nullptr;
    output.sar_width = sps ? sps->sar_width : 0;
    output.sar_height = sps ? sps->sar_height : 0;
}

int HardwarePathDecoder::GetSurface(int* out) {
    HwDecoder* decoder = input_.Decoder();
    if (!out || !decoder) return kHwPoolTooFewSurfaces;
    return decoder->GetSurface(out);
}

void HardwarePathDecoder::ReleaseSurface(int index) {
    if (HwDecoder* decoder = input_.Decoder()) decoder->ReleaseSurface(index);
}

void HardwarePathDecoder::UnlockSurface(unsigned index) {
    HwDecoder* decoder = input_.Decoder();
    // Compared as unsigned before the cast, so an index above INT_MAX is rejected instead of
    // turning negative.
    if (decoder && index < static_cast<unsigned>(decoder->Pool().Count()))
        decoder->UnlockSurface(static_cast<int>(index));
}

std::unique_ptr<HardwareDecoding> MakeHardwarePath(const VideoDecConfig& config) {
    return HardwarePathDecoder::Create(config);
}

}  // namespace h264_hw
