// The hardware path fed arbitrary pieces of a byte stream: the collecting input finds and collects the NAL
// units across the pieces and hands them to the hardware decoder object; pieces of 1 to 5000 bytes give the
// same pictures, in the same order, as the stream handed over one whole unit at a time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "h264/hw/mb/HostParseLayer.h"
#include "h264/hw/mb/HwCollectingInput.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
#include "h264/tests/support/ExactStreams.h"

namespace {

using namespace h264_hw;
using h264_hw_test::HardwareRun;

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(VISTRELLE_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes the stream in pieces whose sizes `nextSize` gives, then ends it; the pictures in output order.
template <class NextSize>
HardwareRun DecodeInPieces(const std::vector<uint8_t>& stream, int width, int height, NextSize nextSize) {
    DspKernels kernels;
    FillDspKernels(kernels, 0);
    const std::vector<CompBufferInfo> types = RecordingAccelerator::StandardTypes(3, 64 * 1024, 96 * 1024);
    SoftwareAccelerator accelerator(types, h264_hw_test::CodedGeometryOf(stream, width, height), 16, kernels);
    HwDecoderSetup setup;
    setup.accelerator = &accelerator;
    setup.surfaceCount = 16;
    setup.bufferInfo = types.data();
    setup.bufferTypeCount = static_cast<int32_t>(types.size());
    HwCollectingInput input([&setup]() -> std::unique_ptr<HwDecoder> {
        auto decoder = std::make_unique<HwDecoder>();
        if (decoder->Setup(&setup) != 0) return nullptr;
        decoder->SetMacroblockLayer(std::make_unique<HostParseLayer>());
        return decoder;
    });
    HardwareRun run;
    const auto collect = [&](const HwNalRequest& out) {
        if (!out.pictureOut) return false;
        run.damaged += out.damaged;
        if (const DecodedPicture* frame = accelerator.Frame(static_cast<uint32_t>(out.surfaceIndex)))
            run.pictures.push_back(h264_hw_test::SurfacePlanes(*frame, width, height));
        input.Decoder()->UnlockSurface(out.surfaceIndex);
        return true;
    };
    std::size_t at = 0;
    int64_t stamp = 0;
    while (at < stream.size()) {
        const auto size = static_cast<int32_t>(std::min<std::size_t>(nextSize(), stream.size() - at));
        int32_t offset = 0;
        while (offset < size) {  // a piece that gave a picture is handed in again from where it stopped
            HwNalRequest out;
            int32_t consumed = 0;
            input.Decode(stream.data() + at + static_cast<std::size_t>(offset), size - offset, stamp, 0, out,
                         consumed);
            collect(out);
            offset += consumed;
        }
        at += static_cast<std::size_t>(size);
        stamp += 400000;
    }
    for (int i = 0; i < 64; ++i) {
        HwNalRequest out;
        int32_t consumed = 0;
        input.Decode(nullptr, 0, kHwNoTimeStamp, 0, out, consumed);
        if (!collect(out) && i > 0) break;  // the first call decodes the last unit
    }
    run.failures = accelerator.Failures();
    run.breaches = accelerator.Breaches();
    return run;
}

TEST(HwCollectingInput, PiecesOfAnySizeGiveTheWholeUnitsPictures) {
    struct Stream {
        const char* name;
        std::vector<uint8_t> bytes;
        int width, height;
    };
    const h264_test::ExactStream fields = h264_test::FieldPicturesStream();
    const std::vector<Stream> streams = {
        {"no_deblock.264", Fixture("no_deblock.264"), 176, 144},
        {"b_temporal.264", Fixture("b_temporal.264"), 176, 144},
        {"field pictures", fields.bytes, fields.Width(), fields.Height()},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        ASSERT_FALSE(s.bytes.empty());
        const HardwareRun whole = h264_hw_test::DecodeOnTheHardwarePath(s.bytes, s.width, s.height);
        ASSERT_GT(whole.pictures.size(), 2u);
        std::mt19937 random(7);
        const std::vector<std::pair<std::string, std::function<std::size_t()>>> sizes = {
            {"1 byte", [] { return std::size_t{1}; }},
            {"2 bytes", [] { return std::size_t{2}; }},
            {"3 bytes", [] { return std::size_t{3}; }},
            {"5000 bytes", [] { return std::size_t{5000}; }},
            {"1 to 5000 bytes", [&random] { return std::size_t{1} + random() % 5000; }},
            {"1 to 8 bytes", [&random] { return std::size_t{1} + random() % 8; }},
        };
        for (const auto& [name, next] : sizes) {
            SCOPED_TRACE(name);
            const HardwareRun pieces = DecodeInPieces(s.bytes, s.width, s.height, next);
            EXPECT_TRUE(pieces.failures.empty()) << pieces.failures.front();
            EXPECT_TRUE(pieces.breaches.empty()) << pieces.breaches.front();
            EXPECT_EQ(pieces.damaged, whole.damaged);
            ASSERT_EQ(pieces.pictures.size(), whole.pictures.size());
            for (std::size_t i = 0; i < whole.pictures.size(); ++i)
                EXPECT_TRUE(pieces.pictures[i] == whole.pictures[i]) << "picture " << i;
        }
    }
}

TEST(HwCollectingInput, AFailedDecoderIsReplacedAndTheCachedSetsReplayedAtTheNextIdrPicture) {
    // The stream, a data-partition unit (which the decoder object refuses, so it is replaced), then the
    // stream again without its parameter sets: the new decoder starts at the IDR picture with the cached
    // sets replayed and gives every picture of the second copy.
    const std::vector<uint8_t> stream = Fixture("no_deblock.264");
    const HardwareRun whole = h264_hw_test::DecodeOnTheHardwarePath(stream, 176, 144);
    ASSERT_EQ(whole.pictures.size(), 12u);
    std::vector<uint8_t> joined = stream;
    joined.insert(joined.end(), {0, 0, 0, 1, 0x02, 0x80, 0x40, 0x20});
    for (const auto& [begin, end] : h264_test::NalUnitRanges(stream)) {
        const int type = stream[begin] & 0x1F;
        if (type == 7 || type == 8) continue;
        joined.insert(joined.end(), {0, 0, 0, 1});
        joined.insert(joined.end(), stream.begin() + static_cast<std::ptrdiff_t>(begin),
                      stream.begin() + static_cast<std::ptrdiff_t>(end));
    }
    std::mt19937 random(11);
    const HardwareRun run =
        DecodeInPieces(joined, 176, 144, [&random] { return std::size_t{1} + random() % 700; });
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_TRUE(run.breaches.empty()) << run.breaches.front();
    ASSERT_GE(run.pictures.size(), 12u);
    EXPECT_LT(run.pictures.size(), 24u);  // the pictures the failed decoder still held went with it
    const std::size_t first = run.pictures.size() - 12;
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_TRUE(run.pictures[first + i] == whole.pictures[i]) << "picture " << i << " of the second copy";
}

}  // namespace
