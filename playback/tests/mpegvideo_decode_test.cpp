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
    // Worst plane of any picture, in dB. The two decoders' inverse DCTs round differently, so intra pictures
    // differ in the last bit here and there (MPEG-1 and intra MPEG-2: 52-55 dB and more); predicted pictures
    // carry those differences along a group of pictures, all the more without mismatch control (48 dB).
    double minimumPsnr;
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
        StreamCase{"mpeg1_ibp.m1v", 176, 144, 12, "-c:v mpeg1video -q:v 3 -bf 2 -g 6 -f mpeg1video", 52},
        StreamCase{"mpeg1_fine_odd.m1v", 90, 66, 8, "-c:v mpeg1video -q:v 1 -bf 1 -g 4 -f mpeg1video", 52},
        StreamCase{"mpeg2_intra.m2v", 176, 144, 4, "-c:v mpeg2video -q:v 3 -g 1 -f mpeg2video", 55},
        StreamCase{"mpeg2_intra_tables.m2v", 176, 144, 4,
                   "-c:v mpeg2video -q:v 2 -g 1 -intra_vlc 1 -alternate_scan 1 -non_linear_quant 1 -qmax 28 "
                   "-f mpeg2video",
                   55},
        StreamCase{"mpeg2_ibbp.m2v", 176, 144, 12, "-c:v mpeg2video -q:v 4 -bf 2 -g 12 -f mpeg2video", 48},
        StreamCase{
            "mpeg2_ibbp_tables.m2v", 176, 144, 12,
            "-c:v mpeg2video -q:v 4 -bf 2 -g 12 -intra_vlc 1 -alternate_scan 1 -non_linear_quant 1 -qmax 28 "
            "-f mpeg2video",
            48},
        StreamCase{"mpeg2_interlaced.m2v", 178, 98, 12,
                   "-c:v mpeg2video -q:v 3 -bf 2 -g 6 -flags +ilme+ildct -top 1 -f mpeg2video", 48},
        StreamCase{"mpeg2_interlaced_bff.m2v", 352, 288, 12,
                   "-c:v mpeg2video -b:v 2M -bf 2 -g 12 -flags +ilme+ildct -top 0 -f mpeg2video", 48}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        return mpegvideo_test::TestNameOf(info.param.name);
    });

}  // namespace
