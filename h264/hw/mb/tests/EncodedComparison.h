// An x264 encoding decoded by the software decoder and through the whole hardware path: the pictures must
// be equal, implicitly weighted bi-prediction included; and ffmpeg's pictures without the loop filter, for
// streams made with it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/FfmpegExact.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace h264_hw_test {

// The encoding's bytes (12 pictures; see h264_test::Encode).
inline std::vector<uint8_t> EncodeToBytes(const h264_test::Encoding& encoding) {
    test_support::TempDir dir("hwpath");
    const std::string file = dir.File(std::string(encoding.name) + ".264");
    h264_test::Encode(encoding, file);
    return h264_test::ReadFile(file);
}

inline std::vector<h264_test::OutputFrame> SoftwarePictures(const std::vector<uint8_t>& stream) {
    return h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(stream),
                                        [](std::size_t i) { return static_cast<int64_t>(i); });
}

struct EncodedCase {
    h264_test::Encoding encoding;
};

// The run decoded every picture, without a fault, to the software decoder's pictures.
inline void ExpectThePictures(const HardwareRun& hardware,
                              const std::vector<h264_test::OutputFrame>& software) {
    EXPECT_TRUE(hardware.failures.empty()) << hardware.failures.front();
    EXPECT_TRUE(hardware.breaches.empty()) << hardware.breaches.front();
    EXPECT_EQ(hardware.damaged, 0);
    ASSERT_EQ(hardware.pictures.size(), software.size());
    for (std::size_t i = 0; i < software.size(); ++i)
        EXPECT_TRUE(hardware.pictures[i] == software[i].yuv) << "picture " << i << " in output order";
}

inline void ExpectSoftwareDecodersPictures(const EncodedCase& c) {
    const std::vector<uint8_t> stream = EncodeToBytes(c.encoding);
    ASSERT_FALSE(stream.empty());
    const auto software = SoftwarePictures(stream);
    ASSERT_EQ(software.size(), 12u);
    ExpectThePictures(DecodeOnTheHardwarePath(stream, software[0].width, software[0].height), software);
}

// ffmpeg's pictures of the stream without the loop filter, each at its own size, one after another.
inline std::vector<uint8_t> FfmpegUnfiltered(const std::string& file) {
    const auto result = test_support::RunCommand(
        "ffmpeg -v error -nostdin -threads 1 -flags2 +showall -skip_loop_filter all -i " +
        test_support::Quote(file) + " -autoscale 0 -f rawvideo -pix_fmt yuv420p -");
    EXPECT_TRUE(result.Ok());
    return std::vector<uint8_t>(result.output.begin(), result.output.end());
}

// The run's pictures against ffmpeg's, one after another; pictures reported damaged (`damaged` by their
// place in output order) are compared by size only, as ffmpeg conceals what is missing.
inline void ExpectFfmpegsPictures(const HardwareRun& run, const std::vector<uint8_t>& expected,
                                  const std::vector<std::size_t>& damaged = {}) {
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_TRUE(run.breaches.empty()) << run.breaches.front();
    EXPECT_EQ(run.damaged, static_cast<int>(damaged.size()));
    std::size_t offset = 0;
    for (std::size_t i = 0; i < run.pictures.size(); ++i) {
        const std::vector<uint8_t>& picture = run.pictures[i];
        ASSERT_LE(offset + picture.size(), expected.size()) << "picture " << i;
        if (std::find(damaged.begin(), damaged.end(), i) == damaged.end()) {
            EXPECT_TRUE(std::equal(picture.begin(), picture.end(),
                                   expected.begin() + static_cast<std::ptrdiff_t>(offset)))
                << "picture " << i << " in output order";
        }
        offset += picture.size();
    }
    EXPECT_EQ(offset, expected.size());
}

}  // namespace h264_hw_test
