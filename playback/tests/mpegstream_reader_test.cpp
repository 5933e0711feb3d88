// The MPEG stream reader against program streams and elementary streams ffmpeg made: the video payload it
// demultiplexes equals ffmpeg's stream copy byte for byte, forward and backward; the audio it decodes on the
// way equals the decode of ffmpeg's audio stream copy; probes, GOP time codes and picture searches agree with
// ffprobe. Hand-made packets cover the rules ffmpeg never exercises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <sstream>

#include "core/services/FileStream.h"
#include "core/services/MemStream.h"
#include "core/services/MyError.h"
#include "playback/audio/AudioDecoder.h"
#include "playback/mpeg/MpegStreamReader.h"
#include "playback/mpeg/StreamReaderVideoInput.h"
#include "playback/tests/AudioDecoderTestSupport.h"
#include "playback/tests/MpegVideoTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using audio_test::ReadBytes;
using test_support::Quote;
using test_support::RunCommand;
using Bytes = std::vector<std::uint8_t>;

void Ffmpeg(const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -v fatal -y " + arguments;
    const auto result = RunCommand(command);
    ASSERT_TRUE(result.Ok()) << command << "\n" << result.errors;
}

// Two seconds of a test picture and a tone, GOPs of 12 with B-frames, starting at time code 01:02:03:04.
std::string MakeProgramStream(const test_support::TempDir& dir, const std::string& name,
                              const std::string& videoCodec, const std::string& audioArgs, int audioRate,
                              const std::string& format) {
    const std::string path = dir / name;
    Ffmpeg("-f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=" +
           std::to_string(audioRate) + " -t 2 -c:v " + videoCodec + " -g 12 -bf 2 -timecode 01:02:03:04 " +
           audioArgs + " -f " + format + " " + Quote(path));
    return path;
}

// Owns a file stream and the reader over it.
struct OpenedReader {
    explicit OpenedReader(const std::string& path) : file(path.c_str(), kFileOpenRead), reader(&file) {}
    CFileStream file;
    CMpegStreamReader reader;
};

Bytes ReadAllWords(CMpegStreamReader& reader) {
    Bytes out;
    try {
        for (;;) {
            const std::uint32_t word = reader.ReadWord32();
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    } catch (const EMyFileEnd&) {
    }
    return out;
}

// The bytes read are the expected ones, then sequence end codes (00 00 01 B7) only.
void ExpectDataThenSequenceEnds(const Bytes& read, const Bytes& expected) {
    ASSERT_GE(read.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), read.begin()));
    static constexpr std::uint8_t kEnd[4] = {0, 0, 1, 0xB7};
    for (std::size_t i = expected.size(); i < read.size(); ++i)
        ASSERT_EQ(read[i], kEnd[(i - expected.size()) % 4]) << "at " << i;
}

std::uint32_t PackedTimeCode(int hours, int minutes, int seconds, int pictures) {
    return static_cast<std::uint32_t>(hours << 21 | minutes << 15 | seconds << 8 | pictures << 2);
}

struct ProgramCase {
    const char* name;
    const char* videoCodec;
    const char* audioArgs;
    int audioRate;
    const char* format;
    const char* videoCopyFormat;
    const char* audioCopyFormat;  // empty for LPCM
    int audioKind;
};

class ProgramStreams : public ::testing::TestWithParam<ProgramCase> {
  protected:
    void SetUp() override {
        const ProgramCase& c = GetParam();
        path = MakeProgramStream(dir, std::string(c.name) + ".mpg", c.videoCodec, c.audioArgs, c.audioRate,
                                 c.format);
    }
    test_support::TempDir dir{"mpegps"};
    std::string path;
};

