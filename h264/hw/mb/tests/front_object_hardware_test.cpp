// The hardware path behind IVideoDecoder: a front object configured with flag bit 0 and the software
// accelerator decodes streams handed in as arbitrary pieces to the software path's pictures (without the
// loop filter, which no record carries) or to ffmpeg's pictures without the filter; the accelerator's buffer
// types are asked for with the count clamped; the configuration changes the path; the surfaces the caller
// takes stay out of use.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "h264/front/H264Mgr.h"
#include "h264/front/tests/DecoderHarness.h"
#include "h264/hw/mb/HardwarePath.h"
#include "h264/hw/mb/tests/EncodedComparison.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
#include "h264/tests/support/FieldMotionStream.h"
#include "h264/tests/support/TwoViewStream.h"

namespace {

using namespace h264_hw;
using h264_hw_test::HardwareRun;

constexpr uint32_t kSurfaces = 16;

std::vector<uint8_t> HardwareFixture(const std::string& name) {
    return h264_test::ReadFile(std::string(VISTRELLE_TEST_DIR) + "/fixtures/" + name);
}

// A front object on the hardware path with the given accelerator; released at the end.
struct HardwareFront {
    IVideoDecoder* decoder = nullptr;
    explicit HardwareFront(VideoAccelerator* accelerator, PictureSizeCallback callback = nullptr,
                           intptr_t callbackValue = 0) {
        EXPECT_EQ(CreateH264Decoder(&decoder, &MakeHardwarePath), 0);
        VideoDecConfig config;
        config.flags = kDecodeHardware;
        config.accelerator = accelerator;
        config.surfaceCount = kSurfaces;
        config.callback = callback;
        config.callbackValue = callbackValue;
        decoder->Configure(&config);
    }
    ~HardwareFront() { decoder->Release(); }
    CH264Mgr& Mgr() const { return *static_cast<CH264Mgr*>(decoder); }
};

// The stream handed to the front object in pieces of `piece` bytes (a piece that gave a picture is handed
// in again from where it stopped), then ended; each reported surface's picture cropped to width x height,
// in output order, and given back.
HardwareRun DecodeThroughTheFront(const std::vector<uint8_t>& stream, int width, int height,
                                  std::size_t piece, PictureSizeCallback callback = nullptr,
                                  intptr_t callbackValue = 0) {
    DspKernels kernels;
    FillDspKernels(kernels, 0);
    SoftwareAccelerator accelerator(RecordingAccelerator::StandardTypes(3, 64 * 1024, 96 * 1024),
                                    h264_hw_test::CodedGeometryOf(stream, width, height), kSurfaces, kernels);
    HardwareFront front(&accelerator, callback, callbackValue);
    HardwareRun run;
    const auto collect = [&](const VideoDecOutput& out) {
        if (out.status == 0) return false;
        EXPECT_EQ(out.endTime, out.timeStamp + 50000);
        run.damaged += out.status == 2;
        if (const DecodedPicture* frame = accelerator.Frame(static_cast<uint32_t>(out.surfaceIndex)))
            run.pictures.push_back(h264_hw_test::SurfacePlanes(*frame, width, height));
        front.decoder->UnlockSurface(static_cast<unsigned>(out.surfaceIndex));
        return true;
    };
    int64_t stamp = 0;
    for (std::size_t at = 0; at < stream.size(); at += piece, stamp += 400000) {
        const auto size = static_cast<int32_t>(std::min(piece, stream.size() - at));
        for (int32_t offset = 0; offset < size;) {
            VideoDecInput input;
            input.data = stream.data() + at + static_cast<std::size_t>(offset);
            input.size = size - offset;
            input.timeStamp = stamp;
            VideoDecOutput output;
            front.decoder->Decode(&input, &output);
            // Nothing taken is fine when a picture came out: the start code was in the pieces before.
            if (!collect(output) && output.consumed == 0) {
                ADD_FAILURE() << "no progress at byte " << at + static_cast<std::size_t>(offset);
                return run;
            }
            offset += output.consumed;
        }
    }
    for (int i = 0; i < 64; ++i) {
        VideoDecInput end;
        VideoDecOutput output;
        front.decoder->Decode(&end, &output);
        if (!collect(output) && i > 0) break;  // the first call decodes the last unit
    }
    run.failures = accelerator.Failures();
    run.breaches = accelerator.Breaches();
    return run;
}

// Streams without the filter: CAVLC with B pictures and explicit weights; field pictures with motion.
TEST(FrontObjectHardwarePath, PicturesEqualTheSoftwarePathsThroughTheInterface) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::size_t piece;
    };
    const std::vector<Case> cases = {
        {"no_deblock.264", HardwareFixture("no_deblock.264"), 4096},
        {"no_deblock.264 in small pieces", HardwareFixture("no_deblock.264"), 37},
        {"field pictures", h264_test::FieldMotionStream(2, false).bytes, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const auto software = h264_hw_test::SoftwarePictures(c.bytes);
        ASSERT_GT(software.size(), 2u);
        h264_hw_test::ExpectThePictures(
            DecodeThroughTheFront(c.bytes, software[0].width, software[0].height, c.piece), software);
    }
}

