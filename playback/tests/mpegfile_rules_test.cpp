// The MPEG file object's rules that need no encoder: the length from GOP time codes and its DVD estimate,
// the thumbnail readers' reduction while decoding, and hostile files that must end in a clear failure.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "media/image/ImgBlock.h"
#include "playback/mpeg/MpegFile.h"
#include "playback/mpeg/MpegFileDuration.h"
#include "playback/mpeg/MpegThumbnail.h"
#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/tests/MpegVideoTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::Quote;
using test_support::RunCommand;

// This packs the fields as a GOP header does: pictures from bit 2, seconds from bit 8, minutes
// from bit 15 and hours from bit 21. Bit 14, the marker between minutes and seconds, stays 0. One
// second and 10 pictures give 256 + 40 = 296.
std::uint32_t TimeCode(int hours, int minutes, int seconds, int pictures) {
    return static_cast<std::uint32_t>(hours << 21 | minutes << 15 | seconds << 8 | pictures << 2);
}

struct LengthCase {
    const char* name;
    mpeg::DurationInput input;
    int durationMs;
    int frameCount;
};

TEST(MpegFileLength, FromTimeCodesOrTheDvdEstimate) {
    // Rates are given in 1024ths of a picture per second, so 25 becomes 25,600.
    constexpr int k25 = 25 * 1024;
    // The third input is the number of pictures from the last time code on. From zero: 1 * 25 + 10
    // + 2 = 37 pictures, 1480 ms. Late start: 50 - 4 + 12 = 58 pictures, 2320 ms. The estimate of
    // 2861 ms is 71.5 pictures, rounded to 72. The ntsc row counts 30 whole pictures a second: 10
    // * 30 + 15 = 315, and 315 / 30 = 10.5 s.
    const LengthCase cases[] = {
        {"from zero", {0, TimeCode(0, 0, 1, 10), 2, k25, 0, false, false, false}, 1480, 37},
        // Time codes that do not start at zero count from the first GOP.
        {"late start",
         {TimeCode(1, 2, 3, 4), TimeCode(1, 2, 5, 0), 12, k25, 0, true, false, false},
         2320,
         58},
        // A DVD title whose time codes do not grow: 35,000 / 25 + 900 sectors x 146.1 / 90.
        {"dvd estimate", {0, 0, 0, k25, 900 * 2048, true, true, false}, 2861, 72},
        {"no growth, no navigation packs", {0, 0, 0, k25, 900 * 2048, true, false, false}, 0, 0},
        {"no growth, MPEG-1", {0, 0, 0, k25, 900 * 2048, false, true, false}, 0, 0},
        {"last before first",
         {TimeCode(0, 0, 9, 0), TimeCode(0, 0, 2, 0), 3, k25, 0, false, false, false},
         0,
         0},
        {"no frame rate", {0, TimeCode(0, 0, 4, 0), 3, 0, 0, false, false, false}, 0, 0},
        // The thumbnail readers also estimate when the last time code lies in the first second.
        {"short, thumbnail rule", {0, TimeCode(0, 0, 0, 20), 5, k25, 900 * 2048, true, true, true}, 2861, 72},
        {"short, thumbnail rule, no DVD",
         {0, TimeCode(0, 0, 0, 20), 5, k25, 900 * 2048, false, false, true},
         1000,
         25},
        {"short, file rule", {0, TimeCode(0, 0, 0, 20), 5, k25, 900 * 2048, true, true, false}, 1000, 25},
        // 29.97 frames per second (30,689 / 1,024).
        {"ntsc", {0, TimeCode(0, 0, 10, 0), 15, 30689, 0, true, false, false}, 10500, 315},
    };
    for (const LengthCase& c : cases) {
        const mpeg::StreamLength length = mpeg::ComputeStreamLength(c.input);
        EXPECT_EQ(length.durationMs, c.durationMs) << c.name;
        EXPECT_EQ(length.frameCount, c.frameCount) << c.name;
    }
}

