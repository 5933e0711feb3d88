// An x264 encoding decoded by the software decoder and through the whole hardware path: the pictures must
// be equal, implicitly weighted bi-prediction included.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/FfmpegExact.h"
#include "h264/hw/mb/tests/HardwarePathRig.h"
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

inline void ExpectSoftwareDecodersPictures(const EncodedCase& c) {
    const std::vector<uint8_t> stream = EncodeToBytes(c.encoding);
    ASSERT_FALSE(stream.empty());
    const auto software = SoftwarePictures(stream);
    ASSERT_EQ(software.size(), 12u);
    const HardwareRun hardware = DecodeOnTheHardwarePath(stream, software[0].width, software[0].height);
    EXPECT_TRUE(hardware.failures.empty()) << hardware.failures.front();
    EXPECT_TRUE(hardware.breaches.empty()) << hardware.breaches.front();
    EXPECT_EQ(hardware.damaged, 0);
    ASSERT_EQ(hardware.pictures.size(), software.size());
    for (std::size_t i = 0; i < software.size(); ++i)
        EXPECT_TRUE(hardware.pictures[i] == software[i].yuv) << "picture " << i << " in output order";
}

}  // namespace h264_hw_test
