// The video item against ffmpeg: key-frame pictures against ffmpeg's own frame grab, thumbnail boxes, the
// minimum size and duration, and videos imported into a library read back with sqlite3.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/db/MediaDb.h"
#include "media/image/ImgBlock.h"
#include "media/items/MediaObjectMaker.h"
#include "playback/VideoItem.h"
#include "playback/tests/clips.h"

using playback_test::Clip;
using playback_test::Probe;
using test_support::Quote;

namespace {

// PSNR (dB) of a 32-bit B,G,R,X block against ffmpeg's BGRA grab of the same size (colour channels only).
double PsnrAgainst(CImgBlock* block, const std::string& bgra) {
    uint8_t* pixels = nullptr;
    // A failed lock scores 0 dB, which is below the caller's limit, so a block that cannot be read
    // never counts as a match.
    if (block->Lock(&pixels) != 0 || !pixels) return 0;
    double squared = 0;
    int64_t count = 0;
    for (int y = 0; y < block->height; ++y) {
        for (int x = 0; x < block->width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Rows of the block are stride bytes apart, while the grab is packed at width * 4
                // bytes a row, so the two need separate index formulas. The cast matters where
                // char is signed: a grabbed byte of 240 would otherwise enter the difference as
                // -16.
                const double d =
                    pixels[y * block->stride + x * 4 + c] -
                    static_cast<uint8_t>(bgra[(static_cast<size_t>(y) * block->width + x) * 4 + c]);
                squared += d * d;
                ++count;
            }
        }
    }
    block->Unlock();
    // Identical pictures have no error to divide by, so 99 dB stands for a perfect match.
    if (squared == 0) return 99;
    // The mean is taken over the three colour channels of every pixel. A mean squared error of 4
    // gives 10 * log10(65025 / 4), about 42.1 dB; the limit of 35 dB used below allows a mean
    // squared error of about 20.6.
    return 10 * std::log10(255.0 * 255.0 / (squared / count));
}

class ItemPicture : public testing::TestWithParam<const char*> {};

// The key frame the item decodes is the first picture ffmpeg decodes from the file.
TEST_P(ItemPicture, MatchesFfmpegFrameGrab) {
    const std::string path = Clip(GetParam());
    ASSERT_FALSE(path.empty());
    CVideoItem item(path.c_str());
    // The box is larger than the clips, so the picture is expected back at the stream's own size,
    // which the grab below also has.
    auto picture = item.LoadImage(4096, 4096, 32, nullptr);
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::to_string(picture->width), Probe(path, "v:0", "width"));
    EXPECT_EQ(std::to_string(picture->height), Probe(path, "v:0", "height"));
    const auto grab = test_support::RunCommand("ffmpeg -v error -nostdin -i " + Quote(path) +
                                               " -map 0:v:0 -frames:v 1 -f rawvideo -pix_fmt bgra -");
    ASSERT_TRUE(grab.Ok()) << grab.errors;
    // PsnrAgainst indexes the grab by the block's size without a bounds check, so a size mismatch
    // has to stop the test here.
    ASSERT_EQ(grab.output.size(), static_cast<size_t>(picture->width) * picture->height * 4);
    EXPECT_GT(PsnrAgainst(picture.get(), grab.output), 35.0);
}

// gtest takes only letters, digits and underscores in a test name, so the clip names with their
// dots go through ClipTestName.
INSTANTIATE_TEST_SUITE_P(Clips, ItemPicture,
                         testing::Values("h264_aac.mp4", "mpeg4_mp3.avi", "mpeg2_ac3.ts", "vp9_aac.mp4",
                                         "vp8_pcm.mkv", "odd_h264.mp4", "raw_nosar.avi"),
                         [](const auto& info) { return playback_test::ClipTestName(info.param); });

struct BoxCase {
    const char* clip;
    int width, height;
};