TEST_P(ProgramStreams, VideoPayloadEqualsFfmpegsStreamCopyForwardAndBackward) {
    const ProgramCase& c = GetParam();
    const std::string copy = dir / "video.es";
    Ffmpeg("-i " + Quote(path) + " -c:v copy -an -f " + c.videoCopyFormat + " " + Quote(copy));
    const Bytes expected = ReadBytes(copy);
    ASSERT_GT(expected.size(), 10000u);

    OpenedReader forward(path);
    forward.reader.skipAudio = 1;
    forward.reader.EnableDemux();
    forward.reader.Restart(-1);
    const Bytes words = ReadAllWords(forward.reader);
    ExpectDataThenSequenceEnds(words, expected);

    // Backward from the last payload byte to the first, stepping over every packet header.
    OpenedReader backward(path);
    auto& reader = backward.reader;
    reader.skipAudio = 1;
    ASSERT_TRUE(reader.SeekTo(backward.file.GetLength() - 1, false));
    reader.EnsureInVideoPayload(CMpegStreamReader::kBackward | CMpegStreamReader::kTakeFirstPacket |
                                CMpegStreamReader::kToPayloadEnd);
    reader.ReadByte();  // just after the last payload byte
    Bytes reversed;
    std::uint8_t byte = 0;
    while (reader.ReadByteBackward(byte, true))
        reversed.push_back(byte);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed.size(), expected.size());
    EXPECT_TRUE(reversed == expected);
}

TEST_P(ProgramStreams, AudioDecodedOnTheWayEqualsTheDecodeOfFfmpegsAudioCopy) {
    const ProgramCase& c = GetParam();
    std::vector<std::int16_t> expected;
    if (*c.audioCopyFormat) {
        const std::string copy = dir / "audio.es";
        Ffmpeg("-i " + Quote(path) + " -vn -c:a copy -f " + c.audioCopyFormat + " " + Quote(copy));
        const int type = c.audioKind == kAudioAc3 ? AudioDecoder::kTypeAc3 : AudioDecoder::kTypeMpegAudio;
        expected = audio_test::DecodeAll(type, ReadBytes(copy));
    } else {
        const auto result =
            RunCommand("ffmpeg -nostdin -v fatal -i " + Quote(path) + " -vn -f s16le -c:a pcm_s16le -");
        ASSERT_TRUE(result.Ok()) << result.errors;
        expected.resize(result.output.size() / 2);
        std::memcpy(expected.data(), result.output.data(), expected.size() * 2);
    }
    ASSERT_GT(expected.size(), 100000u);

    OpenedReader opened(path);
    auto& reader = opened.reader;
    reader.SetAudioFrameSamples(c.audioRate / 25 * 2);
    reader.EnableDemux();
    reader.Restart(-1);
    std::vector<std::int16_t> ours;
    try {
        for (;;) {
            reader.PumpAudio();
            ours.insert(ours.end(), reader.samples, reader.samples + reader.sampleCount);
            reader.sampleCount = 0;
        }
    } catch (const EMyFileEnd&) {
        ours.insert(ours.end(), reader.samples, reader.samples + reader.sampleCount);
    }
    ASSERT_EQ(ours.size(), expected.size());
    EXPECT_TRUE(ours == expected);
}

TEST_P(ProgramStreams, ProbeReportsWhatFfprobeReports) {
    const ProgramCase& c = GetParam();
    const auto probe = RunCommand(
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=sample_rate,channels,bit_rate,bits_per_raw_sample -of default=nw=1 " +
        Quote(path));
    ASSERT_TRUE(probe.Ok()) << probe.errors;
    std::map<std::string, std::string> fields;
    std::istringstream lines(probe.output);
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);

    OpenedReader opened(path);
    int rate = 0, layer = 0, bitRate = 0, channels = 0;
    EXPECT_EQ(opened.reader.ProbeAudio(rate, layer, bitRate, channels), c.audioKind);
    EXPECT_EQ(rate, std::stoi(fields["sample_rate"]));
    EXPECT_EQ(channels, std::stoi(fields["channels"]));
    if (c.audioKind == kAudioLpcm) {
        EXPECT_EQ(layer, 0);
        EXPECT_EQ(bitRate, 16 * 1000);  // bits per sample, scaled like the MPEG rates
    } else {
        EXPECT_EQ(layer, c.audioKind == kAudioMpeg ? 2 : 0);
        EXPECT_EQ(bitRate, std::stoi(fields["bit_rate"]));
    }
    // The reader is back at the start with audio skipped.
    EXPECT_EQ(opened.reader.Tell(), 0);
    EXPECT_EQ(opened.reader.skipAudio, 1);
}

