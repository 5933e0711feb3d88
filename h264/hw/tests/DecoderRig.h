// A hardware decoder on a recording accelerator with a stand-in macroblock layer, fed whole test streams
// one NAL unit at a time, for the decoder object's tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "h264/hw/HwDecoder.h"
#include "platform/av/RecordingAccelerator.h"

namespace hw_test {

// Takes the place of the macroblock layer: a slice "decodes" the number of macroblocks queued for it (all
// that remain in the picture when none is queued) and writes four bytes of records and residual for each.
class CountingLayer : public HwMacroblockLayer {
  public:
    std::deque<int> sliceSizes;
    int slicesDecoded = 0;

    int DecodeSlice(HwSliceContext& slice) override {
        const int total = slice.geometry.PicWidthInMbs * slice.PicHeightInMbs;
        int count = total - slice.decodedMbs;
        if (!sliceSizes.empty()) {
            count = sliceSizes.front();
            sliceSizes.pop_front();
        }
        const HwBatch batch = slice.header.slice_type == kSliceI ? HwBatch::Intra : HwBatch::Motion;
        for (int i = 0; i < count; ++i) {
            const uint32_t word = static_cast<uint32_t>(slice.CurrMbAddr + i);
            if (!slice.submitter.EnsureRoom(batch, {4, 4, 4, 4})) continue;
            for (HwPlane plane : {HwPlane::Luma, HwPlane::Chroma}) {
                slice.submitter.Records(batch, plane).Append(&word, 4);
                slice.submitter.Residual(batch, plane).Append(&word, 4);
            }
            slice.submitter.MacroblockAdded(batch);
            ++slice.decodedMbs;
        }
        ++slicesDecoded;
        return 0;
    }
};

// Where each NAL unit of an Annex B stream starts and ends (start code included).
inline std::vector<std::pair<size_t, size_t>> SplitUnits(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            starts.push_back(i >= 1 && bytes[i - 1] == 0 ? i - 1 : i);
    }
    std::vector<std::pair<size_t, size_t>> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
        units.push_back({starts[k], end - starts[k]});
    }
    return units;
}

struct Output {
    int surface = 0, status = 0, damaged = 0;
    int64_t timeStamp = 0;
};

struct DecoderRig {
    explicit DecoderRig(int surfaces = 10, uint32_t recordBytes = 4096, uint32_t residualBytes = 4096)
        : accel(RecordingAccelerator::StandardTypes(3, recordBytes, residualBytes)) {
        infos = RecordingAccelerator::StandardTypes(3, recordBytes, residualBytes);
        HwDecoderSetup setup;
        setup.accelerator = &accel;
        setup.surfaceCount = surfaces;
        setup.bufferInfo = infos.data();
        setup.bufferTypeCount = static_cast<int32_t>(infos.size());
        EXPECT_EQ(decoder.Setup(&setup), 0);
        auto owned = std::make_unique<CountingLayer>();
        layer = owned.get();
        decoder.SetMacroblockLayer(std::move(owned));
    }
    // One unit; an output surface is recorded and unlocked as a caller does.
    int Feed(const uint8_t* data, size_t size, int kind = 0, int64_t timeStamp = kHwNoTimeStamp) {
        HwNalRequest request;
        request.data = data;
        request.size = static_cast<int32_t>(size);
        request.kind = kind;
        request.timeStamp = timeStamp;
        const int result = decoder.DecodeNalUnit(request);
        Collect(request);
        return result;
    }
    void Collect(const HwNalRequest& request) {
        if (!request.pictureOut) return;
        outputs.push_back({request.surfaceIndex, request.status, request.damaged, request.outTimeStamp});
        decoder.UnlockSurface(request.surfaceIndex);
    }
    // Every unit of the stream, the n-th slice unit with time stamp n, then a drain.
    void FeedStream(const std::vector<uint8_t>& bytes, int kind = 0) {
        int64_t stamp = 0;
        for (auto [at, size] : SplitUnits(bytes)) {
            const uint8_t type = bytes[at + (bytes[at + 2] == 1 ? 3 : 4)] & 0x1F;
            EXPECT_EQ(Feed(bytes.data() + at, size, kind, type == 1 || type == 5 ? stamp++ : kHwNoTimeStamp),
                      0);
        }
        Drain();
    }
    void Drain() {
        for (int i = 0; i < 64; ++i) {
            HwNalRequest request;
            decoder.DecodeNalUnit(request);
            if (!request.pictureOut) return;
            Collect(request);
        }
    }

    RecordingAccelerator accel;
    std::vector<CompBufferInfo> infos;
    HwDecoder decoder;
    CountingLayer* layer = nullptr;
    std::vector<Output> outputs;
};

}  // namespace hw_test