TEST(MpegThumbnailScale, TheLargestReductionThatStillCoversTheTarget) {
    struct Case {
        int width, height, targetWidth, targetHeight, shift;
    };
    // Each shift halves both sides, and both must still reach the target. For 361x200 one halving
    // gives a width of 360, one too few, so the shift is 0. For 90x100 a shift of 3 gives a height
    // of 72, so it stays at 2. The limit is 3: 40x30 would still be covered by 45x36 at a shift of
    // 4.
    const Case cases[] = {
        {720, 576, 720, 576, 0}, {720, 576, 800, 600, 0}, {720, 576, 360, 288, 1},
        {720, 576, 361, 200, 0}, {720, 576, 180, 144, 2}, {720, 576, 160, 128, 2},
        {720, 576, 90, 72, 3},   {720, 576, 40, 30, 3},   {720, 576, 90, 100, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mpeg::ThumbnailScaleShift(c.width, c.height, c.targetWidth, c.targetHeight), c.shift)
            << c.targetWidth << "x" << c.targetHeight;
}

class MpegFileHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        source = dir / "good.mpg";
        const auto made = RunCommand(
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=176x144:rate=25 -f lavfi -i "
            "sine=sample_rate=48000 -t 1 -c:v mpeg2video -g 6 -bf 2 -c:a mp2 -f vob " +
            Quote(source));
        ASSERT_TRUE(made.Ok()) << made.errors;
        good = mpegvideo_test::ReadBytes(source);
        // The truncation test cuts at fixed sizes up to 2100 and at 1000 bytes before the end, so
        // the file has to be clearly longer than those.
        ASSERT_GT(good.size(), 4096u);
    }

    std::string Write(const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir / "hostile.mpg";
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned. Each call overwrites the same file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Every operation runs to an end; the sanitizers watch the reads.
    static void Exercise(const std::string& path) {
        CMpegFile file;
        // Refusing a damaged file is a valid outcome; a file that does open must report a positive
        // length.
        if (file.Open(path.c_str()) == 0) {
            EXPECT_GT(file.DurationMs(), 0);
            file.SetOutput(1, mpeg::MpegVideoDecoder::kOutputRgb32, 0);
            std::vector<std::uint8_t> frame(4 * 176 * 144);
            file.DecodeFirst();
            // The intact clip has 25 pictures, so 30 reads go past its end unless an error stops
            // the loop first.
            for (int i = 0; i < 30; ++i) {
                bool decoded = false;
                if (file.ReadFrame(&decoded, frame.data(), nullptr, false) != 0) break;
            }
            // The order mixes jumps forward and backward; 960 ms is where the last of the 25
            // pictures begins.
            for (int ms : {500, 40, 960, 0})
                file.Seek(ms, false);
            file.Seek(700, true);
            file.StepBack();
        }
        CFileMPEGThumbnail thumbnail;
        if (thumbnail.Open(path.c_str(), kMediaFileRead, nullptr)) {
            thumbnail.GetDuration();
            // The two thumbnail readers get different targets, here 24-bit at half size and below
            // 32-bit at full size, so both reduced and unreduced output is exercised.
            CDIB target(24, 88, 72, false);
            thumbnail.Read(&target);
        }
        CFileMPEGThumbnail2 second(400);
        if (second.Open(path.c_str(), kMediaFileRead, nullptr)) {
            CDIB target(32, 176, 144, false);
            second.Read(&target);
        }
    }

    test_support::TempDir dir{"mpegfile_hostile"};
    std::string source;
    std::vector<std::uint8_t> good;
};

TEST_F(MpegFileHostile, MissingAndEmptyFilesFailToOpen) {
    CMpegFile file;
    // The return values differ: 1 when there is no file to open, E_FAIL when the file exists but
    // holds no usable stream.
    EXPECT_EQ(file.Open((dir / "none.mpg").c_str()), 1);
    EXPECT_EQ(file.Open(nullptr), 1);
    EXPECT_EQ(file.Open(Write({}).c_str()), E_FAIL);
    EXPECT_EQ(file.Open(Write(std::vector<std::uint8_t>(5000, 0)).c_str()), E_FAIL);
    CFileMPEGThumbnail thumbnail;
    // These four bytes are a pack start code with nothing after it, so the header is recognisable
    // but incomplete.
    EXPECT_FALSE(thumbnail.Open(Write({0, 0, 1, 0xBA}).c_str(), kMediaFileRead, nullptr));
    CDIB target(24, 16, 16, false);
    // Reading after a failed Open must return false and not touch a stream that was never set up.
    EXPECT_FALSE(thumbnail.Read(&target));
}

TEST_F(MpegFileHostile, TruncatedFilesEndCleanly) {
    // The intact file has to open first, otherwise the cut files below would prove nothing.
    CMpegFile whole;
    ASSERT_EQ(whole.Open(source.c_str()), 0);
    // The cuts fall inside the first pack, exactly after one 2048-byte sector, 52 bytes into the
    // next, and then in the middle and near the end of the file.
    for (std::size_t size : {std::size_t{16}, std::size_t{2048}, std::size_t{2100}, good.size() / 3,
                             good.size() / 2, good.size() - 1000, good.size() - 1}) {
        SCOPED_TRACE(size);
        Exercise(Write({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)}));
    }
}

TEST_F(MpegFileHostile, DamagedFilesEndCleanly) {
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(28);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::uint8_t> bytes = good;
        // The first six rounds change up to 20 bytes and the last six up to 400; an offset can be
        // drawn twice, so the real number may be lower.
        const int flips = round < 6 ? 20 : 400;
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        Exercise(Write(bytes));
    }
}

}  // namespace