TEST_P(ProgramStreams, GopTimeCodesAndThePicturesAfterTheLast) {
    const auto frames = RunCommand(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames -of csv=p=0 " +
        Quote(path));
    ASSERT_TRUE(frames.Ok());
    const int pictureCount = std::stoi(frames.output);
    ASSERT_EQ(pictureCount, 50);

    OpenedReader opened(path);
    auto& reader = opened.reader;
    reader.skipAudio = 1;
    EXPECT_EQ(reader.FirstGopTimeCode(), PackedTimeCode(1, 2, 3, 4));
    // A GOP near the end: its time code and the pictures after it make the whole count.
    const auto pictureIndex = [](std::uint32_t code) {
        const int hours = code >> 21 & 31, minutes = code >> 15 & 63, seconds = code >> 8 & 63,
                  pictures = code >> 2 & 63;
        return ((hours * 60 + minutes) * 60 + seconds) * 25 + pictures;
    };
    int after = 0;
    const std::uint32_t last = reader.LastGopTimeCode(after);
    EXPECT_GT(pictureIndex(last), pictureIndex(PackedTimeCode(1, 2, 3, 4)));
    EXPECT_EQ(pictureIndex(last) - pictureIndex(PackedTimeCode(1, 2, 3, 4)) + after, pictureCount);
}

TEST_P(ProgramStreams, PictureSearchesVisitTheCodedOrderBothWays) {
    // ffprobe lists the pictures of the video's stream copy in display order with their positions; by
    // position they are in coded order.
    const std::string copy = dir / "video.es";
    Ffmpeg("-i " + Quote(path) + " -c:v copy -an -f " + GetParam().videoCopyFormat + " " + Quote(copy));
    const auto listing =
        RunCommand("ffprobe -v error -show_entries frame=pkt_pos,pict_type -of csv=p=0 " + Quote(copy));
    ASSERT_TRUE(listing.Ok());
    std::vector<std::pair<long, char>> frames;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma != std::string::npos)
            frames.emplace_back(std::stol(line.substr(0, comma)), line[comma + 1]);
    }
    std::sort(frames.begin(), frames.end());
    std::string codedOrder;
    for (const auto& frame : frames)
        codedOrder += frame.second;
    ASSERT_EQ(codedOrder.size(), 50u);

    OpenedReader opened(path);
    auto& reader = opened.reader;
    reader.skipAudio = 1;
    reader.SeekStream(0);
    std::string forward;
    const std::uint32_t all = CMpegStreamReader::kAcceptI | CMpegStreamReader::kAcceptP |
                              CMpegStreamReader::kAcceptB | CMpegStreamReader::kCheckFieldPictures;
    for (;;) {
        std::uint32_t flags = all;
        if (!reader.FindPicture(flags)) break;
        forward += " IPB"[(flags >> 16) & 7];
        reader.NextStartCode(0);  // past this picture's start code
    }
    EXPECT_EQ(forward, codedOrder);

    // Backward from the end: intra pictures only.
    ASSERT_TRUE(reader.SeekTo(opened.file.GetLength() - 1, false));
    reader.EnsureInVideoPayload(CMpegStreamReader::kBackward | CMpegStreamReader::kTakeFirstPacket |
                                CMpegStreamReader::kToPayloadEnd);
    std::string backward;
    for (;;) {
        std::uint32_t flags = CMpegStreamReader::kAcceptI | CMpegStreamReader::kBackward;
        if (!reader.FindPicture(flags)) break;
        backward += " IPB"[(flags >> 16) & 7];
    }
    EXPECT_EQ(
        backward,
        std::string(static_cast<std::size_t>(std::count(codedOrder.begin(), codedOrder.end(), 'I')), 'I'));
}

