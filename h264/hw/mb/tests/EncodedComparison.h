// An x264 encoding decoded by the software decoder and through the whole hardware path: the pictures must
// be equal, except that with implicit weighted bi-prediction (which travels in no record) the bi-predicted
// pictures differ while the intra picture stays equal.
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
    bool implicitWeights;  // weighted_bipred_idc 2: the listed gap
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
    int same = 0;
    for (std::size_t i = 0; i < software.size(); ++i) {
        same += hardware.pictures[i] == software[i].yuv;
        if (!c.implicitWeights) {
            EXPECT_TRUE(hardware.pictures[i] == software[i].yuv) << "picture " << i << " in output order";
        }
    }
    if (c.implicitWeights) {
        EXPECT_GE(same, 1);  // the intra picture at least
        EXPECT_LT(same, static_cast<int>(software.size()));
    }
}

}  // namespace h264_hw_test