// The second view's units of a two-view stream are passed over: the base view's pictures come out.
TEST(FrontObjectHardwarePath, ATwoViewStreamGivesItsBaseView) {
    const auto base = HardwareFixture("no_deblock.264");
    const auto software = h264_hw_test::SoftwarePictures(base);
    ASSERT_GT(software.size(), 2u);
    for (const int subsetId : {0, 1})
        for (const std::size_t piece : {std::size_t{37}, std::size_t{4096}}) {
            SCOPED_TRACE(testing::Message() << "subset id " << subsetId << ", pieces of " << piece);
            h264_hw_test::ExpectThePictures(
                DecodeThroughTheFront(h264_test::AsTwoViewStream(base, subsetId, 8), software[0].width,
                                      software[0].height, piece),
                software);
        }
}

// The committed streams are filtered: ffmpeg's pictures without the filter are the reference. CABAC with
// explicit weights, CABAC with implicit weights, MBAFF CAVLC with temporal direct and implicit weights,
// MBAFF CABAC, CAVLC partitions with explicit weights.
TEST(FrontObjectHardwarePath, CommittedStreamsGiveFfmpegsUnfilteredPictures) {
    const std::vector<std::string> committed = {
        VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/main_cabac.264",
        VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/cabac_main_spatial_cif.264",
        VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/mbaff_cavlc.264",
        VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/mbaff_cabac_8x8_idc0.264",
        VISTRELLE_TEST_DIR "/fixtures/p_partitions_weighted.264",
        VISTRELLE_TEST_DIR "/fixtures/b_implicit_weights.264",
    };
    for (const std::string& file : committed) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> stream = h264_test::ReadFile(file);
        const auto software = h264_hw_test::SoftwarePictures(stream);
        ASSERT_FALSE(software.empty());
        const HardwareRun run = DecodeThroughTheFront(stream, software[0].width, software[0].height, 4096);
        EXPECT_EQ(run.pictures.size(), software.size());
        h264_hw_test::ExpectFfmpegsPictures(run, h264_hw_test::FfmpegUnfiltered(file));
    }
}

// The picture-size callback of the configuration hears of each sequence the hardware path activates.
TEST(FrontObjectHardwarePath, ThePictureSizeCallbackHearsOfTheSequence) {
    std::vector<PictureSizeRecord> sizes;
    const PictureSizeCallback note = [](intptr_t value, const PictureSizeRecord* size) {
        reinterpret_cast<std::vector<PictureSizeRecord>*>(value)->push_back(*size);
    };
    const HardwareRun run = DecodeThroughTheFront(HardwareFixture("no_deblock.264"), 176, 144, 4096, note,
                                                  reinterpret_cast<intptr_t>(&sizes));
    EXPECT_EQ(run.pictures.size(), 12u);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].width, 176);
    EXPECT_EQ(sizes[0].height, 144);
    EXPECT_EQ(sizes[0].interlaced, 0);
}

// Forwards to the software accelerator but claims more buffer types than the decoder's array holds, and
// notes the count of every GetInternalCompBufferInfo call that asks for entries.
class ClaimingAccelerator final : public VideoAccelerator {
  public:
    explicit ClaimingAccelerator(SoftwareAccelerator& inner) : inner_(inner) {}
    std::vector<uint32_t> countsAsked;

