// Pictures of x264 streams as ffmpeg decodes them with non-reference pictures left unfiltered (the decoder
// deblocks reference pictures only), and the checks that set the decoder's pictures against them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "tests/support/Commands.h"

namespace h264_test {

struct Encoding {
    const char* name;
    const char* size;
    const char* profile;
    const char* params;
    const char* filter;  // extra video filter, or ""
};

// ffmpeg's pictures of the stream, one after another, as raw 4:2:0; skipLoopFilter names the pictures
// ffmpeg leaves unfiltered ("noref", or "all").
inline std::vector<uint8_t> FfmpegYuv(const std::string& file, const std::string& skipLoopFilter = "noref") {
    const auto result = test_support::RunCommand(
        "ffmpeg -v error -nostdin -threads 1 -flags2 +showall -skip_loop_filter " + skipLoopFilter + " -i " +
        test_support::Quote(file) + " -f rawvideo -pix_fmt yuv420p -");
    EXPECT_TRUE(result.Ok());
    return std::vector<uint8_t>(result.output.begin(), result.output.end());
}

// Encodes 12 pictures of a noisy blend of two test sources with x264.
inline void Encode(const Encoding& e, const std::string& file) {
    const std::string filter = std::string("[0][1]blend=all_mode=average,noise=alls=12:allf=t") +
                               (*e.filter ? std::string(",") + e.filter : std::string());
    const auto made = test_support::RunCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::string(e.size) +
        ":rate=25 -f lavfi -i mandelbrot=size=" + e.size + ":rate=25 -filter_complex '" + filter +
        "' -frames:v 12 -pix_fmt yuv420p -c:v libx264 -profile:v " + e.profile + " -x264-params " + e.params +
        " -bitexact -f h264 " + test_support::Quote(file) + " 2>&1");
    ASSERT_TRUE(made.Ok()) << made.output;
}

// The decoder's pictures of the stream through the video-decoder interface.
inline std::vector<OutputFrame> DecodeFile(const std::string& file) {
    return DecodeAccessUnits(SplitAccessUnits(ReadFile(file)),
                             [](size_t i) { return static_cast<int64_t>(i) * 400000; });
}

// Every picture handed out intact and, one after another, the bytes ffmpeg writes.
inline void ExpectFramesEqual(const std::vector<OutputFrame>& frames, const std::vector<uint8_t>& expected) {
    size_t offset = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& frame = frames[i];
        EXPECT_EQ(frame.status, 1) << "picture " << i;
        ASSERT_LE(offset + frame.yuv.size(), expected.size()) << "picture " << i;
        EXPECT_TRUE(
            std::equal(frame.yuv.begin(), frame.yuv.end(), expected.begin() + static_cast<ptrdiff_t>(offset)))
            << "picture " << i << " differs";
        offset += frame.yuv.size();
    }
    EXPECT_EQ(offset, expected.size());
    EXPECT_GT(frames.size(), 0u);
}

inline void ExpectSameAsFfmpeg(const std::string& file) {
    ExpectFramesEqual(DecodeFile(file), FfmpegYuv(file));
}

}  // namespace h264_test
