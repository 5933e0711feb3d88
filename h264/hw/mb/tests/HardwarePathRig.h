// The whole hardware path for the tests: the hardware decoder object with the host-parse macroblock layer
// (CABAC and CAVLC) on the software accelerator, fed a stream one NAL unit at a time; the pictures it
// reports, cropped, in output order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/hw/HwDecoder.h"
#include "h264/hw/mb/HostParseLayer.h"
#include "h264/hw/mb/SoftwareAccelerator.h"
#include "h264/hw/mb/StreamGeometry.h"

namespace h264_hw_test {

using namespace h264_hw;

// The cropped planes of a surface, Y then U then V.
inline std::vector<uint8_t> SurfacePlanes(const DecodedPicture& p, int width, int height) {
    std::vector<uint8_t> yuv;
    for (int y = 0; y < height; ++y)
        yuv.insert(yuv.end(), p.Luma[y], p.Luma[y] + width);
    for (const RowTable<uint8_t>* plane : {&p.Cb, &p.Cr})
        for (int y = 0; y < height / 2; ++y)
            yuv.insert(yuv.end(), (*plane)[y], (*plane)[y] + width / 2);
    return yuv;
}

// The coded size of the stream's first sequence parameter set; the given size when the stream has none.
inline PictureGeometry CodedGeometryOf(const std::vector<uint8_t>& stream, int width, int height) {
    return FirstSequenceGeometry(stream).value_or(
        PictureGeometry{width, height, width / 2, height / 2, false});
}

struct HardwareRun {
    std::vector<std::vector<uint8_t>> pictures;  // cropped Y, U, V of each reported picture
    int damaged = 0;                             // pictures reported as not decoded completely
    std::vector<int> refusals;                   // results of units the decoder refused
    std::vector<std::string> failures, breaches;
};

struct HardwareRunSetup {
    int width = 0, height = 0;           // the crop of every picture; 0 for each picture's reported size
    uint32_t residualBytes = 96 * 1024;  // the size of the accelerator's residual buffers
    uint32_t surfaces = 16;
    std::optional<PictureGeometry> surfaceGeometry;  // the first sequence's coded size when absent
    bool refusalsExpected = false;                   // else every unit must decode
    bool holdShownSurface = false;  // a player's way: each surface is given back when the next comes out
};

inline HardwareRun DecodeOnTheHardwarePath(const std::vector<uint8_t>& stream, const HardwareRunSetup& run);

inline HardwareRun DecodeOnTheHardwarePath(const std::vector<uint8_t>& stream, int width, int height,
                                           uint32_t residualBytes = 96 * 1024) {
    HardwareRunSetup setup;
    setup.width = width;
    setup.height = height;
    setup.residualBytes = residualBytes;
    return DecodeOnTheHardwarePath(stream, setup);
}

inline HardwareRun DecodeOnTheHardwarePath(const std::vector<uint8_t>& stream, const HardwareRunSetup& how) {
    DspKernels kernels;
    FillDspKernels(kernels, 0);
    const std::vector<CompBufferInfo> types =
        RecordingAccelerator::StandardTypes(3, 64 * 1024, how.residualBytes);
    SoftwareAccelerator accelerator(
        types, how.surfaceGeometry.value_or(CodedGeometryOf(stream, how.width, how.height)), how.surfaces,
        kernels);
    HwDecoder decoder;
    HwDecoderSetup setup;
    setup.accelerator = &accelerator;
    setup.surfaceCount = static_cast<int32_t>(how.surfaces);
    setup.bufferInfo = types.data();
    setup.bufferTypeCount = static_cast<int32_t>(types.size());
    EXPECT_EQ(decoder.Setup(&setup), 0);
    decoder.SetMacroblockLayer(std::make_unique<HostParseLayer>());
    HardwareRun run;
    int shown = -1;
    const auto collect = [&](const HwNalRequest& request) {
        if (!request.pictureOut) return;
        run.damaged += request.damaged;
        const DecodedPicture* frame = accelerator.Frame(static_cast<uint32_t>(request.surfaceIndex));
        if (frame)
            run.pictures.push_back(SurfacePlanes(*frame, how.width ? how.width : request.width,
                                                 how.height ? how.height : request.height));
        if (!how.holdShownSurface) return decoder.UnlockSurface(request.surfaceIndex);
        if (shown >= 0) decoder.UnlockSurface(shown);
        shown = request.surfaceIndex;
    };
    for (const auto& [begin, end] : h264_test::NalUnitRanges(stream)) {
        std::vector<uint8_t> unit = {0, 0, 1};
        unit.insert(unit.end(), stream.begin() + static_cast<std::ptrdiff_t>(begin),
                    stream.begin() + static_cast<std::ptrdiff_t>(end));
        HwNalRequest request;
        request.data = unit.data();
        request.size = static_cast<int32_t>(unit.size());
        const int result = decoder.DecodeNalUnit(request);
        if (result != 0) run.refusals.push_back(result);
        collect(request);
    }
    for (int i = 0; i < 32; ++i) {
        HwNalRequest request;
        decoder.DecodeNalUnit(request);
        if (!request.pictureOut) break;
        collect(request);
    }
    if (!how.refusalsExpected) {
        EXPECT_TRUE(run.refusals.empty()) << "result " << run.refusals.front();
    }
    run.failures = accelerator.Failures();
    run.breaches = accelerator.Breaches();
    return run;
}

}  // namespace h264_hw_test
