// The MPEG video item over the system's own MPEG stack: the video standard of VCD, SVCD and DVD formats,
// the extensions it opens, its record from a file ffmpeg made (length, size, codecs, thumbnail), playback
// frames with their audio after a start position, and clip mode through the frame reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "media/image/ImgBlock.h"
#include "media/text/CaptionRenderer.h"
#include "playback/MpegVideoItem.h"
#include "playback/VideoItem.h"
#include "playback/mpeg/MpegPsFrameReader.h"
#include "playback/tests/MpegVideoTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::Quote;
using test_support::RunCommand;

TEST(MpegVideoStandard, VcdSvcdAndDvdFormats) {
    struct Case {
        bool mpeg2;
        int rate, width, height, standard, formatKind;
    };
    // In the expected columns, standard is 1 for a PAL size, 2 for an NTSC size and 0 when the
    // size or the audio rate does not fit. The format kind follows the MPEG version alone, 1 for
    // MPEG-2 and 2 for MPEG-1, and is filled in even when the standard is 0.
    const Case cases[] = {
        {false, 44100, 352, 240, 2, 2},                                 // VCD NTSC
        {false, 44100, 352, 288, 1, 2},                                 // VCD PAL
        {false, 48000, 352, 288, 0, 2},                                 // not VCD audio
        {false, 44100, 320, 240, 0, 2}, {true, 44100, 480, 480, 2, 1},  // SVCD NTSC
        {true, 44100, 480, 576, 1, 1},                                  // SVCD PAL
        {true, 48000, 720, 480, 2, 1},                                  // DVD NTSC
        {true, 48000, 704, 480, 2, 1},  {true, 48000, 352, 240, 2, 1},
        {true, 48000, 720, 576, 1, 1},                                  // DVD PAL
        {true, 48000, 352, 576, 1, 1},  {true, 48000, 640, 480, 0, 1},  // not a DVD size
        {true, 44100, 720, 576, 0, 1},                                  // not DVD audio
    };
    for (const Case& c : cases) {
        const mpeg::VideoStandard standard = mpeg::ClassifyVideoStandard(c.mpeg2, c.rate, c.width, c.height);
        EXPECT_EQ(standard.standard, c.standard) << c.width << "x" << c.height << " at " << c.rate;
        EXPECT_EQ(standard.formatKind, c.formatKind) << c.width << "x" << c.height;
    }
    EXPECT_TRUE(mpeg::IsDvdResolution(704, 576));
    EXPECT_FALSE(mpeg::IsDvdResolution(704, 288));
}

TEST(MpegVideoItemExtensions, TheMpegExtensionsInAnyCase) {
    // The last entry has a dot in its directory name as well, so only the extension of the file
    // name may decide.
    for (const char* path : {"a.mpg", "b.MPG", "c.Mpeg", "d.vob", "e.DAT", "f.mod", "/x.y/g.mpg"})
        EXPECT_TRUE(mpeg::HasMpegExtension(path)) << path;
    // These cover a bare name without a dot, a matching extension on a directory, a matching
    // extension that is not the last one, and an empty path.
    for (const char* path : {"a.mp4", "mpg", "/dir.mpg/file", "a.mpg.bak", "a.m2v", ""})
        EXPECT_FALSE(mpeg::HasMpegExtension(path)) << path;
}

// ffmpeg's pictures as B,G,R bytes, converted with the equations the decoder's RGB output uses (luma taken
// as full range).
std::vector<std::vector<std::uint8_t>> FfmpegRgbFrames(const std::string& path, int width, int height) {
    // Passthrough keeps ffmpeg from repeating or dropping pictures to hold a rate, so an index
    // into the result is the picture's number in the file.
    const auto result = RunCommand("ffmpeg -nostdin -v error -i " + Quote(path) +
                                   " -vf scale=in_range=pc:out_range=pc -fps_mode passthrough -f rawvideo "
                                   "-pix_fmt bgr24 -");
    EXPECT_TRUE(result.Ok()) << result.errors;
    const std::size_t frameBytes = static_cast<std::size_t>(3 * width * height);
    std::vector<std::vector<std::uint8_t>> frames;
    // Raw video has no separators, so the output is cut every 3 * width * height bytes; a partial
    // picture at the end is left out.
    for (std::size_t at = 0; at + frameBytes <= result.output.size(); at += frameBytes)
        frames.emplace_back(result.output.begin() + static_cast<std::ptrdiff_t>(at),
                            result.output.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
    return frames;
}

// Which of ffmpeg's pictures a 32-bit block shows (-1 when none is close).
int ClosestFrame(CDIB& block, const std::vector<std::vector<std::uint8_t>>& frames) {
    // The block's fourth byte per pixel and any row padding are skipped, which gives the same
    // packed B,G,R layout as the bgr24 frames.
    std::vector<std::uint8_t> bgr;
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.width; ++x)
            for (int c = 0; c < 3; ++c)
                bgr.push_back(block.pixels[y * block.stride + 4 * x + c]);
    int best = -1;
    double bestPsnr = 25;  // another picture of the moving pattern stays far below
    // The comparison is strict, so of two equally close pictures the earlier one wins.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const double psnr = mpegvideo_test::Psnr(bgr, frames[i]);
        if (psnr > bestPsnr) best = static_cast<int>(i), bestPsnr = psnr;
    }
    return best;
}

