// The AC-3 decoder against ffmpeg's decode of streams ffmpeg encoded, and its frame handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>

#include "playback/audio/Ac3Crc16.h"
#include "playback/audio/Ac3Decoder.h"
#include "playback/audio/Ac3Tables.h"
#include "playback/audio/AudioBitReader.h"
#include "playback/tests/AudioDecoderTestSupport.h"

namespace {

using audio_test::DecodeAll;
using audio_test::FfmpegDecode;
using audio_test::MakeStream;
using audio_test::SnrAfterGain;

// Byte offsets of the frames of an AC-3 elementary stream, by their sync words and sizes.
std::vector<std::size_t> FrameOffsets(const std::vector<std::uint8_t>& stream) {
    std::vector<std::size_t> offsets;
    std::size_t pos = 0;
    while (pos + 5 <= stream.size() && stream[pos] == 0x0B && stream[pos + 1] == 0x77) {
        offsets.push_back(pos);
        const int words = ac3::FrameSizeWords(stream[pos + 4] >> 6, stream[pos + 4] & 0x3F);
        if (words == 0) break;
        pos += static_cast<std::size_t>(words) * 2;
    }
    return offsets;
}

// The roles of ffmpeg's channels for a coding mode: ffmpeg orders them by its channel masks, so the left and
// right come first, then the centre, the LFE, and the surround channels last.
struct Ac3Layout {
    bool centre = false;
    bool lfe = false;
    int surrounds = 0;
    int Count() const { return 2 + centre + lfe + surrounds; }
};

// The stereo downmix the decoder makes of ffmpeg's full decode (interleaved by `layout`), in the stream's
// scale: the weights of each coding mode, the surround low-pass filter and the LFE heard with 3/2 only.
std::vector<double> DownmixOf(const std::vector<double>& decoded, int acmod, int cmixlev,
                              const Ac3Layout& layout) {
    static constexpr std::array<double, 4> kCentre = {0.2928, 0.2468, 0.2071, 0.2468};
    const int n = layout.Count();
    std::vector<double> stereo;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const auto surroundFilter = [&](double x) {
        const double y = 0.12531781 * (x + 2 * x1 + x2) + 0.77997062 * y1 - 0.28124186 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    };
    for (std::size_t i = 0; i + n <= decoded.size(); i += n) {
        const double l = decoded[i], r = decoded[i + 1];
        const double c = layout.centre ? decoded[i + 2] : 0.0;
        const double e = layout.lfe ? decoded[i + 2 + layout.centre] : 0.0;
        double surround = 0;
        for (int k = 0; k < layout.surrounds; ++k)
            surround += decoded[i + n - layout.surrounds + k];
        const double s = layout.surrounds ? surroundFilter(surround) : 0.0;
        switch (acmod) {
            case 2:
                stereo.insert(stereo.end(), {l, r});
                break;
            case 3:
                stereo.insert(stereo.end(),
                              {0.4143 * l + kCentre[cmixlev] * c, 0.4143 * r + kCentre[cmixlev] * c});
                break;
            case 4:
                stereo.insert(stereo.end(), {0.5857 * l - 0.4143 * s, 0.5857 * r + 0.4143 * s});
                break;
            case 5:
                stereo.insert(stereo.end(), {0.4143 * l + 0.2928 * (c - s), 0.4143 * r + 0.2928 * (c + s)});
                break;
            case 6:
                stereo.insert(stereo.end(), {0.4143 * l - 0.2928 * s, 0.4143 * r + 0.2928 * s});
                break;
            default:
                stereo.insert(stereo.end(),
                              {0.3204 * l + 0.2265 * (c + e - s), 0.3204 * r + 0.2265 * (c + e + s)});
                break;
        }
    }
    return stereo;
}

std::vector<std::int16_t> LeftOnly(const std::vector<std::int16_t>& pcm) {
    std::vector<std::int16_t> left;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
        left.push_back(pcm[i]);
    return left;
}

struct FfmpegCase {
    const char* name;
    const char* channelLayout;  // of the signal ffmpeg encodes
    int acmod;                  // the coding mode the encoder must choose for it
    Ac3Layout layout;
    int rate;
    const char* bitrate;
    int coupling;  // the encoder's channel coupling: -1 its own choice, 0 off, 1 on
};

// Our decode of the stream at `path` against ffmpeg's decode of all its channels, mixed down with the
// decoder's weights: the level is the stream's own (full scale is 32,767). Both decoders dither zero-bit
// mantissas, each with its own generator, so frames with a click (where many high bins get no bits) differ by
// that noise: the whole stream must reach 35 dB SNR, and the median frame, which dither hardly touches, 60
// dB.
void ExpectMatchesFfmpeg(const std::string& path, const std::string& name, int acmod,
                         const Ac3Layout& layout) {
    const auto stream = audio_test::ReadBytes(path);
    const auto frames = FrameOffsets(stream);
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(stream[frames[0] + 6] >> 5, acmod) << "the encoder chose another coding mode";
    auto ours = DecodeAll(AudioDecoder::kTypeAc3, stream);
    ASSERT_EQ(ours.size(), frames.size() * Ac3Decoder::kPairsPerFrame * 2);

    std::vector<double> reference;
    double weight = 1.0;
    if (acmod == 1) {
        for (std::size_t i = 0; i + 1 < ours.size(); i += 2)
            ASSERT_EQ(ours[i], ours[i + 1]) << i;
        ours = LeftOnly(ours);
        reference = FfmpegDecode(path, 0);
        weight = 0.7071;
    } else {
        const int cmixlev = (stream[frames[0] + 6] >> 3) & 3;  // read only with three front channels
        reference = DownmixOf(FfmpegDecode(path, 0), acmod, cmixlev, layout);
    }
    ASSERT_EQ(reference.size(), ours.size());
    double gain = 0;
    EXPECT_GT(SnrAfterGain(ours, reference, &gain), 35.0) << name;
    EXPECT_NEAR(gain, Ac3Decoder::kOutputScale * weight, 0.01 * Ac3Decoder::kOutputScale);
    const std::size_t frameValues = ours.size() / frames.size();
    std::vector<double> frameSnr;
    for (std::size_t f = 0; f < frames.size(); ++f)
        frameSnr.push_back(audio_test::SnrWithGain(ours, reference, Ac3Decoder::kOutputScale * weight,
                                                   f * frameValues, (f + 1) * frameValues));
    std::nth_element(frameSnr.begin(), frameSnr.begin() + frameSnr.size() / 2, frameSnr.end());
    EXPECT_GT(frameSnr[frameSnr.size() / 2], 60.0) << name;
}

class Ac3VersusFfmpeg : public ::testing::TestWithParam<FfmpegCase> {};

// Every coding mode against ffmpeg's decode.
TEST_P(Ac3VersusFfmpeg, MatchesFfmpegDecodeAtTheStreamsLevel) {
    const FfmpegCase& c = GetParam();
    test_support::TempDir dir("ac3");
    const std::string args = std::string("-c:a ac3 -b:a ") + c.bitrate + " -channel_coupling " +
                             std::to_string(c.coupling) + " -f ac3";
    const bool mono = c.acmod == 1;
    const auto stream =
        MakeStream(dir, "s.ac3", mono ? 1 : c.layout.Count(), c.rate, args, 1.0, c.channelLayout);
    ASSERT_FALSE(stream.empty());
    ExpectMatchesFfmpeg(dir / "s.ac3", c.name, c.acmod, c.layout);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Ac3VersusFfmpeg,
    ::testing::Values(FfmpegCase{"mono48k", "mono", 1, {}, 48000, "96k", -1},
                      FfmpegCase{"stereo48k", "stereo", 2, {}, 48000, "192k", -1},
                      FfmpegCase{"stereo44kCoupled", "stereo", 2, {}, 44100, "128k", 1},
                      FfmpegCase{"stereo32kUncoupled", "stereo", 2, {}, 32000, "96k", 0},
                      FfmpegCase{"stereoLfe48k", "2.1", 2, {false, true, 0}, 48000, "192k", -1},
                      FfmpegCase{"threeZero48k", "3.0", 3, {true, false, 0}, 48000, "256k", 0},
                      FfmpegCase{"twoOne48k", "3.0(back)", 4, {false, false, 1}, 48000, "256k", 1},
                      FfmpegCase{"threeOne44k", "4.0", 5, {true, false, 1}, 44100, "320k", -1},
                      FfmpegCase{"twoTwo48k", "quad(side)", 6, {false, false, 2}, 48000, "320k", 1},
                      FfmpegCase{"fiveOne48k", "5.1(side)", 7, {true, true, 2}, 48000, "448k", -1},
                      FfmpegCase{"fiveOneUncoupled44k", "5.1(side)", 7, {true, true, 2}, 44100, "384k", 0},
                      FfmpegCase{"threeTwoNoLfe32k", "5.0(side)", 7, {true, false, 2}, 32000, "384k", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The bit offset, from the sync word, of the first audio block's block-switch flags (the first field after
// the bit-stream information, whose fields are walked here).
std::size_t FirstBlockSwitchBit(const std::vector<std::uint8_t>& stream, std::size_t frame) {
    AudioBitReader bits(stream.data() + frame, stream.size() - frame);
    bits.Skip(40 + 5 + 3);  // sync word, crc1, fscod, frmsizecod, bsid, bsmod
    const int acmod = static_cast<int>(bits.GetBits(3));
    if ((acmod & 1) && acmod != 1) bits.Skip(2);  // cmixlev
    if (acmod & 4) bits.Skip(2);                  // surmixlev
    if (acmod == 2) bits.Skip(2);                 // dsurmod
    bits.Skip(1);                                 // lfeon
    for (int program = 0; program < (acmod == 0 ? 2 : 1); ++program) {
        bits.Skip(5);                      // dialnorm
        if (bits.GetFlag()) bits.Skip(8);  // compr
        if (bits.GetFlag()) bits.Skip(8);  // langcod
        if (bits.GetFlag()) bits.Skip(7);  // mixlevel, roomtyp
    }
    bits.Skip(2);  // copyrightb, origbs
    for (int timecode = 0; timecode < 2; ++timecode)
        if (bits.GetFlag()) bits.Skip(14);
    if (bits.GetFlag()) bits.Skip((bits.GetBits(6) + 1) * 8);  // addbsi
    return bits.Position();
}

// Makes a frame's two CRCs right again after an edit: crc1 (the word after the sync word) so that the first
// 5/8 of the frame after the sync word checks to zero, crc2 (the last word) so that the whole frame does.
void RecomputeCrcs(std::uint8_t* frame, std::size_t size) {
    const std::size_t words = size / 2;
    const std::size_t covered = ((words >> 1) + (words >> 3)) * 2 - 2;  // bytes after the sync word
    frame[2] = frame[3] = 0;
    const std::uint16_t rest = Ac3Crc16(covered, frame + 2);
    // The CRC is linear and crc1 comes first: the crc1 whose own contribution (crc1 then zeros) equals that
    // of the rest makes the sum zero. The contributions of its 16 bits are found one by one.
    std::vector<std::uint8_t> probe(covered, 0);
    std::array<std::uint16_t, 16> contribution{};
    for (int bit = 0; bit < 16; ++bit) {
        probe[0] = static_cast<std::uint8_t>((1u << bit) >> 8);
        probe[1] = static_cast<std::uint8_t>((1u << bit) & 0xFF);
        contribution[static_cast<std::size_t>(bit)] = Ac3Crc16(covered, probe.data());
    }
    unsigned crc1 = 0;
    for (; crc1 < 0x10000; ++crc1) {
        std::uint16_t sum = 0;
        for (int bit = 0; bit < 16; ++bit)
            if ((crc1 >> bit) & 1) sum ^= contribution[static_cast<std::size_t>(bit)];
        if (sum == rest) break;
    }
    ASSERT_LT(crc1, 0x10000u);
    frame[2] = static_cast<std::uint8_t>(crc1 >> 8);
    frame[3] = static_cast<std::uint8_t>(crc1 & 0xFF);
    ASSERT_EQ(Ac3Crc16(covered, frame + 2), 0);
    const std::uint16_t crc2 = Ac3Crc16(size - 4, frame + 2);
    frame[size - 2] = static_cast<std::uint8_t>(crc2 >> 8);
    frame[size - 1] = static_cast<std::uint8_t>(crc2 & 0xFF);
}

// Switched blocks (two short transforms) against ffmpeg's decode. Its encoder never switches, so the flags
// are set in the first block of every frame, for one channel after another (alone, so the downmix's lines mix
// long and short channels) and in every fourth frame for all five, with both CRCs made right again. ffmpeg
// decodes the first block it meets whose channels differ in transform unlike all later ones (the other
// frames match it and A/52 keeps no such state), so that block is the first frame's, which is still silent.
TEST(Ac3SwitchedBlocks, MatchFfmpegDecode) {
    test_support::TempDir dir("ac3-switched");
    const Ac3Layout layout{true, true, 2};
    const auto original =
        MakeStream(dir, "long.ac3", layout.Count(), 48000, "-c:a ac3 -b:a 448k -f ac3", 1.0, "5.1(side)");
    auto stream = original;
    const auto frames = FrameOffsets(stream);
    ASSERT_GE(frames.size(), 8u);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::size_t flags = frames[f] * 8 + FirstBlockSwitchBit(stream, frames[f]);
        for (std::size_t ch = 0; ch < 5; ++ch) {
            const std::size_t bit = flags + ch;
            ASSERT_EQ(stream[bit / 8] & (0x80 >> bit % 8), 0) << "the encoder switched a block";
            if ((f % 4 == 0 && f > 0) || ch == f % 5)
                stream[bit / 8] |= static_cast<std::uint8_t>(0x80 >> bit % 8);
        }
        const std::size_t end = f + 1 < frames.size() ? frames[f + 1] : stream.size();
        RecomputeCrcs(stream.data() + frames[f], end - frames[f]);
    }
    const std::string path = dir / "switched.ac3";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    // The flags change the decode: the edit reached them and the frames still check.
    const auto switched = DecodeAll(AudioDecoder::kTypeAc3, stream);
    ASSERT_EQ(switched.size(), frames.size() * Ac3Decoder::kPairsPerFrame * 2);
    EXPECT_NE(switched, DecodeAll(AudioDecoder::kTypeAc3, original));
    ExpectMatchesFfmpeg(path, "switched", 7, layout);
}

// A loud programme (a 0.9 sine in each channel) comes out at its own level: no sample clips where the
// stream's own decode stays within full scale.
TEST(Ac3Level, ALoudStereoProgrammeDoesNotClip) {
    test_support::TempDir dir("ac3-loud");
    const std::string path = dir / "loud.ac3";
    const auto made = test_support::RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i "
        "'aevalsrc=0.9*sin(2*PI*440*t)|0.9*sin(2*PI*660*t):s=48000:d=1' -c:a ac3 -b:a 192k -f ac3 " +
        test_support::Quote(path));
    ASSERT_TRUE(made.Ok()) << made.errors;
    const auto pcm = DecodeAll(AudioDecoder::kTypeAc3, audio_test::ReadBytes(path));
    const auto reference = FfmpegDecode(path, 2);
    ASSERT_EQ(pcm.size(), reference.size());
    const auto clipped =
        std::count_if(pcm.begin(), pcm.end(), [](std::int16_t v) { return v == 32767 || v == -32768; });
    EXPECT_EQ(clipped, 0) << "of " << pcm.size();
    const auto [low, high] = std::minmax_element(pcm.begin(), pcm.end());
    EXPECT_NEAR(std::max(-*low, static_cast<int>(*high)), 0.9 * Ac3Decoder::kOutputScale,
                0.03 * Ac3Decoder::kOutputScale);
}

class Ac3Stream : public ::testing::Test {
  protected:
    void SetUp() override {
        stream = MakeStream(dir, "s.ac3", 2, 48000, "-c:a ac3 -b:a 192k -f ac3", 0.5);
        frames = FrameOffsets(stream);
        ASSERT_GE(frames.size(), 6u);
        reference = DecodeAll(AudioDecoder::kTypeAc3, stream, stream.size());
    }
    std::vector<std::uint8_t> FrameBytes(std::size_t index) const {
        const std::size_t end = index + 1 < frames.size() ? frames[index + 1] : stream.size();
        return {stream.begin() + static_cast<long>(frames[index]), stream.begin() + static_cast<long>(end)};
    }
    test_support::TempDir dir{"ac3"};
    std::vector<std::uint8_t> stream;
    std::vector<std::size_t> frames;
    std::vector<std::int16_t> reference;
};

TEST_F(Ac3Stream, ChunksEndingMidFrameOrMidSyncDecodeLikeOneChunk) {
    for (std::size_t chunk : {1u, 2u, 7u, 100u, 1021u}) {
        EXPECT_EQ(DecodeAll(AudioDecoder::kTypeAc3, stream, chunk), reference) << chunk;
    }
}

TEST_F(Ac3Stream, EveryFrameChecksToZeroAndAFlippedBitDropsOnlyItsFrame) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto frame = FrameBytes(i);
        EXPECT_EQ(Ac3Crc16(frame.size() - 2, frame.data() + 2), 0) << i;
    }
    auto damaged = stream;
    damaged[frames[2] + 40] ^= 0x10;
    const auto pcm = DecodeAll(AudioDecoder::kTypeAc3, damaged);
    ASSERT_EQ(pcm.size(), reference.size() - Ac3Decoder::kPairsPerFrame * 2);
    // The frames before the damaged one are unchanged; the next ones decode. Their first block overlaps
    // nothing from the dropped frame, and the dither sequence runs differently, so they match closely, not
    // exactly.
    const std::size_t frameValues = Ac3Decoder::kPairsPerFrame * 2;
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + 2 * frameValues, reference.begin()));
    const std::vector<double> later(reference.begin() + 3 * frameValues, reference.end());
    const std::vector<std::int16_t> ourLater(pcm.begin() + 2 * frameValues, pcm.end());
    EXPECT_GT(audio_test::SnrWithGain(ourLater, later, 1.0, 512, later.size()), 30.0);
}

