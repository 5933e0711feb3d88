// The program-stream frame reader against streams ffmpeg made: the coded pictures it cuts are the pictures of
// ffmpeg's video stream copy, one per read and as many as ffprobe counts; the audio frames it gathers are
// ffmpeg's audio stream copy byte for byte; seeks land on GOPs by their time codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "playback/mpeg/MpegPsFrameReader.h"
#include "playback/tests/AudioDecoderTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using audio_test::ReadBytes;
using test_support::Quote;
using Bytes = std::vector<std::uint8_t>;

void Ffmpeg(const std::string& arguments) {
    const auto result = test_support::RunCommand("ffmpeg -nostdin -v fatal -y " + arguments);
    ASSERT_TRUE(result.Ok()) << arguments << "\n" << result.errors;
}

// Two seconds at 25 pictures per second, GOPs of 12 with B pictures, from time code 01:02:03:04.
std::string MakeStream(const test_support::TempDir& dir, const std::string& name, const std::string& format,
                       const std::string& audio) {
    const std::string path = dir / name;
    Ffmpeg(
        "-f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 2 "
        "-c:v mpeg1video -g 12 -bf 2 -timecode 01:02:03:04 " +
        audio + " -f " + format + " " + Quote(path));
    return path;
}

constexpr double kStartMs = (3 + 60 * 2 + 3600 * 1 + 4 / 25.0) * 1000;

TEST(MpegPsFrames, GopWordsAndAudioFrameLengths) {
    // Hours 1, minutes 2, the marker bit, seconds 3, pictures 4.
    const std::uint32_t word = 1u << 26 | 2u << 20 | 1u << 19 | 3u << 13 | 4u << 7;
    EXPECT_DOUBLE_EQ(mpegps::GopTimeToMs(word, 25.0), kStartMs);
    // Layer II, 192 kbit/s (index 10), 48 kHz: 144 x 192,000 / 48,000 = 576.
    EXPECT_EQ(mpegps::MpegAudioFrameLength(0xFFFDA400), 576);
    // Layer II, 128 kbit/s (index 8), 44.1 kHz, padded: 417 + 1.
    EXPECT_EQ(mpegps::MpegAudioFrameLength(0xFFFD8200), 418);
    // Layer I, 384 kbit/s (index 12), 48 kHz: 12 x 384,000 / 48,000 = 96 slots of 4 bytes.
    EXPECT_EQ(mpegps::MpegAudioFrameLength(0xFFFFC400), 384);
    // Layer III, free format and a reserved rate are not cut.
    EXPECT_EQ(mpegps::MpegAudioFrameLength(0xFFFB9000), 0);
    EXPECT_EQ(mpegps::MpegAudioFrameLength(0xFFFD0400), 0);
    EXPECT_EQ(mpegps::MpegAudioFrameLength(0xFFFDAC00), 0);
    EXPECT_EQ(mpegps::MpegAudioFrameLength(0x47FDA400), 0);
    // A seek with audio starts its GOP scan a second before the target by the mean rate.
    EXPECT_EQ(mpegps::SeekScanOffset(500, 50000000, 100000), 0);
    EXPECT_EQ(mpegps::SeekScanOffset(11000, 50000000, 100000), 5000000);
}

TEST(MpegPsFrames, OpenNeedsAFrameRateAndAGop) {
    test_support::TempDir dir("psframes");
    CMpegPsFrameReader reader;
    EXPECT_EQ(reader.Open(dir / "missing.mpg", 25, 2000, true), E_FAIL);
    const std::string noGop = dir / "nogop.mpg";
    Bytes junk(100000, 0x55);
    std::FILE* f = std::fopen(noGop.c_str(), "wb");
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
    EXPECT_EQ(reader.Open(noGop, 0, 2000, true), E_INVALIDARG);
    EXPECT_EQ(reader.Open(noGop, 25, 2000, true), E_FAIL);
}

// Every read delivers one picture of ffmpeg's video stream copy, starting at one of its picture start codes
// and ending just before the next start code of a picture, sequence or GOP.
void ExpectPicturesOfTheCopy(const std::vector<Bytes>& pictures, const Bytes& elementary) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Bytes& picture = pictures[i];
        ASSERT_GE(picture.size(), 8u) << i;
        EXPECT_TRUE(picture[0] == 0 && picture[1] == 0 && picture[2] == 1 && picture[3] == 0) << i;
        const auto at = std::search(elementary.begin() + static_cast<std::ptrdiff_t>(from), elementary.end(),
                                    picture.begin(), picture.end());
        ASSERT_NE(at, elementary.end()) << "picture " << i << " is not in the stream copy";
        const std::size_t end = static_cast<std::size_t>(at - elementary.begin()) + picture.size();
        if (end + 4 <= elementary.size()) {
            EXPECT_TRUE(elementary[end] == 0 && elementary[end + 1] == 0 && elementary[end + 2] == 1) << i;
            const int next = elementary[end + 3];
            EXPECT_TRUE(next == 0x00 || next == 0xB3 || next == 0xB8 || next == 0xB7) << i << " " << next;
        }
        from = end;
    }
}