// The surface a frame was drawn into is not black in its middle row (the frame is fitted to the display
// aspect, with bands around it).
bool HasPictureInTheMiddle(CDIB& block) {
    // The middle row is used because the bands of a fitted picture lie at the edges, where black
    // is correct.
    const std::uint8_t* row = block.pixels + block.height / 2 * block.stride;
    // A pixel counts as lit when its three channels add up to more than 60, so near-black noise
    // does not count; more than half the row must be lit.
    int lit = 0;
    for (int x = 0; x < block.width; ++x)
        lit += row[4 * x] + row[4 * x + 1] + row[4 * x + 2] > 60;
    return lit > block.width / 2;
}

class MpegVideoItemTest : public ::testing::Test {
  protected:
    std::string Make(const std::string& name, const std::string& arguments) {
        const std::string path = dir / name;
        const auto made = RunCommand("ffmpeg -nostdin -v error -y " + arguments + " " + Quote(path));
        // This is a non-fatal check because gtest's ASSERT macros only work in functions that
        // return void. After a failed ffmpeg run the path is still returned and the caller's own
        // checks fail in turn.
        EXPECT_TRUE(made.Ok()) << made.errors;
        return path;
    }
    std::string MakeVcd() {
        // Two seconds at 30000/1001 pictures per second give 60 pictures, which last 60 * 1001 /
        // 30 = 2002 ms. The upper-case extension is used by the extension test.
        return Make(
            "vcd.MPG",
            "-f lavfi -i testsrc2=size=352x240:rate=30000/1001 -f lavfi -i sine=sample_rate=44100 -t 2 "
            "-c:v mpeg1video -g 15 -bf 2 -q:v 3 -c:a mp2 -ar 44100 -ac 2 -b:a 224k -f mpeg");
    }
    std::string MakeDvd() {
        // The 50 pictures last 40 ms each, 2000 ms in all. The 16:9 display aspect differs from
        // the stored 5:4, so a test can tell which of the two a result was computed from.
        return Make("dvd.vob",
                    "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 "
                    "-c:v mpeg2video -g 12 -bf 2 -q:v 4 -aspect 16:9 -c:a ac3 -ac 2 -f vob");
    }
    // Only the rate and the output format are set. Clip mode also compares the picture size, so
    // its test fills in width and height itself.
    static FrameFormat Rgb(double rate) {
        FrameFormat format;
        format.frameRate = rate;
        format.outputFormat = 0;
        return format;
    }

    test_support::TempDir dir{"mpegitem"};
};