TEST_F(Ac3Stream, FrameSizeCodesPastTheTableDropTheFrame) {
    for (int code : {38, 45, 63}) {
        auto damaged = stream;
        damaged[frames[1] + 4] = static_cast<std::uint8_t>((damaged[frames[1] + 4] & 0xC0) | code);
        const auto pcm = DecodeAll(AudioDecoder::kTypeAc3, damaged);
        EXPECT_EQ(pcm.size(), reference.size() - Ac3Decoder::kPairsPerFrame * 2) << code;
    }
    auto badRate = stream;
    badRate[frames[1] + 4] |= 0xC0;  // fscod 3
    EXPECT_EQ(DecodeAll(AudioDecoder::kTypeAc3, badRate).size(),
              reference.size() - Ac3Decoder::kPairsPerFrame * 2);
}

TEST_F(Ac3Stream, CapacityBelowOneFrameWritesNothingAndReportsFull) {
    const auto frame = FrameBytes(0);
    for (int capacity : {6143, 6144}) {
        AudioDecoder record;
        AudioDecoder::Create(AudioDecoder::kTypeAc3, record);
        std::vector<std::uint8_t> out(6144, 0xAB);
        const int result = AudioDecoder::Decode(frame.data(), frame.size(), capacity, record, out.data());
        EXPECT_EQ(result, capacity);
        if (capacity == 6143) {
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xAB; }));
        } else {
            EXPECT_EQ(std::memcmp(out.data(), reference.data(), 6144), 0);
        }
    }
    AudioDecoder record;
    AudioDecoder::Create(AudioDecoder::kTypeAc3, record);
    std::vector<std::uint8_t> out(16);
    EXPECT_EQ(AudioDecoder::Decode(frame.data(), frame.size(), 0, record, out.data()), 0);
}