TEST(MpegPsFrames, ReadsEveryPictureAndTheAudioFramesOfAProgramStream) {
    test_support::TempDir dir("psframes");
    const std::string path = MakeStream(dir, "a.mpg", "mpeg", "-c:a mp2 -b:a 192k -ac 2");
    Ffmpeg("-i " + Quote(path) + " -c:v copy -an -f mpeg1video " + Quote(dir / "v.es"));
    Ffmpeg("-i " + Quote(path) + " -c:a copy -vn -f mp2 " + Quote(dir / "a.mp2"));
    const Bytes elementary = ReadBytes(dir / "v.es");
    const Bytes audioCopy = ReadBytes(dir / "a.mp2");

    for (const bool withAudio : {true, false}) {
        CMpegPsFrameReader reader;
        ASSERT_EQ(reader.Open(path, 25, 2000, withAudio), 0);
        EXPECT_EQ(reader.StartMs(), static_cast<std::int64_t>(kStartMs));
        ASSERT_EQ(reader.SetClip(2000, 0, 0), 0);
        EXPECT_EQ(reader.FramesLeft(), 51);
        std::vector<Bytes> pictures;
        Bytes audio;
        Bytes videoBuffer(CMpegPsFrameReader::kOutputCapacity),
            audioBuffer(CMpegPsFrameReader::kOutputCapacity);
        for (int reads = 0; reads < 60; ++reads) {
            int videoLength = -1, audioLength = -1;
            ASSERT_EQ(reader.ReadFrame(videoBuffer.data(), audioBuffer.data(), &videoLength, &audioLength),
                      0);
            audio.insert(audio.end(), audioBuffer.begin(), audioBuffer.begin() + audioLength);
            if (videoLength == 0) break;
            pictures.emplace_back(videoBuffer.begin(), videoBuffer.begin() + videoLength);
        }
        EXPECT_EQ(pictures.size(), 50u) << withAudio;
        ExpectPicturesOfTheCopy(pictures, elementary);
        if (withAudio)
            EXPECT_TRUE(audio == audioCopy) << audio.size() << " vs " << audioCopy.size();
        else
            EXPECT_TRUE(audio.empty());
    }
}

TEST(MpegPsFrames, AnElementaryStreamIsCutPictureByPictureWithoutPackets) {
    test_support::TempDir dir("psframes");
    const std::string path = MakeStream(dir, "v.m1v", "mpeg1video", "-an");
    const Bytes elementary = ReadBytes(path);
    CMpegPsFrameReader reader;
    ASSERT_EQ(reader.Open(path, 25, 2000, false), 0);
    ASSERT_EQ(reader.SetClip(2000, 0, 0), 0);
    std::vector<Bytes> pictures;
    Bytes videoBuffer(CMpegPsFrameReader::kOutputCapacity);
    for (int reads = 0; reads < 60; ++reads) {
        int videoLength = -1;
        ASSERT_EQ(reader.ReadFrame(videoBuffer.data(), nullptr, &videoLength, nullptr), 0);
        if (videoLength == 0) break;
        pictures.emplace_back(videoBuffer.begin(), videoBuffer.begin() + videoLength);
    }
    EXPECT_EQ(pictures.size(), 50u);
    ExpectPicturesOfTheCopy(pictures, elementary);
}

TEST(MpegPsFrames, SeeksLandOnGopsByTheirTimeCodes) {
    test_support::TempDir dir("psframes");
    const std::string path = MakeStream(dir, "a.mpg", "mpeg", "-c:a mp2 -b:a 192k -ac 2");
    CMpegPsFrameReader reader;
    ASSERT_EQ(reader.Open(path, 25, 2000, true), 0);
    // GOPs of 12 pictures start every 480 ms of time code (the B pictures before each I picture shown first).
    std::int64_t position = 0, found = 0;
    ASSERT_EQ(reader.Seek(1000, &position, &found, true), 0);
    EXPECT_GE(found, 1000);
    EXPECT_LT(found, 1000 + 480);
    std::int64_t before = 0;
    ASSERT_EQ(reader.Seek(1000, &before, &found, false), 0);
    EXPECT_LE(found, 1000);
    EXPECT_GT(found, 1000 - 480);
    EXPECT_LT(before, position);
    // At or past the duration: the end of the file.
    ASSERT_EQ(reader.Seek(2000, &position, &found, true), 0);
    EXPECT_EQ(found, 2000);
    EXPECT_EQ(position, static_cast<std::int64_t>(ReadBytes(path).size()));
    // The clip from a found position reads pictures from there.
    ASSERT_EQ(reader.Seek(1000, &position, &found, true), 0);
    ASSERT_EQ(reader.SetClip(400, 0, position), 0);
    Bytes videoBuffer(CMpegPsFrameReader::kOutputCapacity), audioBuffer(CMpegPsFrameReader::kOutputCapacity);
    int videoLength = 0, audioLength = 0;
    ASSERT_EQ(reader.ReadFrame(videoBuffer.data(), audioBuffer.data(), &videoLength, &audioLength), 0);
    ASSERT_GT(videoLength, 8);
    EXPECT_EQ((videoBuffer[5] >> 3) & 7, 1) << "a clip begins with the GOP's I picture";
    EXPECT_EQ(reader.SetClip(3000, 0, 0), E_INVALIDARG);
    EXPECT_EQ(reader.SetClip(10, 0, 0), E_FAIL);  // no whole frame
}

}  // namespace