TEST_F(MpegVideoItemTest, ARecordFromTheFileAndAThumbnailFittedIntoTheBox) {
    struct Case {
        std::string path;
        int width, height, duration, videoCodec, audioCodec, audioRate;
    };
    // The codec numbers go with the encoders chosen in MakeVcd and MakeDvd: 1 and 0x15000 for
    // mpeg1video with mp2, 2 and 0x15003 for mpeg2video with ac3.
    const Case cases[] = {{MakeVcd(), 352, 240, 2002, 1, 0x15000, 44100},
                          {MakeDvd(), 720, 576, 2000, 2, 0x15003, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CMpegVideoItem item(c.path.c_str());
        ASSERT_EQ(item.LoadThumbnail(160, 160, FALSE, FALSE, 0, 0, 10), 1);
        EXPECT_EQ(item.width, c.width);
        EXPECT_EQ(item.height, c.height);
        EXPECT_NEAR(item.av.duration, c.duration, 1);
        EXPECT_EQ(item.av.videoCodecId, c.videoCodec);
        EXPECT_EQ(item.av.audioCodecId, c.audioCodec);
        EXPECT_EQ(item.av.audioFreq, c.audioRate);
        EXPECT_EQ(item.av.audioChannels, 2);
        ASSERT_TRUE(item.decodedPicture);
        EXPECT_EQ(item.decodedPicture->width, 160);
        // The height follows the stored size in integer arithmetic: 160 * 240 / 352 = 109 for the
        // VCD and 160 * 576 / 720 = 128 for the DVD, whatever its display aspect.
        EXPECT_EQ(item.decodedPicture->height, 160 * c.height / c.width);
        // Too short for the import's minimum, too small for the asked size.
        CMpegVideoItem shortItem(c.path.c_str());
        EXPECT_EQ(shortItem.LoadThumbnail(0, 0, FALSE, FALSE, 0, 0, 60000), 0);
        CMpegVideoItem smallItem(c.path.c_str());
        // A video under the minimum size still returns 1 here and only goes without a picture,
        // whereas CVideoItem returns 0 for the same case.
        EXPECT_EQ(smallItem.LoadThumbnail(160, 160, FALSE, FALSE, 1000, 0, 10), 1);
        EXPECT_FALSE(smallItem.decodedPicture);
    }
}

TEST_F(MpegVideoItemTest, PlaybackFramesFollowTheStartWithOneFramesAudioEach) {
    const std::string path = MakeVcd();
    const auto theirs = FfmpegRgbFrames(path, 352, 240);
    ASSERT_EQ(theirs.size(), 60u);

    CMpegVideoItem item(path.c_str());
    FrameFormat format = Rgb(30000.0 / 1001);
    ASSERT_TRUE(item.Open(0, &format, 0, -1, nullptr, nullptr));
    EXPECT_EQ(item.videoStandard, 2);
    EXPECT_EQ(item.formatKind, 2);
    EXPECT_EQ(item.AudioRate(), 44100);
    // One frame lasts 44100 * 1001 / 30000 = 1471.47 samples, cut to 1471, and the field counts
    // both channels: 2942. At two bytes a sample this makes the 4 * 1471 bytes of audio expected
    // from each read.
    EXPECT_EQ(item.samplesPerFrame, 2 * 1471);
    // Picture 20 begins at 667.3 ms and the start is cut to 667, so the first read delivers
    // picture 21.
    ASSERT_TRUE(item.Start(0, 20 * 1001 / 30, 0, 0));
    // The frame block holds the picture just read: which of ffmpeg's pictures is it.
    CDIB surface(32, 352, 240, false);
    std::vector<std::uint8_t> audio(2 * item.samplesPerFrame);
    // The position moves on by the whole 33 ms of frameMs and not by the exact 33.37: picture 21
    // reports 667 + 33 = 700, and picture 29 reports 667 + 9 * 33 = 964.
    for (int frame = 21; frame < 30; ++frame) {
        int got = 0, audioBytes = 0, spare = 0, position = 0, doNotDraw = 0, frameMs = 0;
        ASSERT_EQ(item.ReadFrame(&surface, &got, audio.data(), &audioBytes, &spare, &position, &doNotDraw,
                                 &frameMs),
                  0);
        EXPECT_EQ(got, 1);
        EXPECT_EQ(audioBytes, 4 * 1471);
        EXPECT_EQ(frameMs, 33);
        EXPECT_EQ(position, (frame - 20) * 33 + 20 * 1001 / 30);
        EXPECT_EQ(ClosestFrame(*static_cast<CDIB*>(item.GetFrameBlock()), theirs), frame);
        EXPECT_TRUE(HasPictureInTheMiddle(surface));
    }
    // Two frames back from the last one shown lands on that frame.
    ASSERT_TRUE(item.Seek(27 * 1001 / 30 + 1));
    EXPECT_EQ(ClosestFrame(*static_cast<CDIB*>(item.GetFrameBlock()), theirs), 27);
    // Back to an earlier frame, and the frame block shows it.
    ASSERT_TRUE(item.Seek(5 * 1001 / 30 + 1));
    ASSERT_TRUE(item.GetFrameBlock());
    // A new surface is used so that a picture left by the earlier reads cannot satisfy the check.
    CDIB redrawn(32, 352, 240, false);
    EXPECT_EQ(ClosestFrame(*static_cast<CDIB*>(item.GetFrameBlock()), theirs), 5);
    EXPECT_EQ(item.Redraw(&redrawn), 0);
    EXPECT_TRUE(HasPictureInTheMiddle(redrawn));
}

}  // namespace

