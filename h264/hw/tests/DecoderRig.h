// A hardware decoder on a recording accelerator with a stand-in macroblock layer, fed whole test streams
// one NAL unit at a time, for the decoder object's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/hw/HwDecoder.h"
#include "h264/hw/tests/StandInMacroblock.h"
#include "platform/av/RecordingAccelerator.h"

namespace hw_test {

// Takes the place of the macroblock layer: a slice "decodes" the number of macroblocks queued for it (all
// that remain in the picture when none, or a negative number, is queued) and writes four bytes of records
// and residual for each.
class CountingLayer : public HwMacroblockLayer {
  public:
    std::deque<int> sliceSizes;
    int slicesDecoded = 0;

    int DecodeSlice(HwSliceContext& slice) override {
        const int total = slice.geometry.PicWidthInMbs * slice.PicHeightInMbs;
        int count = total - slice.decodedMbs;
        if (!sliceSizes.empty()) {
            if (sliceSizes.front() >= 0) count = std::min(count, sliceSizes.front());
            sliceSizes.pop_front();
        }
        const HwBatch batch = slice.header.slice_type == kSliceI ? HwBatch::Intra : HwBatch::Motion;
        for (int i = 0; i < count; ++i) {
            if (hw_test::WriteStandInMacroblock(slice.submitter, batch,
                                                static_cast<uint32_t>(slice.CurrMbAddr + i)))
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

// first_mb_in_slice of the slice NAL unit at [at, at + size) (start code first), or -1 for another unit.
inline int FirstMbOfSlice(const std::vector<uint8_t>& bytes, size_t at, size_t size) {
    const size_t header = at + (bytes[at + 2] == 1 ? 3 : 4);
    const uint8_t type = bytes[header] & 0x1F;
    if (type != 1 && type != 5) return -1;
    BitReader reader;
    InitBitReader(reader, bytes.data() + header + 1, static_cast<int32_t>(at + size - header - 1));
    return static_cast<int>(ReadUE(reader));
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
    // Every unit of the stream, then a drain. The slices of the n-th picture carry time stamp n. Unless the
    // test queued slice sizes, each slice covers the macroblocks up to the next slice of its picture (frame
    // streams without MBAFF).
    void FeedStream(const std::vector<uint8_t>& bytes, int kind = 0) {
        const auto units = SplitUnits(bytes);
        std::vector<int> firstMb(units.size(), -1);  // of the slice units
        for (size_t u = 0; u < units.size(); ++u)
            firstMb[u] = FirstMbOfSlice(bytes, units[u].first, units[u].second);
        const bool sized = layer && layer->sliceSizes.empty();
        for (size_t u = 0; sized && u < units.size(); ++u) {
            if (firstMb[u] < 0) continue;
            const int next = u + 1 < units.size() ? firstMb[u + 1] : -1;
            layer->sliceSizes.push_back(next > firstMb[u] ? next - firstMb[u] : -1);
        }
        int64_t stamp = -1;
        for (size_t u = 0; u < units.size(); ++u) {
            if (firstMb[u] == 0) ++stamp;
            const int64_t timeStamp = firstMb[u] >= 0 ? stamp : kHwNoTimeStamp;
            EXPECT_EQ(Feed(bytes.data() + units[u].first, units[u].second, kind, timeStamp), 0);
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
