// The front object behind IVideoDecoder: configuration, inputs, the decode modes that replace the inner
// decoder, flushes, time stamps and the in-place rewriting of the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "h264/front/H264Mgr.h"
#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/SyntheticDecoding.h"

namespace {

struct Front {
    CH264Mgr* mgr = nullptr;
    Front() {
        IVideoDecoder* decoder = nullptr;
        EXPECT_EQ(CreateH264Decoder(&decoder), 0);
        mgr = static_cast<CH264Mgr*>(decoder);
        VideoDecConfig config;
        config.flags = kDecodeOneAccessUnit | kDecodeWorkerThreads;
        mgr->Configure(&config);
    }
    ~Front() { mgr->Release(); }
    VideoDecOutput Decode(std::vector<uint8_t> bytes, int kind = 0, int64_t stamp = -1) {
        VideoDecInput input;
        input.data = bytes.empty() ? nullptr : bytes.data();
        input.size = static_cast<int32_t>(bytes.size());
        input.kind = kind;
        input.timeStamp = stamp;
        VideoDecOutput output;
        mgr->Decode(&input, &output);
        return output;
    }
};

std::vector<std::vector<uint8_t>> ThreePictures() {
    SyntheticStream stream;
    stream.ParameterSets();
    stream.Slice(h264_test::Idr(0));
    stream.Slice(h264_test::Frame(1, 4));
    stream.Slice(h264_test::Frame(2, 8));
    return stream.AccessUnits();
}

TEST(FrontObjectTest, DurationOfAllOnesBecomes330000) {
    Front front;
    VideoDecInput input;
    input.duration = -1;
    VideoDecOutput output;
    front.mgr->Decode(&input, &output);
    EXPECT_EQ(input.duration, 330000);
    EXPECT_EQ(output.status, 0);
    int surface = 0;
    EXPECT_EQ(front.mgr->GetSurface(&surface), 1);
}

TEST(FrontObjectTest, TheFirstDecodeCreatesTheDecoderAndTheSameConfigurationKeepsIt) {
    Front front;
    EXPECT_EQ(front.mgr->InnerDecoder(), nullptr);
    front.Decode(ThreePictures()[0]);
    const H264Decoder* created = front.mgr->InnerDecoder();
    ASSERT_NE(created, nullptr);
    VideoDecConfig config;
    config.flags = kDecodeOneAccessUnit | kDecodeWorkerThreads;
    front.mgr->Configure(&config);
    EXPECT_EQ(front.mgr->InnerDecoder(), created);
}

// Kinds 0, 0, 5, 5, 0 replace the inner decoder at the first 5 and at the 0 after it; a flush in kind 5 does
// nothing, a flush otherwise discards every picture. A replacement may reuse the old decoder's memory, so it
// shows as a decoder that has taken only the input just given.
TEST(FrontObjectTest, KindFiveAndFlushReplaceTheInnerDecoder) {
    Front front;
    const auto units = ThreePictures();
    std::vector<int64_t> taken;
    const int kinds[] = {0, 0, 5, 5, 0};
    for (int i = 0; i < 5; ++i) {
        front.Decode(units[0], kinds[i]);
        if (kinds[i] == 5) {
            const H264Decoder* before = front.mgr->InnerDecoder();
            front.mgr->Flush();
            EXPECT_EQ(front.mgr->InnerDecoder(), before);
        }
        ASSERT_NE(front.mgr->InnerDecoder(), nullptr);
        taken.push_back(front.mgr->InnerDecoder()->AccessUnitsTaken());
    }
    EXPECT_EQ(taken, (std::vector<int64_t>{1, 2, 1, 2, 1}));

    front.mgr->Flush();
    EXPECT_EQ(front.Decode({}).status, 0) << "nothing survives a flush";
}

// Time stamps: a later access unit without one leaves the pending one for the next picture; end time is
// time stamp + 50000, also for a picture without a time stamp.
TEST(FrontObjectTest, TimeStampsFollowThePictures) {
    Front front;
    const auto units = ThreePictures();
    front.Decode(units[0], 0, 1000);
    front.Decode(units[1], 0, -1);
    front.Decode(units[2], 0, 3000);
    std::vector<int64_t> stamps, ends;
    for (VideoDecOutput out = front.Decode({}); out.status; out = front.Decode({})) {
        stamps.push_back(out.timeStamp);
        ends.push_back(out.endTime);
        EXPECT_EQ(out.width, 32);
        EXPECT_EQ(out.height, 32);
        EXPECT_EQ(out.structure, 3);
    }
    EXPECT_EQ(stamps, (std::vector<int64_t>{1000, -1, 3000}));
    EXPECT_EQ(ends, (std::vector<int64_t>{51000, 49999, 53000}));
}

// The decoder works on a private copy of each access unit: the caller's bytes (here a unit with an
// emulation-prevention byte, which the NAL unit reader removes) are left exactly as they were.
TEST(FrontObjectTest, TheCallersInputStaysAsItWas) {
    Front front;
    const std::vector<uint8_t> original = {0, 0, 0, 1, 0x06, 0x05, 0x00, 0x00, 0x03, 0x01, 0x80};
    std::vector<uint8_t> input = original;
    VideoDecInput in;
    in.data = input.data();
    in.size = static_cast<int32_t>(input.size());
    VideoDecOutput out;
    front.mgr->Decode(&in, &out);
    EXPECT_EQ(out.consumed, in.size);
    EXPECT_EQ(input, original);
}

// Decode's results for the access units of a stream, and the pictures that came of them (drained too).
struct Results {
    std::vector<int> results;
    int pictures = 0;
};

Results DecodeResults(const std::vector<std::vector<uint8_t>>& units) {
    Front front;
    Results out;
    for (auto unit : units) {
        VideoDecInput input;
        input.data = unit.data();
        input.size = static_cast<int32_t>(unit.size());
        VideoDecOutput output;
        out.results.push_back(front.mgr->Decode(&input, &output));
        out.pictures += output.status != 0;
    }
    for (int drained = 0; drained < 100 && front.Decode({}).status != 0; ++drained)
        ++out.pictures;
    return out;
}

// A stream the decoder does not decode (a profile other than 66, 77 and 100, monochrome samples, data
// partitions) gives no picture, and Decode says so instead of returning as if all were well.
TEST(FrontObjectTest, SlicesOfAStreamItDoesNotDecodeAreRefusedWithAnError) {
    auto units = h264_test::SplitAccessUnits(
        h264_test::ReadFile(VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/baseline_cavlc.264"));
    ASSERT_FALSE(units.empty());
    const Results plain = DecodeResults(units);
    EXPECT_GT(plain.pictures, 0);
    EXPECT_TRUE(std::all_of(plain.results.begin(), plain.results.end(), [](int r) { return r == 0; }));

    const auto expectRefusedWhole = [](const std::vector<std::vector<uint8_t>>& stream) {
        const Results refused = DecodeResults(stream);
        EXPECT_EQ(refused.pictures, 0);
        EXPECT_FALSE(refused.results.empty());
        EXPECT_TRUE(std::all_of(refused.results.begin(), refused.results.end(),
                                [](int r) { return r == kDecodeUnsupportedStream; }));
    };
    auto otherProfile = units;
    for (auto& unit : otherProfile)
        for (const auto& [begin, end] : h264_test::NalUnitRanges(unit))
            if ((unit[begin] & 0x1f) == 7) unit[begin + 1] = 48;  // profile_idc
    expectRefusedWhole(otherProfile);
    expectRefusedWhole(h264_test::SplitAccessUnits(
        h264_test::ReadFile(VISTRELLE_SOURCE_DIR "/h264/tests/cases/monochrome-high.264")));

    auto partitioned = units;
    partitioned.back().insert(partitioned.back().end(), {0, 0, 0, 1, 0x62, 0x88, 0x80});  // partition A
    EXPECT_EQ(DecodeResults(partitioned).results.back(), kDecodeUnsupportedStream);
}

// A front object made without a hardware maker: configuring flag bit 0 makes no decoder and says so, each
// input tries again and gives no picture, and the surface operations answer as off the path.
TEST(FrontObjectTest, TheHardwarePathWithoutAMakerGivesNoPicture) {
    IVideoDecoder* decoder = nullptr;
    ASSERT_EQ(CreateH264Decoder(&decoder), 0);
    VideoDecConfig config;
    config.flags = kDecodeHardware;
    testing::internal::CaptureStdout();
    decoder->Configure(&config);
    std::vector<uint8_t> bytes = ThreePictures().front();
    VideoDecInput input;
    input.data = bytes.data();
    input.size = static_cast<int32_t>(bytes.size());
    VideoDecOutput output;
    EXPECT_EQ(decoder->Decode(&input, &output), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Create decoder failed!\nCreate decoder failed!\n");
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(static_cast<CH264Mgr*>(decoder)->HardwareDecoder(), nullptr);
    int surface = 0;
    EXPECT_EQ(decoder->GetSurface(&surface), 1);
    EXPECT_EQ(decoder->ReleaseSurface(0), 0);
    EXPECT_EQ(decoder->UnlockSurface(0), 0);
    decoder->Release();
}

// The maker handed to the front object makes the hardware path's decoder from the configuration, and that
// decoder takes every input.
struct CountingHardware final : HardwareDecoding {
    static inline int made = 0;
    static inline int32_t surfaces = 0;
    static inline int decoded = 0;
    static std::unique_ptr<HardwareDecoding> Make(const VideoDecConfig& config) {
        ++made;
        surfaces = config.surfaceCount;
        return std::make_unique<CountingHardware>();
    }
    int Reconfigure(const VideoDecConfig&) override { return 0; }
    void Decode(const VideoDecInput&, VideoDecOutput&) override { ++decoded; }
    int GetSurface(int*) override { return 0; }
    void ReleaseSurface(int) override {}
    void UnlockSurface(unsigned) override {}
};

TEST(FrontObjectTest, TheHardwarePathDecodesThroughTheMakerHandedIn) {
    IVideoDecoder* decoder = nullptr;
    ASSERT_EQ(CreateH264Decoder(&decoder, &CountingHardware::Make), 0);
    VideoDecConfig config;
    config.flags = kDecodeHardware;
    config.surfaceCount = 7;
    decoder->Configure(&config);
    EXPECT_EQ(CountingHardware::made, 1);
    EXPECT_EQ(CountingHardware::surfaces, 7);
    std::vector<uint8_t> bytes = ThreePictures().front();
    VideoDecInput input;
    input.data = bytes.data();
    input.size = static_cast<int32_t>(bytes.size());
    VideoDecOutput output;
    decoder->Decode(&input, &output);
    EXPECT_EQ(CountingHardware::decoded, 1);
    EXPECT_NE(static_cast<CH264Mgr*>(decoder)->HardwareDecoder(), nullptr);
    decoder->Release();
}

}  // namespace