// A thumbnail is fitted into the box with its aspect kept; a smaller video keeps its size.
TEST(ItemThumbnail, FittedIntoTheBox) {
    // The box is 320x320 for each clip. A 16:9 video is limited by its width: 320 * 9 / 16 = 180.
    // The 720x576 stream gives 320 * 576 / 720 = 256, so the fit follows the stored pixels and not
    // the 4:3 display shape, which would give 240.
    for (const BoxCase& c : {BoxCase{"hd_h264.mp4", 320, 180}, BoxCase{"tiny_160.mp4", 160, 120},
                             BoxCase{"mpeg2_ac3.ts", 320, 256}}) {
        CVideoItem item(Clip(c.clip).c_str());
        ASSERT_EQ(item.LoadThumbnail(320, 320, TRUE, FALSE, 20, 20, 10), 1) << c.clip;
        ASSERT_TRUE(item.decodedPicture) << c.clip;
        EXPECT_EQ(item.decodedPicture->width, c.width) << c.clip;
        EXPECT_EQ(item.decodedPicture->height, c.height) << c.clip;
        EXPECT_GT(item.thumbnailSize, 0) << c.clip;
        EXPECT_FALSE(item.Source()) << "the item closes its source after a thumbnail";
    }
}

TEST(ItemThumbnail, RecordsTheVideoAttributes) {
    const std::string path = Clip("h264_aac.mp4");
    CVideoItem item(path.c_str());
    ASSERT_EQ(item.LoadThumbnail(320, 320, FALSE, FALSE, 20, 20, 10), 1);
    EXPECT_EQ(item.width, 320);
    EXPECT_EQ(item.height, 240);
    // ffprobe prints seconds as a decimal number; the product is cut, not rounded, to whole
    // milliseconds, and the item has to arrive at the same integer.
    EXPECT_EQ(item.av.duration, static_cast<int>(std::stod(Probe(path, "", "duration")) * 1000));
    EXPECT_EQ(item.av.duration2, item.av.duration);
    EXPECT_NEAR(item.av.fps, 25.0, 0.01);
    EXPECT_EQ(item.av.audioFreq, 44100);
    EXPECT_EQ(item.av.audioChannels, 2);
    EXPECT_EQ(item.av.videoCodecId, 27);  // FFmpeg's H.264 id
    EXPECT_EQ(item.fileSize, static_cast<int64_t>(std::filesystem::file_size(path)));
}

// Too small or too short videos are refused; the header-only call (width 0) decodes no picture.
TEST(ItemThumbnail, RefusesSmallOrShortVideos) {
    CVideoItem small(Clip("tiny_160.mp4").c_str());
    // The clip is 160x120, so a minimum of 200 refuses it, while the 20 used in the box test lets
    // it through.
    EXPECT_EQ(small.LoadThumbnail(320, 320, TRUE, FALSE, 200, 20, 10), 0);
    CVideoItem shortClip(Clip("tiny_160.mp4").c_str());
    // The last argument is the minimum length in milliseconds: the clip lasts 1000, so 5000
    // refuses it and 10 does not.
    EXPECT_EQ(shortClip.LoadThumbnail(320, 320, TRUE, FALSE, 20, 20, 5000), 0);
    CVideoItem header(Clip("tiny_160.mp4").c_str());
    // Success without a picture is a valid result here: the return value is 1 and the attributes
    // are filled in, so callers cannot take 1 to mean that decodedPicture is set.
    EXPECT_EQ(header.LoadThumbnail(0, 0, FALSE, FALSE, 20, 20, 10), 1);
    EXPECT_FALSE(header.decodedPicture);
    EXPECT_EQ(header.av.duration, 1000);
}