namespace {

TEST_F(MpegVideoItemTest, AStreamWithoutAudioIsPacedAt44100Hz) {
    const std::string path = Make(
        "silent.mpg", "-f lavfi -i testsrc2=size=176x144:rate=25 -t 1 -c:v mpeg2video -g 12 -bf 2 -f vob");
    CMpegVideoItem item(path.c_str());
    FrameFormat format = Rgb(25);
    ASSERT_TRUE(item.Open(0, &format, 0, -1, nullptr, nullptr));
    EXPECT_FALSE(item.hasAudio);
    EXPECT_EQ(item.AudioRate(), 0);
    EXPECT_EQ(item.samplesPerFrame, 2 * 1764);
    FrameFormat audio;
    ASSERT_TRUE(item.GetAudioFormat(&audio));
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.channels, 2);
    ASSERT_TRUE(item.Start(0, 0, 0, 0));
    CDIB surface(32, 176, 144, false);
    std::vector<std::uint8_t> buffer(4 * 1764);
    // The audio size starts at -1 so that the 0 checked below has to be written by ReadFrame.
    int got = 0, audioBytes = -1, spare = 0, position = 0, doNotDraw = 0, frameMs = 0;
    ASSERT_EQ(
        item.ReadFrame(&surface, &got, buffer.data(), &audioBytes, &spare, &position, &doNotDraw, &frameMs),
        0);
    EXPECT_EQ(audioBytes, 0);
    // The position after a read is the end of the frame just delivered: one frame of 1000 / 25 =
    // 40 ms after the start at 0.
    EXPECT_EQ(position, 40);
}

TEST_F(MpegVideoItemTest, OnlyMpegExtensionsOpenWhenTheTypeIsNotSet) {
    const std::string path = MakeVcd();
    const std::string renamed = dir / "vcd.mp4";
    // The copy has the same bytes, so only the name can make the first Open below fail.
    std::filesystem::copy_file(path, renamed);
    FrameFormat format = Rgb(29.97);
    CMpegVideoItem other(renamed.c_str());
    EXPECT_FALSE(other.Open(0, &format, 0, -1, nullptr, nullptr));
    EXPECT_EQ(other.readMode, 0);
    // A set file type opens whatever the name.
    CMpegVideoItem typed(renamed.c_str());
    typed.fileType = 0x100;
    EXPECT_TRUE(typed.Open(0, &format, 0, -1, nullptr, nullptr));
    CMpegVideoItem upper(path.c_str());
    EXPECT_TRUE(upper.Open(0, &format, 0, -1, nullptr, nullptr));
}

TEST_F(MpegVideoItemTest, ClipModeHandsOutTheCodedPicturesOfTheRange) {
    const std::string path = MakeDvd();
    CMpegVideoItem item(path.c_str());
    FrameFormat format = Rgb(25);
    format.width = 720;
    format.height = 576;
    // Open writes back the range it really uses, which may differ from the 480 and 960 asked for;
    // -1 shows whether it wrote anything.
    int start = -1, length = -1;
    ASSERT_TRUE(item.Open(1, &format, 480, 960, &start, &length));
    // The range is the one the frame reader finds for it: the exact start, the approximate end.
    CMpegPsFrameReader reader;
    ASSERT_EQ(reader.Open(path, 25.0, 2000, true), 0);
    std::int64_t position = 0, foundStart = 0, foundEnd = 0;
    ASSERT_EQ(reader.Seek(480, &position, &foundStart, true), 0);
    ASSERT_EQ(reader.Seek(480 + 960, &position, &foundEnd, false), 0);
    EXPECT_EQ(start, foundStart);
    EXPECT_EQ(length, foundEnd - foundStart);
    ASSERT_GT(length, 0);
    // Start is given the same mode as Open, 1 for clip mode.
    ASSERT_TRUE(item.Start(1, 0, 0, 0));
    CDIB surface(32, 720, 576, false);
    std::vector<std::uint8_t> audio(2 * item.samplesPerFrame);
    int pictures = 0;
    // The file holds 50 pictures, so 200 reads are ample, and the bound ends the loop even if
    // ReadFrame never reports the end.
    for (int i = 0; i < 200; ++i) {
        int got = 0, audioBytes = 0, spare = 0, position = 0, doNotDraw = 0, frameMs = 0;
        if (item.ReadFrame(&surface, &got, audio.data(), &audioBytes, &spare, &position, &doNotDraw,
                           &frameMs) != 0)
            break;
        // A read may succeed without delivering a picture, so only reads with a positive count are
        // checked and counted.
        if (got > 0) {
            ++pictures;
            // A coded picture starts with its picture start code.
            EXPECT_EQ(surface.pixels[0], 0);
            EXPECT_EQ(surface.pixels[2], 1);
            EXPECT_EQ(surface.pixels[3], 0);
        }
    }
    // The picture at the end of the range is counted as well: a length of 960 ms would give 960 *
    // 25 / 1000 + 1 = 25 pictures.
    EXPECT_EQ(pictures, std::lround(length * 25 / 1000.0) + 1);
    // A clip whose format is not the stream's does not open.
    CMpegVideoItem other(path.c_str());
    // Rgb leaves the picture size unset, so this format does not match the 720x576 stream although
    // the rate does.
    FrameFormat wrong = Rgb(25);
    EXPECT_FALSE(other.Open(1, &wrong, 0, 400, nullptr, nullptr));
}

