// The whole hardware path on a stream: the hardware decoder object (parameter sets, slice headers,
// surfaces, reference lists, batches) with the CAVLC macroblock layer, on the software accelerator. Its
// pictures, in output order, must equal the software decoder's on a stream without the deblocking filter
// (the one setting the records cannot carry).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/hw/HwDecoder.h"
#include "h264/hw/mb/CavlcMacroblockLayer.h"
#include "h264/hw/mb/SoftwareAccelerator.h"

using namespace h264_hw;

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(VISTRELLE_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cropped planes of a surface, Y then U then V.
std::vector<uint8_t> Planes(const DecodedPicture& p, int width, int height) {
    std::vector<uint8_t> yuv;
    for (int y = 0; y < height; ++y)
        yuv.insert(yuv.end(), p.Luma[y], p.Luma[y] + width);
    for (const RowTable<uint8_t>* plane : {&p.Cb, &p.Cr})
        for (int y = 0; y < height / 2; ++y)
            yuv.insert(yuv.end(), (*plane)[y], (*plane)[y] + width / 2);
    return yuv;
}

struct HardwareRun {
    std::vector<std::vector<uint8_t>> pictures;
    int damaged = 0;
    std::vector<std::string> failures, breaches;
};

HardwareRun DecodeOnTheHardwarePath(const std::vector<uint8_t>& stream, int width, int height) {
    DspKernels kernels;
    FillDspKernels(kernels, 0);
    const std::vector<CompBufferInfo> types = RecordingAccelerator::StandardTypes(3, 64 * 1024, 96 * 1024);
    SoftwareAccelerator accelerator(types, {width, height, width / 2, height / 2, false}, 16, kernels);
    HwDecoder decoder;
    HwDecoderSetup setup;
    setup.accelerator = &accelerator;
    setup.surfaceCount = 16;
    setup.bufferInfo = types.data();
    setup.bufferTypeCount = static_cast<int32_t>(types.size());
    EXPECT_EQ(decoder.Setup(&setup), 0);
    decoder.SetMacroblockLayer(std::make_unique<CavlcMacroblockLayer>());
    HardwareRun run;
    const auto collect = [&](const HwNalRequest& request) {
        if (!request.pictureOut) return;
        run.damaged += request.damaged;
        const DecodedPicture* frame = accelerator.Frame(static_cast<uint32_t>(request.surfaceIndex));
        if (frame) run.pictures.push_back(Planes(*frame, width, height));
        decoder.UnlockSurface(request.surfaceIndex);
    };
    for (const auto& [begin, end] : h264_test::NalUnitRanges(stream)) {
        std::vector<uint8_t> unit = {0, 0, 1};
        unit.insert(unit.end(), stream.begin() + static_cast<std::ptrdiff_t>(begin),
                    stream.begin() + static_cast<std::ptrdiff_t>(end));
        HwNalRequest request;
        request.data = unit.data();
        request.size = static_cast<int32_t>(unit.size());
        EXPECT_EQ(decoder.DecodeNalUnit(request), 0);
        collect(request);
    }
    for (int i = 0; i < 32; ++i) {
        HwNalRequest request;
        decoder.DecodeNalUnit(request);
        if (!request.pictureOut) break;
        collect(request);
    }
    run.failures = accelerator.Failures();
    run.breaches = accelerator.Breaches();
    return run;
}

TEST(HardwarePathStreams, SoftwareAcceleratorPicturesEqualTheSoftwareDecoders) {
    const std::vector<uint8_t> stream = Fixture("no_deblock.264");
    ASSERT_FALSE(stream.empty());
    const auto software = h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(stream),
                                                       [](size_t i) { return int64_t(i); });
    const HardwareRun hardware = DecodeOnTheHardwarePath(stream, 176, 144);
    EXPECT_TRUE(hardware.failures.empty()) << hardware.failures.front();
    EXPECT_TRUE(hardware.breaches.empty()) << hardware.breaches.front();
    EXPECT_EQ(hardware.damaged, 0);
    ASSERT_EQ(software.size(), 12u);
    ASSERT_EQ(hardware.pictures.size(), software.size());
    for (std::size_t i = 0; i < software.size(); ++i)
        EXPECT_TRUE(hardware.pictures[i] == software[i].yuv) << "picture " << i << " in output order";
}

}  // namespace
