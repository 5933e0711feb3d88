// Feeds arbitrary bytes, cut into NAL units at their start codes, to the hardware path's decoder object on
// a recording accelerator. A stand-in macroblock layer covers each slice up to the next slice's first
// macroblock, so pictures start, fill batches, end (whole or damaged) and come out. The accelerator must
// never see a breach of its calling rules, and every surface reported must lie inside the pool.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "h264/hw/HwDecoder.h"
#include "h264/hw/tests/StandInMacroblock.h"
#include "platform/av/RecordingAccelerator.h"

namespace {

class CoveringLayer : public HwMacroblockLayer {
  public:
    int DecodeSlice(HwSliceContext& slice) override {
        const int32_t total = slice.geometry.PicWidthInMbs * slice.PicHeightInMbs;
        // Half of what remains from this slice's first macroblock, or all of it: slices then end early,
        // overlap and complete pictures in turn.
        const int32_t remaining = std::max(0, total - slice.decodedMbs);
        const int32_t count = (slice.CurrMbAddr & 1) ? (remaining + 1) / 2 : remaining;
        for (int32_t i = 0; i < count; ++i) {
            const HwBatch batch = (i & 3) == 0 ? HwBatch::Intra : HwBatch::Motion;
            if (hw_test::WriteStandInMacroblock(slice.submitter, batch,
                                                static_cast<uint32_t>(slice.CurrMbAddr + i)))
                ++slice.decodedMbs;
        }
        return 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::vector<CompBufferInfo> types = RecordingAccelerator::StandardTypes(3, 2048, 4096);
    RecordingAccelerator accel(types);
    {
        auto decoder = std::make_unique<HwDecoder>();
        HwDecoderSetup setup;
        setup.accelerator = &accel;
        setup.surfaceCount = 21;
        setup.bufferInfo = types.data();
        setup.bufferTypeCount = static_cast<int32_t>(types.size());
        if (decoder->Setup(&setup) != 0) __builtin_trap();
        decoder->SetMacroblockLayer(std::make_unique<CoveringLayer>());

        std::vector<size_t> starts;
        for (size_t i = 0; i + 3 <= size; ++i)
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) starts.push_back(i);
        for (size_t k = 0; k < starts.size(); ++k) {
            const size_t end = k + 1 < starts.size() ? starts[k + 1] : size;
            HwNalRequest request;
            request.data = data + starts[k];
            request.size = static_cast<int32_t>(end - starts[k]);
            request.kind = static_cast<int32_t>(k % 7) - 1;  // kinds 0 to 4 and two outside them
            request.timeStamp = static_cast<int64_t>(k);
            if (decoder->DecodeNalUnit(request) != 0) {
                // The caller replaces a decoder that failed.
                decoder = std::make_unique<HwDecoder>();
                if (decoder->Setup(&setup) != 0) __builtin_trap();
                decoder->SetMacroblockLayer(std::make_unique<CoveringLayer>());
                continue;
            }
            if (request.pictureOut) {
                if (request.surfaceIndex < 0 || request.surfaceIndex >= decoder->Pool().Count())
                    __builtin_trap();
                decoder->UnlockSurface(request.surfaceIndex);
            }
            if ((k & 7) == 5) {
                int taken = -1;
                if (decoder->GetSurface(&taken) == 0) decoder->ReleaseSurface(taken);
            }
        }
        for (int drained = 0; drained < 64; ++drained) {
            HwNalRequest request;
            decoder->DecodeNalUnit(request);
            if (!request.pictureOut) break;
            decoder->UnlockSurface(request.surfaceIndex);
        }
    }
    if (!accel.Breaches().empty() || accel.References() != 0 || accel.BuffersHeld() != 0) __builtin_trap();
    return 0;
}
