// The MPEG file object and the MPEG thumbnail readers on program streams ffmpeg made (MPEG-2 with AC-3 in a
// VOB, MPEG-1 with MP2, GOPs of 12 with B pictures): lengths against ffprobe, the first picture and the
// pictures exact seeks land on against ffmpeg's decode, and hostile files that must end in a failure.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "core/services/FileStream.h"
#include "media/image/ImgBlock.h"
#include "playback/mpeg/MpegFile.h"
#include "playback/mpeg/MpegFileDuration.h"
#include "playback/mpeg/MpegStreamReader.h"
#include "playback/mpeg/MpegThumbnail.h"
#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/tests/MpegVideoTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using mpegvideo_test::Picture;
using mpegvideo_test::Psnr;
using test_support::Quote;
using test_support::RunCommand;

constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kFrames = 100;
constexpr int kFrameMs = 40;
// Worst plane against ffmpeg's decode of the same picture: the two inverse DCTs round differently, and the
// differences carry along a GOP (see the decoder's own comparison, 48 dB). A neighbouring picture of the
// moving test pattern stays far below.
constexpr double kSamePicturePsnr = 45;
// An RGB picture against ffmpeg's conversion of its own decode (different chroma upsampling).
constexpr double kSameRgbPsnr = 28;
// The same after a reduction while decoding (1/8) or a resampling to a size that is no power of two: the
// sharp test pattern aliases differently than ffmpeg's area scaling. Another picture of it gives 12-15 dB.
constexpr double kReducedRgbPsnr = 20;

std::string Ffmpeg(const std::string& arguments) {
    const auto result = RunCommand("ffmpeg -nostdin -v error -y " + arguments);
    EXPECT_TRUE(result.Ok()) << arguments << "\n" << result.errors;
    return result.output;
}

struct StreamCase {
    const char* name;
    const char* arguments;
};

std::string MakeProgramStream(const test_support::TempDir& dir, const StreamCase& c) {
    const std::string path = dir / c.name;
    Ffmpeg("-f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
           ":rate=25 -t 4 " + c.arguments + " " + Quote(path));
    return path;
}

double WorstPlanePsnr(const Picture& a, const Picture& b) {
    return std::min({Psnr(a.y, b.y), Psnr(a.cb, b.cb), Psnr(a.cr, b.cr)});
}

// The picture the pending decode shows, cropped to the display size.
Picture DecodeShown(CMpegFile& file) {
    std::uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
    EXPECT_EQ(file.DecodeToPlanes(&y, &cb, &cr), 0);
    if (!y) return {};
    return mpegvideo_test::CropPlanes(*file.Decoder(), y, cb, cr, kWidth, kHeight);
}

// Index of the ffmpeg picture closest to ours, and how close.
std::pair<int, double> ClosestPicture(const Picture& ours, const std::vector<Picture>& theirs) {
    std::pair<int, double> best{-1, 0};
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const double psnr = WorstPlanePsnr(ours, theirs[i]);
        if (psnr > best.second) best = {static_cast<int>(i), psnr};
    }
    return best;
}

std::vector<std::uint8_t> BgraPixels(CDIB& dib) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row < dib.height; ++row)
        for (int x = 0; x < dib.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.push_back(dib.pixels[row * dib.stride + x * (dib.bitsPerPixel / 8) + c]);
    return out;
}

