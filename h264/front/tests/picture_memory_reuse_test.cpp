// Picture stores whose memory another decoder of the process used before: a damaged stream, whose missing
// macroblocks show what a store held before its first picture, gives exactly the pictures it gives in a
// fresh process, after a decoder of the same picture size (its stores given back and taken again) and after
// one of another size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "h264/front/AlignedMemory.h"
#include "h264/front/H264Mgr.h"
#include "h264/front/tests/DecoderHarness.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using h264_test::OutputFrame;

// x264's pictures of a noisy blend of two test sources (the second flipped when `flipped`).
std::vector<uint8_t> Encode(const std::string& size, const std::string& params, bool flipped,
                            const std::string& file) {
    const std::string filter =
        std::string("[0][1]blend=all_mode=average,noise=alls=12:allf=t") + (flipped ? ",hflip,vflip" : "");
    const auto made = test_support::RunCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc=size=" + size +
        ":rate=25 -f lavfi -i mandelbrot=size=" + size + ":rate=25 -filter_complex '" + filter +
        "' -frames:v 6 -pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params " + params +
        " -bitexact -f h264 " + test_support::Quote(file) + " 2>&1");
    EXPECT_TRUE(made.Ok()) << made.output;
    return test_support::ReadFileBytes(file);
}

// The stream with its first picture cut short (the lower part of the IDR picture is missing, so the store
// it went to shows through) and bytes of a later picture overwritten.
std::vector<uint8_t> Damaged(const std::vector<uint8_t>& stream) {
    auto units = h264_test::SplitAccessUnits(stream);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < units.size(); ++i) {
        auto& unit = units[i];
        if (i == 0) unit.resize(unit.size() * 11 / 20);
        if (i == 3)
            for (size_t at = unit.size() / 2; at < unit.size(); at += unit.size() / 7)
                unit[at] ^= 0x5a;
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

// Every picture of the stream, decoded without workers (the path whose stores follow the stream alone).
std::vector<OutputFrame> DecodePlain(const std::vector<uint8_t>& stream) {
    CH264Mgr mgr;
    VideoDecConfig config;
    config.flags = kDecodeOneAccessUnit;
    mgr.Configure(&config);
    return h264_test::DecodeAccessUnits(
        h264_test::SplitAccessUnits(stream), [](size_t i) { return static_cast<int64_t>(i); }, &mgr);
}

// The statuses of the pictures, one letter each ("1" intact, "2" damaged).
std::string Statuses(const std::vector<OutputFrame>& frames) {
    std::string statuses;
    for (const auto& frame : frames)
        statuses += std::to_string(frame.status);
    return statuses;
}

// Body of the fresh process below: decodes the stream file VISTRELLE_REUSE_STREAM, writes its pictures to
// VISTRELLE_REUSE_YUV and prints their statuses.
TEST(PictureMemoryReuseChild, DISABLED_DecodeInAFreshProcess) {
    const char* stream = std::getenv("VISTRELLE_REUSE_STREAM");
    const char* yuv = std::getenv("VISTRELLE_REUSE_YUV");
    ASSERT_TRUE(stream && yuv);
    const auto frames = DecodePlain(test_support::ReadFileBytes(stream));
    h264_test::WriteYuv(yuv, frames);
    std::printf("statuses %s\n", Statuses(frames).c_str());
}

struct FreshProcessPictures {
    std::string statuses;
    std::vector<uint8_t> yuv;
};

FreshProcessPictures DecodeInAFreshProcess(const std::string& stream, const std::string& yuv) {
    const auto result = test_support::RunCommand(
        "VISTRELLE_REUSE_STREAM=" + test_support::Quote(stream) +
        " VISTRELLE_REUSE_YUV=" + test_support::Quote(yuv) + " /proc/" + std::to_string(getpid()) +
        "/exe --gtest_also_run_disabled_tests "
        "--gtest_filter=PictureMemoryReuseChild.DISABLED_DecodeInAFreshProcess");
    EXPECT_TRUE(result.Ok()) << result.output << result.errors;
    const size_t at = result.output.find("statuses ");
    EXPECT_NE(at, std::string::npos) << result.output;
    if (at == std::string::npos) return {};
    const size_t end = result.output.find('\n', at);
    return {result.output.substr(at + 9, end - at - 9), test_support::ReadFileBytes(yuv)};
}

void ExpectPicturesOf(const std::vector<OutputFrame>& frames, const FreshProcessPictures& fresh) {
    EXPECT_EQ(Statuses(frames), fresh.statuses);
    std::vector<uint8_t> yuv;
    for (const auto& frame : frames)
        yuv.insert(yuv.end(), frame.yuv.begin(), frame.yuv.end());
    EXPECT_TRUE(yuv == fresh.yuv) << "the pictures differ from the fresh process's";
}

class PictureMemoryReuse : public testing::TestWithParam<const char*> {};

// 1280x720 stores are over 2 MiB: mappings of their own, kept when a decoder gives them back where huge pages
// are usable.
TEST_P(PictureMemoryReuse, ADamagedStreamGivesTheFreshProcesssPicturesAfterOtherDecoders) {
    test_support::TempDir dir("reuse");
    const std::string file = dir.File("damaged.264");
    const std::vector<uint8_t> damaged = Damaged(Encode("1280x720", GetParam(), false, dir.File("s.264")));
    test_support::WriteFileBytes(file, damaged);
    const FreshProcessPictures fresh = DecodeInAFreshProcess(file, dir.File("fresh.yuv"));
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(fresh.statuses.find('2'), std::string::npos) << "the stream should have damaged pictures";
    ASSERT_EQ(fresh.statuses[0], '2');

    // Another stream of the same size fills stores that the damaged stream's decoder then takes.
    const std::vector<uint8_t> sameSize = Encode("1280x720", GetParam(), true, dir.File("same.264"));
    ASSERT_GT(DecodePlain(sameSize).size(), 0u);
    if (DecoderHugePagesUsable()) {
        EXPECT_GT(DecoderBlocksKeptBytes(), 0u);
    }
    ExpectPicturesOf(DecodePlain(damaged), fresh);
    // Its own stores again, holding the damaged pictures.
    ExpectPicturesOf(DecodePlain(damaged), fresh);

    const std::vector<uint8_t> otherSize = Encode("1440x800", GetParam(), true, dir.File("other.264"));
    ASSERT_GT(DecodePlain(otherSize).size(), 0u);
    ExpectPicturesOf(DecodePlain(damaged), fresh);
}

INSTANTIATE_TEST_SUITE_P(Encodings, PictureMemoryReuse,
                         testing::Values("cabac=0:bframes=2:ref=2",
                                         "cabac=1:interlaced=1:tff=1:bframes=2:ref=2"),
                         [](const auto& info) { return info.index == 0 ? "Frames" : "Mbaff"; });

}  // namespace