TEST_F(MpegVideoItemTest, AspectAndPreviews) {
    const std::string path = MakeDvd();
    CMpegVideoItem item(path.c_str());
    FrameFormat format = Rgb(25);
    ASSERT_TRUE(item.Open(0, &format, 0, -1, nullptr, nullptr));
    int num = 0, den = 0;
    item.GetAspect(&num, &den);
    EXPECT_EQ(num, 16);
    EXPECT_EQ(den, 9);
    item.SetRange(400, -1);
    ASSERT_TRUE(item.MakePreview());
    // The preview is 128 wide and keeps the stored shape: 128 * 576 / 720 = 102.4, cut to 102.
    EXPECT_EQ(item.decodedPicture->width, 128);
    EXPECT_EQ(item.decodedPicture->height, 102);
    CDIB target(32, 200, 200, false);
    RECT rect{};
    ASSERT_TRUE(item.GetPreview(&target, &rect, 0));
    // The rectangle comes from the video's size and not from the reduced preview: 200 * 576 / 720
    // = 160, while 200 * 102 / 128 would give 159.
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 160);
    auto image = item.LoadImage(360, 360, 32, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 360);
    EXPECT_EQ(image->height, 288);
    // The FFmpeg item neither seeks frames nor hands out a frame block or a preview.
    CVideoItem ffmpegItem(path.c_str());
    EXPECT_FALSE(ffmpegItem.SeekFrame(0));
    EXPECT_EQ(ffmpegItem.GetFrameBlock(), nullptr);
    EXPECT_FALSE(ffmpegItem.MakePreview());
}

}  // namespace

namespace {

TEST_F(MpegVideoItemTest, ACaptionIsDrawnOverTheFrameUntilItIsFreed) {
    const std::string path = MakeDvd();
    CMpegVideoItem item(path.c_str());
    FrameFormat format = Rgb(25);
    ASSERT_TRUE(item.Open(0, &format, 0, -1, nullptr, nullptr));
    ASSERT_TRUE(item.Start(0, 400, 0, 0));
    // Each call draws into a new block and returns a copy of its bytes, so two results can be
    // compared after the blocks are gone.
    const auto drawn = [&item] {
        CDIB block(32, 360, 288, false);
        EXPECT_EQ(item.Redraw(&block), 0);
        return std::vector<std::uint8_t>(block.pixels, block.pixels + block.stride * block.height);
    };
    // No frame is read between the three drawings, so the caption is the only thing that can make
    // them differ.
    const auto plain = drawn();
    auto caption = std::make_unique<CCaptionRenderer>();
    caption->SetLines({"CAPTION", "A SECOND LINE"});
    // The item takes ownership of the caption and the local pointer is empty afterwards, so the
    // test goes on through GetCaption.
    item.SetCaption(std::move(caption), 0, 1500);
    ASSERT_NE(item.GetCaption(), nullptr);
    EXPECT_NE(drawn(), plain);
    item.FreeCaption();
    EXPECT_EQ(item.GetCaption(), nullptr);
    // Equality of all bytes shows that the caption is drawn onto the target only; the frame the
    // item holds must stay unchanged.
    EXPECT_EQ(drawn(), plain);
}

}  // namespace