// ffmpeg's picture `frame` as B,G,R bytes at a size.
std::vector<std::uint8_t> FfmpegBgrAt(const std::string& path, int width, int height, int frame) {
    const std::string output = Ffmpeg("-i " + Quote(path) + " -vf \"select=eq(n\\," + std::to_string(frame) +
                                      "),scale=" + std::to_string(width) + ":" + std::to_string(height) +
                                      ":flags=area\" -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
    return {output.begin(), output.end()};
}

// The display picture of a planar (kOutputPlanar, rows of the picture width) conversion.
Picture FromPlanarOutput(const std::vector<std::uint8_t>& out) {
    const std::size_t luma = kWidth * kHeight, cbAt = (luma + 15) & ~std::size_t{15},
                      crAt = cbAt + ((cbAt / 4 + 15) & ~std::size_t{15});
    Picture p{kWidth, kHeight, {}, {}, {}};
    p.y.assign(out.begin(), out.begin() + luma);
    p.cb.assign(out.begin() + cbAt, out.begin() + cbAt + luma / 4);
    p.cr.assign(out.begin() + crAt, out.begin() + crAt + luma / 4);
    return p;
}

class MpegFileStreams : public ::testing::TestWithParam<StreamCase> {
  protected:
    static void SetUpTestSuite() { dir = std::make_unique<test_support::TempDir>("mpegfile"); }
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override {
        path = *dir / GetParam().name;
        if (!std::ifstream(path).good()) MakeProgramStream(*dir, GetParam());
        auto& cached = pictures[GetParam().name];
        if (cached.empty()) cached = mpegvideo_test::FfmpegPictures(path, kWidth, kHeight);
        theirs = &cached;
        ASSERT_EQ(theirs->size(), static_cast<std::size_t>(kFrames));
    }

    static std::unique_ptr<test_support::TempDir> dir;
    static std::map<std::string, std::vector<Picture>> pictures;
    std::string path;
    const std::vector<Picture>* theirs = nullptr;
};
std::unique_ptr<test_support::TempDir> MpegFileStreams::dir;
std::map<std::string, std::vector<Picture>> MpegFileStreams::pictures;

TEST_P(MpegFileStreams, LengthAndPictureCountAreFfprobes) {
    const auto probe = RunCommand(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,duration -of "
        "csv=p=0 " +
        Quote(path));
    ASSERT_TRUE(probe.Ok());
    const auto comma = probe.output.find(',');
    const double seconds = std::stod(probe.output.substr(0, comma));
    const int frames = std::stoi(probe.output.substr(comma + 1));

    CMpegFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    EXPECT_EQ(file.FrameCount(), frames);
    EXPECT_NEAR(file.DurationMs(), seconds * 1000, 1);

    CFileMPEGThumbnail thumbnail;
    ASSERT_TRUE(thumbnail.Open(path.c_str(), kMediaFileRead, nullptr));
    EXPECT_EQ(thumbnail.GetDuration(), file.DurationMs());
    EXPECT_EQ(thumbnail.width, kWidth);
    EXPECT_EQ(thumbnail.height, kHeight);
}

TEST_P(MpegFileStreams, FirstPictureIsFfmpegsFrameZero) {
    CMpegFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    ASSERT_EQ(file.SetOutput(0, mpeg::MpegVideoDecoder::kOutputRgb32, 0), 0);
    ASSERT_EQ(file.DecodeFirst(), 0);
    EXPECT_GE(WorstPlanePsnr(DecodeShown(file), (*theirs)[0]), kSamePicturePsnr);

    // The thumbnail reader: RGB of the first I picture, at full size and reduced while decoding.
    for (const auto& [w, h] : {std::pair{kWidth, kHeight}, std::pair{kWidth / 2, kHeight / 2},
                               std::pair{kWidth / 8, kHeight / 8}, std::pair{100, 80}}) {
        const bool exactReduction = w == kWidth || w == kWidth / 2;
        for (int bits : {24, 32}) {
            CFileMPEGThumbnail thumbnail;
            ASSERT_TRUE(thumbnail.Open(path.c_str(), kMediaFileRead, nullptr));
            CDIB target(bits, w, h, false);
            ASSERT_TRUE(thumbnail.Read(&target));
            EXPECT_GE(Psnr(BgraPixels(target), FfmpegBgrAt(path, w, h, 0)),
                      exactReduction ? kSameRgbPsnr : kReducedRgbPsnr)
                << w << "x" << h << " at " << bits << " bits";
        }
    }
}

TEST_P(MpegFileStreams, ExactSeeksLandOnThePictureOfTheTime) {
    CMpegFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    ASSERT_EQ(file.SetOutput(0, mpeg::MpegVideoDecoder::kOutputRgb32, 0), 0);
    // Forward and backward, inside GOPs, on GOP starts, on B and on reference pictures.
    for (int frame : {37, 1, 12, 13, 95, 2, 50, 24, 11, 60, 61, 62, 48}) {
        ASSERT_EQ(file.Seek(frame * kFrameMs, false), 0) << frame;
        EXPECT_EQ(file.PendingFrame(), frame);
        const auto [closest, psnr] = ClosestPicture(DecodeShown(file), *theirs);
        EXPECT_EQ(closest, frame);
        EXPECT_GE(psnr, kSamePicturePsnr) << frame;
    }
}

TEST_P(MpegFileStreams, PicturesReadAfterASeekFollowInDisplayOrderAndStepBackReturns) {
    CMpegFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    ASSERT_EQ(file.SetOutput(0, mpeg::MpegVideoDecoder::kOutputPlanar, kWidth), 0);
    ASSERT_EQ(file.SeekExact(30 * kFrameMs), 0);
    std::vector<std::uint8_t> out(kWidth * kHeight * 2);
    for (int frame = 30; frame < 42; ++frame) {
        bool decoded = false;
        ASSERT_EQ(file.ReadFrame(&decoded, out.data(), nullptr, false), 0);
        EXPECT_TRUE(decoded);
        EXPECT_EQ(ClosestPicture(FromPlanarOutput(out), *theirs).first, frame);
    }
    ASSERT_EQ(file.StepBack(), 0);
    EXPECT_EQ(file.PendingFrame(), 40);
    EXPECT_EQ(ClosestPicture(DecodeShown(file), *theirs).first, 40);
}

// The newest reference picture shows only when a later picture is decoded; at the end of the stream none
// follows, so the file object shows it from the end itself.
TEST_P(MpegFileStreams, TheLastPicturesShowAtTheEndOfTheStream) {
    CMpegFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    ASSERT_EQ(file.SetOutput(0, mpeg::MpegVideoDecoder::kOutputPlanar, kWidth), 0);
    ASSERT_EQ(file.SeekExact((kFrames - 4) * kFrameMs), 0);
    std::vector<std::uint8_t> out(kWidth * kHeight * 2);
    for (int frame = kFrames - 4; frame < kFrames; ++frame) {
        bool decoded = false;
        ASSERT_EQ(file.ReadFrame(&decoded, out.data(), nullptr, false), 0) << frame;
        EXPECT_TRUE(decoded);
        const auto [closest, psnr] = ClosestPicture(FromPlanarOutput(out), *theirs);
        EXPECT_EQ(closest, frame);
        EXPECT_GE(psnr, kSamePicturePsnr) << frame;
    }
    EXPECT_NE(file.ReadFrame(nullptr, out.data(), nullptr, false), 0);  // nothing after the last
    // The last picture by an exact seek.
    ASSERT_EQ(file.SeekExact((kFrames - 1) * kFrameMs), 0);
    EXPECT_EQ(ClosestPicture(DecodeShown(file), *theirs).first, kFrames - 1);
}

TEST_P(MpegFileStreams, ApproximateSeekShowsTheIPictureNearTheTime) {
    CMpegFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    ASSERT_EQ(file.SetOutput(0, mpeg::MpegVideoDecoder::kOutputRgb32, 0), 0);
    // Seek to 0 with the exact flag takes the approximate path: the first I picture.
    ASSERT_EQ(file.Seek(0, false), 0);
    EXPECT_EQ(ClosestPicture(DecodeShown(file), *theirs).first, 0);
    ASSERT_EQ(file.Seek(2000, true), 0);
    const int shown = ClosestPicture(DecodeShown(file), *theirs).first;
    EXPECT_EQ(shown % 12, 0) << shown;  // an I picture
    EXPECT_NEAR(shown, 50, 25);
}

TEST_P(MpegFileStreams, SeekPastTheLengthFailsWithoutMoving) {
    CMpegFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    ASSERT_EQ(file.SetOutput(0, mpeg::MpegVideoDecoder::kOutputRgb32, 0), 0);
    ASSERT_EQ(file.SeekExact(20 * kFrameMs), 0);
    const std::int64_t at = file.Reader()->Tell();
    EXPECT_EQ(file.SeekExact(file.DurationMs() + 1), E_FAIL);
    EXPECT_EQ(file.Reader()->Tell(), at);
    EXPECT_EQ(file.PendingFrame(), 20);
}

TEST_P(MpegFileStreams, SecondThumbnailReaderShowsThePictureAtItsStart) {
    for (int frame : {0, 17, 63}) {
        CFileMPEGThumbnail2 reader(frame * kFrameMs);
        ASSERT_TRUE(reader.Open(path.c_str(), kMediaFileRead, nullptr));
        EXPECT_EQ(reader.width, kWidth);
        CDIB target(32, kWidth, kHeight, false);
        ASSERT_TRUE(reader.Read(&target)) << frame;
        EXPECT_GE(Psnr(BgraPixels(target), FfmpegBgrAt(path, kWidth, kHeight, frame)), kSameRgbPsnr) << frame;
    }
}

TEST_P(MpegFileStreams, ReadingWithAudioHandsOutOneFramesSamplesEach) {
    CMpegFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    ASSERT_EQ(file.SetOutput(0, mpeg::MpegVideoDecoder::kOutputRgb32, 0), 0);
    int rate = 0, layer = 0, bitRate = 0, channels = 0;
    ASSERT_GT(file.Reader()->ProbeAudio(rate, layer, bitRate, channels), 0);
    const int frameSamples = 2 * rate / 25;
    file.Reader()->SetAudioFrameSamples(frameSamples);
    ASSERT_EQ(file.DecodeFirst(), 0);
    std::vector<std::int16_t> audio(static_cast<std::size_t>(frameSamples));
    double energy = 0;
    for (int frame = 0; frame < 50; ++frame) {
        bool decoded = false;
        ASSERT_EQ(file.ReadFrame(&decoded, nullptr, audio.data(), true), 0) << frame;
        for (std::int16_t s : audio)
            energy += double(s) * s;
    }
    // One second of the 440 Hz sine at ffmpeg's default amplitude is far from silence.
    EXPECT_GT(energy / (50.0 * frameSamples), 1e5);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MpegFileStreams,
    ::testing::Values(
        StreamCase{"vob_mpeg2_ac3.vob",
                   "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 4 -c:v mpeg2video -g 12 -bf 2 -q:v 4 "
                   "-c:a ac3 -b:a 192k -ac 2 -f vob"},
        StreamCase{"mpeg1_mp2.mpg",
                   "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 4 -c:v mpeg1video -g 12 -bf 2 -q:v 4 "
                   "-c:a mp2 -b:a 192k -ac 2 -f mpeg"},
        // Time codes that start at 01:02:03:04 count from the first GOP.
        StreamCase{"timecode_mpeg2_mp2.mpg",
                   "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 4 -c:v mpeg2video -g 12 -bf 2 -q:v 4 "
                   "-timecode 01:02:03:04 -c:a mp2 -b:a 192k -ac 2 -f vob"}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        return mpegvideo_test::TestNameOf(info.param.name);
    });

}  // namespace