TEST(ItemFrameSource, SizeWhileOpenAndReducedAspect) {
    CVideoItem item(Clip("mpeg2_ac3.ts").c_str());
    int width = 0, height = 0, num = 0, den = 0;
    EXPECT_FALSE(item.GetFrameSize(&width, &height)) << "closed";
    ASSERT_TRUE(item.OpenSource(true));
    ASSERT_TRUE(item.GetFrameSize(&width, &height));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 576);
    EXPECT_EQ(item.GetAspect(&num, &den), 0);
    // Cross multiplication checks the ratio 4:3. The stored 720x576 is 5:4, so the result has to
    // include the pixel shape of 16:15: 5/4 * 16/15 = 4/3.
    EXPECT_EQ(num * 3, den * 4);
    EXPECT_EQ(item.GetAspect(nullptr, &den), -2);
    EXPECT_EQ(item.GetInfoText(8), "4:3");
    EXPECT_EQ(item.GetPictureKind(), 1);
    EXPECT_EQ(item.FrameDuration(), 0);
}

// Videos are imported like pictures: a row with their size and stream facts and their thumbnails.
TEST(ItemImport, VideosEnterTheLibraryWithThumbnails) {
    if (!test_support::HaveProgram("sqlite3")) VISTRELLE_FAIL_MISSING("sqlite3 is needed");
    // The maker carries the factory for video items, so ImportMediaFile builds its objects through
    // MakeVideoItem.
    const MediaObjectMaker videoItems(MakeVideoItem);
    const test_support::TempDir dir("videolib");
    MediaDb db;
    ASSERT_EQ(db.Open(dir.Path().c_str()), TRUE);
    const std::vector<std::string> names = {"h264_aac.mp4", "mpeg2_ac3.ts", "mpeg4_mp3.avi"};
    db.BeginTransaction(nullptr, FALSE);
    for (const std::string& name : names)
        EXPECT_TRUE(db.ImportMediaFile(Clip(name).c_str(), videoItems)) << name;
    db.EndTransaction(nullptr, FALSE, FALSE);
    // The library is closed before the sqlite3 program opens its files from another process.
    db.Close();

    const auto sql = [&](const std::string& file, const std::string& query) {
        return test_support::CommandOutput("sqlite3 " + Quote(dir.File(file)) + " " + Quote(query));
    };
    std::string expected;
    // The names are listed alphabetically because the query sorts by file_name; a new clip has to
    // be inserted in that order. Each expected line copies sqlite3's default output, with columns
    // split by a bar and a newline after each row.
    for (const std::string& name : names) {
        const std::string path = Clip(name);
        expected += name + "|" + Probe(path, "v:0", "width") + "|" + Probe(path, "v:0", "height") + "|1|" +
                    std::to_string(static_cast<int>(std::stod(Probe(path, "", "duration")) * 1000)) + "|" +
                    Probe(path, "a:0", "sample_rate") + "|" + Probe(path, "a:0", "channels") + "\n";
    }
    // The inner joins drop a video that lacks a row in any of the three tables, so a missing
    // record shows up as a missing line.
    EXPECT_EQ(sql("mmdb",
                  "select a.file_name, a.width, a.height, m.media_type, v.duration, v.audio_freq, "
                  "v.audio_channels from Tbl_Media m join Tbl_Attrib a using(media_id) join "
                  "Tbl_AVAttrib v using(media_id) order by a.file_name"),
              expected);
    EXPECT_EQ(sql("thumbdb", "select count(*) from Tbl_Thumb where length(Thumbnail) > 100"), "3\n");
}

// Imports and a player's source read different files at once, each through its own open.
TEST(ItemThreads, ThumbnailsOnSeveralThreadsAtOnce) {
    const std::vector<std::string> clips = {Clip("h264_aac.mp4"), Clip("tiny_160.mp4"),
                                            Clip("mpeg4_mp3.avi")};
    // Nine threads share three clips, so each file is opened by three threads. The vector keeps
    // its size while they run and each thread writes only its own element, so no lock is needed;
    // -1 marks an element no thread has filled.
    std::vector<int> results(clips.size() * 3, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads are
        // running.
        threads.emplace_back([&, i] {
            CVideoItem item(clips[i % clips.size()].c_str());
            results[i] = item.LoadThumbnail(320, 320, TRUE, FALSE, 20, 20, 10);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Results are checked only after every join, when no thread can still write to them.
    for (int result : results)
        EXPECT_EQ(result, 1);
}

}  // namespace