TEST_F(Ac3Stream, FirstFrameOffsetCountsAFramePendingFromThePreviousCall) {
    AudioDecoder record;
    AudioDecoder::Create(AudioDecoder::kTypeAc3, record);
    std::vector<std::uint8_t> out(1 << 16);
    // Call 1 ends one byte short of frame 0: nothing yet, and its sync word lay in this call.
    EXPECT_EQ(AudioDecoder::Decode(stream.data(), frames[1] - 1, 1 << 16, record, out.data()), 0);
    EXPECT_EQ(record.ac3->FirstFrameOffset(), 0);
    // Call 2 completes frame 0, then brings frame 1 whole.
    const int written = AudioDecoder::Decode(stream.data() + frames[1] - 1, frames[2] - frames[1] + 1,
                                             1 << 16, record, out.data());
    EXPECT_EQ(written, 2 * Ac3Decoder::kFrameOutputBytes);
    EXPECT_EQ(record.ac3->FirstFrameOffset(), Ac3Decoder::kPairsPerFrame);
    EXPECT_EQ(record.firstFrameOffset, 0);
}

TEST(Ac3Dither, StaysInRangeAndRepeatsInANewDecoder) {
    Ac3Decoder first;
    Ac3Decoder second;
    int low = 0, high = 0;
    for (int i = 0; i < 200000; ++i) {
        const int value = first.NextDither();
        ASSERT_EQ(value, second.NextDither());
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_GE(low, -23170);
    EXPECT_LE(high, 23170);
    EXPECT_LT(low, -23000);
    EXPECT_GT(high, 23000);
}

TEST(Ac3Tables, FrameSizesFollowTheRateTable) {
    EXPECT_EQ(ac3::FrameSizeWords(0, 0), 64);
    EXPECT_EQ(ac3::FrameSizeWords(1, 0), 69);
    EXPECT_EQ(ac3::FrameSizeWords(1, 1), 70);
    EXPECT_EQ(ac3::FrameSizeWords(2, 0), 96);
    EXPECT_EQ(ac3::FrameSizeWords(0, 37), 1280);
    EXPECT_EQ(ac3::FrameSizeWords(1, 37), 1394);
    EXPECT_EQ(ac3::FrameSizeWords(2, 37), 1920);
    EXPECT_EQ(ac3::FrameSizeWords(0, 38), 0);
    EXPECT_EQ(ac3::FrameSizeWords(3, 0), 0);
    EXPECT_EQ(ac3::FrameSizeWords(2, 37) * 2 - 2, Ac3Decoder::kMaxFrameBytesAfterSync);
    for (int code = 0; code + 2 < ac3::kFrameSizeCodes; code += 2)
        EXPECT_LT(ac3::FrameSizeWords(0, code), ac3::FrameSizeWords(0, code + 2));
    // The bands cover bins 0..252 without gaps; the window rises to 1 and is power complementary.
    EXPECT_EQ(ac3::kBandStart[49] + ac3::kBandSize[49], 253);
    for (int n = 0; n < 256; ++n) {
        const double a = ac3::kImdctWindow[n], b = ac3::kImdctWindow[255 - n];
        EXPECT_NEAR(a * a + b * b, 1.0, 1e-9) << n;
    }
    EXPECT_NEAR(ac3::kImdctWindow[0], 0.00014, 1e-5);
    EXPECT_EQ(ac3::kLogAdd[0], 0x40);
    EXPECT_TRUE(std::is_sorted(ac3::kLogAdd.rbegin(), ac3::kLogAdd.rend()));
}

// The table-driven CRC equals the polynomial division done bit by bit, for every length around its
// eight-byte steps.
TEST(Ac3Crc, EqualsBitwiseDivision) {
    std::mt19937 random(3);
    std::vector<std::uint8_t> bytes(80);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        unsigned crc = 0;
        for (std::size_t i = 0; i < length; ++i)
            for (int bit = 7; bit >= 0; --bit) {
                const bool top = ((crc >> 15) ^ (bytes[i] >> bit)) & 1;
                crc = ((crc << 1) & 0xFFFF) ^ (top ? 0x8005 : 0);
            }
        EXPECT_EQ(Ac3Crc16(length, bytes.data()), crc) << length;
    }
}

TEST(Ac3Hostile, GarbageAndTruncatedFramesNeverReadOutside) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> junk(200000);
    for (auto& b : junk)
        b = static_cast<std::uint8_t>(random());
    // Plant sync words with every frame-size code so that headers are taken and frames gathered.
    for (std::size_t pos = 0; pos + 5 < junk.size(); pos += 997) {
        junk[pos] = 0x0B, junk[pos + 1] = 0x77;
        junk[pos + 4] = static_cast<std::uint8_t>(pos);
    }
    const auto pcm = DecodeAll(AudioDecoder::kTypeAc3, junk, 333);
    EXPECT_EQ(pcm.size() % (Ac3Decoder::kPairsPerFrame * 2), 0u);
}

}  // namespace