TEST_P(ProgramStreams, TheDecoderReadingThroughTheReaderSeesTheStreamCopysPictures) {
    const ProgramCase& c = GetParam();
    const std::string copy = dir / "video.es";
    Ffmpeg("-i " + Quote(path) + " -c:v copy -an -f " + c.videoCopyFormat + " " + Quote(copy));
    const auto expected = mpegvideo_test::DecodeAll(ReadBytes(copy));
    ASSERT_EQ(expected.size(), 50u);

    OpenedReader opened(path);
    opened.reader.SetAudioFrameSamples(c.audioRate / 25 * 2);
    mpeg::StreamReaderVideoInput input(opened.reader);
    const auto pictures = mpegvideo_test::DecodeAll(input);
    ASSERT_EQ(pictures.size(), expected.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_TRUE(pictures[i].y == expected[i].y && pictures[i].cb == expected[i].cb &&
                    pictures[i].cr == expected[i].cr)
            << "picture " << i;
    }
    EXPECT_TRUE(opened.reader.IsDemuxing());
}

INSTANTIATE_TEST_SUITE_P(Streams, ProgramStreams,
                         ::testing::Values(ProgramCase{"vobAc3", "mpeg2video", "-c:a ac3 -b:a 192k -ac 2",
                                                       48000, "vob", "mpeg2video", "ac3", kAudioAc3},
                                           ProgramCase{"mpeg1Mp2", "mpeg1video", "-c:a mp2 -b:a 192k -ac 2",
                                                       44100, "mpeg", "mpeg1video", "mp2", kAudioMpeg},
                                           ProgramCase{"vobLpcm", "mpeg2video", "-c:a pcm_s16be -ac 2", 48000,
                                                       "vob", "mpeg2video", "", kAudioLpcm}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Hand-made streams ---

void Append(Bytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
}

// A packet with a 16-bit length: start code 00 00 01 id, the length, then the body.
void AppendPacket(Bytes& out, int id, const Bytes& body) {
    Append(out, {0, 0, 1, id, static_cast<int>(body.size() >> 8), static_cast<int>(body.size() & 0xFF)});
    out.insert(out.end(), body.begin(), body.end());
}

// A video packet with an MPEG-2 header without time stamps.
void AppendVideo(Bytes& out, const Bytes& payload) {
    Bytes body = {0x81, 0x00, 0x00};
    body.insert(body.end(), payload.begin(), payload.end());
    AppendPacket(out, 0xE0, body);
}

// A private stream 1 packet with a sub-stream id, 6 LPCM header bytes for 0xA0 and the payload.
void AppendPrivate(Bytes& out, int subStream, const Bytes& payload) {
    Bytes body = {0x81, 0x00, 0x00, static_cast<std::uint8_t>(subStream)};
    if (subStream == 0xA0)
        Append(body, {1, 0, 0, 0, 0x01, 0x80});
    else
        Append(body, {1, 0, 0});
    body.insert(body.end(), payload.begin(), payload.end());
    AppendPacket(out, 0xBD, body);
}

void AppendPack(Bytes& out) {
    Append(out, {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8});
}

Bytes Pattern(int count, int seed) {
    Bytes bytes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x40 + (i * 7 + seed) % 64);
    return bytes;
}

// A memory stream that records where it was asked to seek.
class RecordingStream : public CMemStream {
  public:
    explicit RecordingStream(Bytes& bytes) : CMemStream(bytes.data(), static_cast<int>(bytes.size())) {}
    int64_t Seek(int64_t offset, int origin) override {
        seeks.push_back(offset);
        return CMemStream::Seek(offset, origin);
    }
    std::vector<std::int64_t> seeks;
};

TEST(MpegStreamBuffer, AShortFileEndsInZerosAndSequenceEndCodesThenTheEnd) {
    Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CMemStream stream(data.data(), static_cast<int>(data.size()));
    CMpegStreamReader reader(&stream);
    reader.Restart(-1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(reader.ReadByte(), i + 1);
    EXPECT_EQ(reader.ReadByte(), 0);
    EXPECT_EQ(reader.ReadByte(), 0);
    for (int at = 12; at < CMpegStreamReader::kBufferSize; at += 4)
        ASSERT_EQ(reader.ReadWord32(), 0x000001B7u) << at;
    EXPECT_THROW(reader.ReadByte(), EMyFileEnd);
}

TEST(MpegStreamBuffer, AFileOfWholeBuffersEndsForGoodAfterItsLastBlock) {
    Bytes data(CMpegStreamReader::kBufferSize * 2, 0x42);
    CMemStream stream(data.data(), static_cast<int>(data.size()));
    CMpegStreamReader reader(&stream);
    reader.Restart(-1);
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(reader.ReadByte(), 0x42) << i;
    // Every later read ends: the last block is never read again as if it followed.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_THROW(reader.ReadByte(), EMyFileEnd) << attempt;
}

TEST(MpegStreamBuffer, StartCodesAreFoundAcrossRefillsAndFromTheCallersHistory) {
    // The code 00 00 01 B8 straddles the first refill: its first two bytes end the first block.
    Bytes data(CMpegStreamReader::kBufferSize - 2, 0x55);
    Append(data, {0, 0, 1, 0xB8, 0x11});
    CMemStream stream(data.data(), static_cast<int>(data.size()));
    CMpegStreamReader reader(&stream);
    reader.Restart(-1);
    ASSERT_EQ(reader.FindStartCode(0xB8010000, 0xFFFFFF), 1);
    EXPECT_EQ(reader.ReadByte(), 0x11);

    // The caller has consumed 00 00 already: the code ends in the bytes ahead.
    Bytes tail = {0x01, 0xB3, 0x22};
    CMemStream tailStream(tail.data(), static_cast<int>(tail.size()));
    CMpegStreamReader tailReader(&tailStream);
    tailReader.Restart(-1);
    ASSERT_EQ(tailReader.FindStartCode(0xB3010000, 0x0000AA), 1);
    EXPECT_EQ(tailReader.ReadByte(), 0x22);
}

TEST(MpegStreamPackets, OnlyTheFirstVideoStreamsPayloadsReachTheDecoder) {
    Bytes data;
    AppendPack(data);
    // A false video start code: its length is above 30,720, so it is passed over 4 bytes later.
    Append(data, {0, 0, 1, 0xE0, 0x80, 0x00, 0x12, 0x34});
    AppendPrivate(data, 0x81, Pattern(100, 1));  // the second AC-3 track
    AppendPrivate(data, 0x20, Pattern(100, 2));  // a subpicture
    AppendPacket(data, 0xC1, Pattern(80, 3));    // the second MPEG-audio stream
    AppendPacket(data, 0xE1, Pattern(80, 4));    // the second video stream
    AppendPacket(data, 0xBE, Bytes(50, 0xFF));   // padding
    AppendPacket(data, 0xBF, Pattern(40, 5));    // a navigation pack
    const Bytes first = Pattern(1001, 6), second = Pattern(999, 7);
    AppendVideo(data, first);
    AppendPack(data);
    // An MPEG-1 header: stuffing, the buffer size and a time stamp.
    Bytes body = {0xFF, 0xFF, 0x40, 0x20, 0x21, 0, 1, 0, 1};
    body.insert(body.end(), second.begin(), second.end());
    AppendPacket(data, 0xE0, body);

    CMemStream stream(data.data(), static_cast<int>(data.size()));
    CMpegStreamReader reader(&stream);
    reader.skipAudio = 1;
    reader.EnableDemux();
    reader.Restart(-1);
    const Bytes words = ReadAllWords(reader);
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    ExpectDataThenSequenceEnds(words, expected);
    EXPECT_TRUE(reader.sawNavPacks);
}

TEST(MpegStreamPackets, MalformedMpeg1HeadersAreFormatErrors) {
    for (int bad : {0x80, 0xC5, 0x05}) {
        Bytes data;
        AppendPacket(data, 0xE0, {0xFF, static_cast<std::uint8_t>(bad), 1, 2, 3, 4, 5, 6});
        CMemStream stream(data.data(), static_cast<int>(data.size()));
        CMpegStreamReader reader(&stream);
        reader.EnableDemux();
        EXPECT_THROW(reader.Restart(-1), EMyFileFormatError) << bad;
    }
}

TEST(MpegStreamAudio, PacketsPumpedAheadAreNotDecodedAgainWhenTheVideoPassesThem) {
    // Video, LPCM, video, LPCM, video: each LPCM packet holds 8 samples.
    Bytes data;
    const auto lpcm = [](int base) {
        Bytes samples;
        for (int i = 0; i < 8; ++i)
            Append(samples, {0, base + i});
        return samples;
    };
    AppendVideo(data, Pattern(64, 1));
    AppendPrivate(data, 0xA0, lpcm(10));
    AppendVideo(data, Pattern(64, 2));
    AppendPrivate(data, 0xA0, lpcm(20));
    AppendVideo(data, Pattern(64, 3));
    CMemStream stream(data.data(), static_cast<int>(data.size()));
    CMpegStreamReader reader(&stream);
    reader.SetAudioFrameSamples(4);
    reader.EnableDemux();
    reader.Restart(-1);
    const std::int64_t videoAt = reader.Tell();
    reader.PumpAudio();  // takes the first LPCM packet: 8 samples > 4
    ASSERT_EQ(reader.sampleCount, 8);
    EXPECT_EQ(reader.samples[0], 10);
    EXPECT_EQ(reader.Tell(), videoAt);
    EXPECT_EQ(reader.VideoMayAdvance(), 1);

    // Reading the video on passes the first LPCM packet (already decoded) and decodes the second.
    const Bytes words = ReadAllWords(reader);
    EXPECT_EQ(words.size(), 192u + CMpegStreamReader::kBufferSize);
    ASSERT_EQ(reader.sampleCount, 16);
    EXPECT_EQ(reader.samples[8], 20);
    EXPECT_EQ(reader.samples[15], 27);
}

TEST(MpegStreamGop, TimeCodesDropTheMarkerBitAndTheSmallFileSearchStartsHalfway) {
    // 00 08 20 00: the always-set bit and one second.
    Bytes gop = {0, 0, 1, 0xB8, 0x00, 0x08, 0x20, 0x00};
    CMemStream gopStream(gop.data(), static_cast<int>(gop.size()));
    CMpegStreamReader gopReader(&gopStream);
    gopReader.trackPayload = false;
    gopReader.SeekStream(0);
    EXPECT_EQ(gopReader.ReadGopTimeCode(0), 0x100u);

    // A 100,000-byte elementary stream with a GOP at 10,000 and three pictures after it.
    Bytes data(100000, 0x55);
    const std::uint8_t gopAt10s[] = {0, 0, 1, 0xB8, 0x00, 0x09, 0x40, 0x00};  // ten seconds
    std::copy(std::begin(gopAt10s), std::end(gopAt10s), data.begin() + 10000);
    for (int at : {20000, 30000, 60000})
        std::copy_n(std::begin(gopAt10s), 3, data.begin() + at), data[static_cast<std::size_t>(at) + 3] = 0;
    RecordingStream stream(data);
    CMpegStreamReader reader(&stream);
    reader.trackPayload = false;
    int after = 0;
    EXPECT_EQ(reader.LastGopTimeCode(after), PackedTimeCode(0, 0, 10, 0));
    ASSERT_FALSE(stream.seeks.empty());
    EXPECT_EQ(stream.seeks.front(), 50000);
    EXPECT_EQ(after, 3);
}

// A picture header (temporal reference, coding type) followed by a picture coding extension with the
// structure: 1 top field, 2 bottom field, 3 frame.
void AppendPicture(Bytes& out, int temporalReference, int type, int structure) {
    Append(out, {0, 0, 1, 0, temporalReference >> 2, (temporalReference & 3) << 6 | type << 3, 0xFF, 0xF8});
    Append(out, {0, 0, 1, 0xB5, 0x81, 0x11, 0x10 | structure, 0x80});
}

TEST(MpegStreamSearch, FieldPairsCountAsOnePictureOfTheFirstFieldsType) {
    Bytes data;
    AppendPicture(data, 0, 1, 1);  // I top field
    AppendPicture(data, 0, 2, 2);  // its P bottom field
    AppendPicture(data, 1, 3, 3);  // a B frame
    AppendPicture(data, 2, 2, 3);  // a P frame
    const std::size_t firstFieldAt = 0, bFrameAt = 32;
    const auto run = [&](std::uint32_t extra) {
        CMemStream stream(data.data(), static_cast<int>(data.size()));
        CMpegStreamReader reader(&stream);
        reader.trackPayload = false;
        reader.SeekStream(0);
        std::vector<std::pair<std::int64_t, int>> found;
        for (;;) {
            std::uint32_t flags = CMpegStreamReader::kAcceptI | CMpegStreamReader::kAcceptB |
                                  CMpegStreamReader::kCheckFieldPictures | extra;
            if (!reader.FindPicture(flags)) break;
            found.emplace_back(reader.Tell(), static_cast<int>(flags >> 16));
            reader.NextStartCode(0);
        }
        return found;
    };
    // Paired by their common temporal reference: one I picture at the first field, then the B frame.
    using Found = std::vector<std::pair<std::int64_t, int>>;
    EXPECT_EQ(run(CMpegStreamReader::kFieldsSameReference), (Found{{firstFieldAt, 1}, {bFrameAt, 3}}));
    // Without that flag the fields are never paired and only the frame is found.
    EXPECT_EQ(run(0), (Found{{bFrameAt, 3}}));
}

TEST(MpegStreamHostile, GarbageWithPlantedStartCodesEndsCleanly) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        Bytes data(60000 + round * 977);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(random());
        for (std::size_t at = round; at + 6 < data.size(); at += 613 + round) {
            const int ids[] = {0xBA, 0xE0, 0xBD, 0xC0, 0xBF, 0xB8, 0x00};
            data[at] = 0, data[at + 1] = 0, data[at + 2] = 1,
            data[at + 3] = static_cast<std::uint8_t>(ids[at % 7]);
        }
        CMemStream stream(data.data(), static_cast<int>(data.size()));
        CMpegStreamReader reader(&stream);
        reader.SetAudioFrameSamples(3528);
        try {
            reader.EnableDemux();
            reader.Restart(-1);
            ReadAllWords(reader);
        } catch (const EMyError&) {
        }
        int rate, layer, bitRate, channels, after;
        reader.ProbeAudio(rate, layer, bitRate, channels);
        reader.LastGopTimeCode(after);
        reader.FirstGopTimeCode();
        std::uint32_t flags = CMpegStreamReader::kAcceptI | CMpegStreamReader::kCheckFieldPictures;
        reader.SeekStream(0);
        try {
            while (reader.FindPicture(flags))
                reader.NextStartCode(0);
        } catch (const EMyError&) {
        }
    }
}

}  // namespace