    void AddRef() override { inner_.AddRef(); }
    void Release() override { inner_.Release(); }
    int32_t GetInternalCompBufferInfo(uint32_t* count, CompBufferInfo* infos) override {
        if (!infos) {
            *count = 25;
            return kAccelOk;
        }
        countsAsked.push_back(*count);
        uint32_t own = *count;
        return inner_.GetInternalCompBufferInfo(&own, infos);
    }
    int32_t BeginFrame(const BeginFrameInfo& info) override { return inner_.BeginFrame(info); }
    int32_t EndFrame(const EndFrameInfo& info) override { return inner_.EndFrame(info); }
    int32_t QueryRenderStatus(uint32_t type, uint32_t index, uint32_t flags) override {
        return inner_.QueryRenderStatus(type, index, flags);
    }
    int32_t GetBuffer(uint32_t type, uint32_t index, bool readOnly, void** buffer, int32_t* stride) override {
        return inner_.GetBuffer(type, index, readOnly, buffer, stride);
    }
    int32_t ReleaseBuffer(uint32_t type, uint32_t index) override {
        return inner_.ReleaseBuffer(type, index);
    }
    int32_t Execute(uint32_t function, const void* input, uint32_t inputSize, void* output,
                    uint32_t outputSize, uint32_t count, const BufferInfo* infos) override {
        return inner_.Execute(function, input, inputSize, output, outputSize, count, infos);
    }

  private:
    SoftwareAccelerator& inner_;
};

// The buffer types are asked for with at most 21 entries, at creation and at a new configuration alike; the
// configuration selects the path: bit 0 makes the hardware decoder at once and a later configuration with
// the bit keeps it, one without it replaces it by the software decoder.
TEST(FrontObjectHardwarePath, ConfigurationSelectsThePathAndClampsTheBufferTypes) {
    DspKernels kernels;
    FillDspKernels(kernels, 0);
    SoftwareAccelerator inner(RecordingAccelerator::StandardTypes(3, 64 * 1024, 96 * 1024),
                              PictureGeometry{176, 144, 88, 72, false}, kSurfaces, kernels);
    ClaimingAccelerator accelerator(inner);
    HardwareFront front(&accelerator);
    ASSERT_NE(front.Mgr().HardwareDecoder(), nullptr);
    EXPECT_EQ(front.Mgr().InnerDecoder(), nullptr);
    EXPECT_EQ(accelerator.countsAsked, (std::vector<uint32_t>{21}));

    const HardwareDecoding* hardware = front.Mgr().HardwareDecoder();
    VideoDecConfig config;
    config.flags = kDecodeHardware;
    config.accelerator = &accelerator;
    config.surfaceCount = kSurfaces;
    front.decoder->Configure(&config);
    EXPECT_EQ(front.Mgr().HardwareDecoder(), hardware);
    EXPECT_EQ(accelerator.countsAsked, (std::vector<uint32_t>{21, 21}));

    config.flags = kDecodeOneAccessUnit;
    front.decoder->Configure(&config);
    EXPECT_EQ(front.Mgr().HardwareDecoder(), nullptr);
    EXPECT_NE(front.Mgr().InnerDecoder(), nullptr);
    int surface = 0;
    EXPECT_EQ(front.decoder->GetSurface(&surface), 1);
}

// A surface the caller takes with GetSurface is never given a picture.
TEST(FrontObjectHardwarePath, ASurfaceTakenByTheCallerIsNotDecodedInto) {
    const std::vector<uint8_t> stream = HardwareFixture("no_deblock.264");
    DspKernels kernels;
    FillDspKernels(kernels, 0);
    SoftwareAccelerator accelerator(RecordingAccelerator::StandardTypes(3, 64 * 1024, 96 * 1024),
                                    h264_hw_test::CodedGeometryOf(stream, 176, 144), kSurfaces, kernels);
    HardwareFront front(&accelerator);
    int taken = -1;
    std::vector<int> reported;
    int64_t stamp = 0;
    for (std::size_t at = 0; at < stream.size();) {
        VideoDecInput input;
        input.data = stream.data() + at;
        input.size = static_cast<int32_t>(std::min<std::size_t>(2048, stream.size() - at));
        input.timeStamp = stamp += 400000;
        VideoDecOutput output;
        front.decoder->Decode(&input, &output);
        at += static_cast<std::size_t>(output.consumed);
        // The pool is built with the first sequence: the surface is taken as soon as it exists.
        if (taken < 0 && front.decoder->GetSurface(&taken) != 0) taken = -1;
        if (output.status == 0) continue;
        reported.push_back(output.surfaceIndex);
        front.decoder->UnlockSurface(static_cast<unsigned>(output.surfaceIndex));
    }
    ASSERT_GE(taken, 0);
    EXPECT_GT(reported.size(), 4u);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), taken), 0);
}

}  // namespace
