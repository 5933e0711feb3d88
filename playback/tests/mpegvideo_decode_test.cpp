// Whole streams made by ffmpeg, decoded by our MPEG-1/2 video decoder and compared with ffmpeg's decode.
#include <gtest/gtest.h>

#include "playback/tests/MpegVideoTestSupport.h"

namespace {

using mpegvideo_test::DecodeAll;
using mpegvideo_test::FfmpegPictures;
using mpegvideo_test::MakeStream;
using mpegvideo_test::ReadBytes;
using mpegvideo_test::WorstPsnr;

struct StreamCase {
    const char* name;
    int width;
    int height;
    int frames;
    const char* encoderArgs;
    double minimumPsnr;  // worst plane of any picture, in dB
};

class MpegVideoDecodeTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MpegVideoDecodeTest, PicturesMatchFfmpegDecode) {
    const StreamCase& c = GetParam();
    test_support::TempDir dir("mpegvideo");
    const std::string path = MakeStream(dir, c.name, c.width, c.height, c.frames, c.encoderArgs);
    const auto theirs = FfmpegPictures(path, c.width, c.height);
    const auto ours = DecodeAll(ReadBytes(path));
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(c.frames));
    ASSERT_EQ(ours.size(), theirs.size());
    const double worst = WorstPsnr(ours, theirs);
    RecordProperty("worst_psnr_db", std::to_string(worst));
    EXPECT_GE(worst, c.minimumPsnr);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MpegVideoDecodeTest,
    ::testing::Values(
        StreamCase{"mpeg1_ibp.m1v", 176, 144, 12, "-c:v mpeg1video -q:v 3 -bf 2 -g 6 -f mpeg1video", 45},
        StreamCase{"mpeg2_intra.m2v", 176, 144, 4, "-c:v mpeg2video -q:v 3 -g 1 -f mpeg2video", 45},
        StreamCase{"mpeg2_interlaced.m2v", 178, 98, 12,
                   "-c:v mpeg2video -q:v 3 -bf 2 -g 6 -flags +ilme+ildct -top 1 -f mpeg2video", 40}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
