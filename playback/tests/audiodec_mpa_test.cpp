// The MPEG-audio decoder against ffmpeg's decode of Layer II streams ffmpeg encoded and of Layer I and joint
// stereo Layer II frames written here, and its frame search and assembly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "playback/audio/MpegAudioDecoder.h"
#include "playback/audio/MpegAudioTables.h"
#include "playback/tests/AudioDecoderTestSupport.h"

namespace {

using audio_test::DecodeAll;
using audio_test::FfmpegDecode;
using audio_test::MakeStream;
using audio_test::ReadBytes;

// DecodeAll and AudioDecoder::Create both take this type code, so the tests go through the general
// AudioDecoder entry points; MpegAudioDecoder itself is called only for ParseHeader.
constexpr int kMpeg = AudioDecoder::kTypeMpegAudio;

// ffmpeg's floating-point decode scaled to our 16-bit units (full scale 32,767) for `channels` channels,
// widened to stereo pairs as we write them.
std::vector<double> FloatReference(const std::string& path, int channels, const char* decoder) {
    // `-c:a` stands before `-i` and so picks the decoder of the input; the second one only sets
    // raw doubles for the output pipe.
    const std::string command = std::string("ffmpeg -nostdin -v error -c:a ") + decoder + " -i " +
                                test_support::Quote(path) + " -f f64le -c:a pcm_f64le -";
    const auto result = test_support::RunCommand(command);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed run
    // the reference is short or empty, and the size check in ExpectWithinOneLsb reports it again.
    EXPECT_TRUE(result.Ok()) << command << "\n" << result.errors;
    std::vector<double> samples(result.output.size() / sizeof(double));
    std::memcpy(samples.data(), result.output.data(), samples.size() * sizeof(double));
    std::vector<double> pairs;
    // With one channel, i + channels - 1 is i itself, so the sample is written to both sides; with
    // two it is the right sample.
    for (std::size_t i = 0; i + channels <= samples.size(); i += channels) {
        // A lossy decode can pass full scale: 1.1 becomes 36043.7 and is held at 32767, the most a
        // 16-bit sample can reach.
        pairs.push_back(std::clamp(samples[i] * 32767.0, -32768.0, 32767.0));
        pairs.push_back(std::clamp(samples[i + channels - 1] * 32767.0, -32768.0, 32767.0));
    }
    return pairs;
}

// Every sample within +-1 LSB of the float reference (ours is rounded, the reference is not).
void ExpectWithinOneLsb(const std::vector<std::int16_t>& ours, const std::vector<double>& reference) {
    // This guards the indexing below. ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(ours.size(), reference.size());
    double worst = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const double d = std::abs(ours[i] - reference[i]);
        // The strict comparison keeps the first of equal errors. An even index is a left value, an
        // odd one a right value.
        if (d > worst) worst = d, where = i;
    }
    EXPECT_LE(worst, 1.0) << "at value " << where;
}

struct Mp2Case {
    const char* name;
    int channels;
    int rate;
    const char* bitrate;
};

class Mp2VersusFfmpeg : public ::testing::TestWithParam<Mp2Case> {};

TEST_P(Mp2VersusFfmpeg, MatchesFfmpegWithinOneLsb) {
    const Mp2Case& c = GetParam();
    test_support::TempDir dir("mp2");
    // MakeStream also leaves s.mp2 in `dir`, and the reference decodes that same file, so both
    // decoders see the same bytes.
    const auto stream =
        MakeStream(dir, "s.mp2", c.channels, c.rate, std::string("-c:a mp2 -b:a ") + c.bitrate + " -f mp2");
    ASSERT_FALSE(stream.empty());
    const auto ours = DecodeAll(kMpeg, stream);
    ExpectWithinOneLsb(ours, FloatReference(dir / "s.mp2", c.channels, "mp2float"));
    // The tolerance would let the two sides of a mono pair differ by up to 2, so their equality is
    // checked separately.
    if (c.channels == 1) {
        for (std::size_t i = 0; i + 1 < ours.size(); i += 2)
            ASSERT_EQ(ours[i], ours[i + 1]);
    }
}

// Bit rate per channel and sample rate together choose the allocation table: 48 kbit/s mono at 32
// kHz takes kTableD, 128 kbit/s stereo at 44.1 kHz takes kTableA. The names become part of the
// test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Streams, Mp2VersusFfmpeg,
    ::testing::Values(Mp2Case{"stereo48k", 2, 48000, "192k"}, Mp2Case{"stereo44k", 2, 44100, "128k"},
                      Mp2Case{"stereo44kLowRate", 2, 44100, "64k"}, Mp2Case{"stereo32k", 2, 32000, "96k"},
                      Mp2Case{"mono32kLowRate", 1, 32000, "48k"}, Mp2Case{"mono48k", 1, 48000, "64k"},
                      Mp2Case{"mono48kHighRate", 1, 48000, "256k"},
                      Mp2Case{"mono44kHighRate", 1, 44100, "320k"},
                      Mp2Case{"mono32kHighRate", 1, 32000, "384k"}, Mp2Case{"lsf24k", 2, 24000, "96k"},
                      Mp2Case{"lsf22k", 2, 22050, "64k"}, Mp2Case{"lsf16kMono", 1, 16000, "32k"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes frames bit by bit: ffmpeg has no Layer I encoder and does not write joint stereo, so those frames
// are made here (random allocations, scale factors and samples) and decoded by both.
class BitWriter {
  public:
    // Most significant bit first. After Put(0xFFF, 12) the bytes are FF F0 and the next bit lands
    // at shift 7 - 12 % 8 = 3 of the second byte.
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (7 - used_ % 8));
            ++used_;
        }
    }
    // Brings the frame to the length its header implies, so that the next header follows where a
    // decoder looks for it: zeros fill a short body, and anything beyond `size` is cut. Call it
    // last, because used_ no longer matches bytes_ afterwards.
    std::vector<std::uint8_t> Finish(std::size_t size) {
        bytes_.resize(size, 0);
        return bytes_;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;
};

// A 48 kHz frame header: layer 1 or 2, the bit-rate index, mode and mode extension.
void PutHeader(BitWriter& w, int layer, int bitRateIndex, int mode, int modeExtension) {
    // Sync word, MPEG-1, layer code (3 for Layer I, 2 for Layer II), then the protection bit set:
    // no CRC, so the allocations follow the header directly.
    w.Put(0xFFF, 12), w.Put(1, 1), w.Put(4 - layer, 2), w.Put(1, 1);
    // Sampling code 1 is 48 kHz. The padding bit stays 0, which keeps all frames of a stream the
    // same length.
    w.Put(static_cast<std::uint32_t>(bitRateIndex), 4), w.Put(1, 2), w.Put(0, 2);
    w.Put(static_cast<std::uint32_t>(mode), 2), w.Put(static_cast<std::uint32_t>(modeExtension), 2),
        w.Put(0, 4);
}

// Layer I at 48 kHz, 384 kbit/s (frame of 384 bytes), joint stereo with the given bound code.
std::vector<std::uint8_t> RandomLayer1Frame(std::mt19937& random, int mode, int modeExtension) {
    BitWriter w;
    // Index 12 is 384 kbit/s in Layer I: 12 * 384000 / 48000 = 96 slots of 4 bytes, hence the 384
    // bytes passed to Finish.
    PutHeader(w, 1, 12, mode, modeExtension);
    const int channels = mode == 3 ? 1 : 2;
    // Sub-bands from the bound up share one allocation and one set of samples. Extension 2 gives
    // 12; outside joint stereo 32 means nothing is shared.
    const int bound = mode == 1 ? modeExtension * 4 + 4 : 32;
    int alloc[2][32] = {};
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) {
            alloc[ch][sb] = sb < 20 ? static_cast<int>(random() % 8) : static_cast<int>(random() % 2);
            // The copy makes the scale factor loop below write one for each channel of a shared
            // sub-band, as the format requires.
            if (sb >= bound) alloc[1][sb] = alloc[0][sb];
            w.Put(static_cast<std::uint32_t>(alloc[ch][sb]), 4);
        }
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (alloc[ch][sb]) w.Put(8 + random() % 40, 6);
    for (int s = 0; s < 12; ++s)
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
                if (alloc[ch][sb]) {
                    // The modulus leaves out the code of all ones, which is not a legal sample: 2
                    // bits give 0 to 2.
                    const int n = alloc[ch][sb] + 1;
                    w.Put(random() % ((1u << n) - 1), n);
                }
    return w.Finish(384);
}

// Layer II at 48 kHz, 192 kbit/s (table a, 576-byte frames), joint stereo with the given bound code.
std::vector<std::uint8_t> RandomLayer2JointFrame(std::mt19937& random, int modeExtension) {
    BitWriter w;
    // Index 10 is 192 kbit/s in Layer II: 144 * 192000 / 48000 = 576 bytes.
    PutHeader(w, 2, 10, 1, modeExtension);
    const auto& table = mpa::kTableA;
    const int bound = modeExtension * 4 + 4;
    int levels[2][32] = {};
    for (int sb = 0; sb < table.sblimit; ++sb)
        for (int ch = 0; ch < (sb < bound ? 2 : 1); ++ch) {
            const auto& entry = table.subbands[sb];
            // The code must stay below 1 << entry.bits. Three codes fit even the narrowest field
            // of 2 bits; six need at least 3.
            const int code = static_cast<int>(random() % (sb < 11 ? 6 : 3));
            w.Put(static_cast<std::uint32_t>(code), entry.bits);
            levels[ch][sb] = entry.levels[code];
            if (sb >= bound) levels[1][sb] = levels[0][sb];
        }
    int scfsi[2][32] = {};
    for (int sb = 0; sb < table.sblimit; ++sb)
        for (int ch = 0; ch < 2; ++ch)
            if (levels[ch][sb])
                w.Put(static_cast<std::uint32_t>(scfsi[ch][sb] = static_cast<int>(random() % 4)), 2);
    for (int sb = 0; sb < table.sblimit; ++sb)
        for (int ch = 0; ch < 2; ++ch)
            if (levels[ch][sb]) {
                // The selector tells how many scale factors serve the three parts of the frame: 0
                // sends three, 2 sends one, 1 and 3 send two.
                const int count = scfsi[ch][sb] == 0 ? 3 : scfsi[ch][sb] == 2 ? 1 : 2;
                // Above the bound the channels get different scale factors: different levels left and right.
                for (int i = 0; i < count; ++i)
                    w.Put(ch == 0 ? 10 + random() % 20 : 30 + random() % 20, 6);
            }
    // Each granule carries three samples per sub-band, so a frame gives 12 * 3 * 32 = 1152 pairs.
    for (int granule = 0; granule < 12; ++granule)
        for (int sb = 0; sb < table.sblimit; ++sb)
            for (int ch = 0; ch < (sb < bound ? 2 : 1); ++ch) {
                const int l = levels[ch][sb];
                if (!l) continue;
                // These level counts pack three samples into one code word: 27 values in 5 bits,
                // 125 in 7, 729 in 10.
                if (l == 3 || l == 5 || l == 9) {
                    const int bits = l == 3 ? 5 : l == 5 ? 7 : 10;
                    w.Put(random() % static_cast<unsigned>(l * l * l), bits);
                } else {
                    int n = 0;
                    // Finds the fewest bits that hold l + 1 values: 7 levels need 3 bits, and
                    // random() % 7 never yields the all-ones code 7.
                    while ((1 << n) < l + 1)
                        ++n;
                    for (int s = 0; s < 3; ++s)
                        w.Put(random() % static_cast<unsigned>(l), n);
                }
            }
    return w.Finish(576);
}

std::vector<std::uint8_t> Concatenate(const std::vector<std::vector<std::uint8_t>>& frames) {
    std::vector<std::uint8_t> all;
    for (const auto& f : frames)
        all.insert(all.end(), f.begin(), f.end());
    return all;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // ffmpeg opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(MpegAudioWrittenFrames, Layer1StereoJointAndMonoMatchFfmpeg) {
    test_support::TempDir dir("mp1");
    // A fixed seed gives the same frames on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (const auto& [mode, extension] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 2}, {3, 0}}) {
        std::vector<std::vector<std::uint8_t>> frames;
        for (int i = 0; i < 20; ++i)
            frames.push_back(RandomLayer1Frame(random, mode, extension));
        const auto stream = Concatenate(frames);
        WriteFile(dir / "s.mp1", stream);
        // Chunks of 100 bytes split each 384-byte frame over several calls.
        const auto ours = DecodeAll(kMpeg, stream, 100);
        ASSERT_EQ(ours.size(), 20u * 384 * 2);
        ExpectWithinOneLsb(ours, FloatReference(dir / "s.mp1", mode == 3 ? 1 : 2, "mp1float"));
    }
}

TEST(MpegAudioWrittenFrames, Layer2JointStereoMatchesFfmpegAndScalesEachSide) {
    test_support::TempDir dir("mp2j");
    std::mt19937 random(5);
    for (int extension = 0; extension < 4; ++extension) {
        std::vector<std::vector<std::uint8_t>> frames;
        for (int i = 0; i < 10; ++i)
            frames.push_back(RandomLayer2JointFrame(random, extension));
        const auto stream = Concatenate(frames);
        WriteFile(dir / "s.mp2", stream);
        const auto ours = DecodeAll(kMpeg, stream);
        ASSERT_EQ(ours.size(), 10u * 1152 * 2);
        ExpectWithinOneLsb(ours, FloatReference(dir / "s.mp2", 2, "mp2float"));
        // The right side's smaller scale factors above the bound make it quieter than the left.
        double left = 0, right = 0;
        for (std::size_t i = 0; i < ours.size(); i += 2)
            left += std::abs(ours[i]), right += std::abs(ours[i + 1]);
        EXPECT_NE(left, right);
    }
}

class Mp2Stream : public ::testing::Test {
  protected:
    void SetUp() override {
        stream = MakeStream(dir, "s.mp2", 2, 44100, "-c:a mp2 -b:a 128k -f mp2", 0.5);
        // The tests below read 1000 bytes, or the first two frames, straight from the buffer
        // without checking its size.
        ASSERT_GT(stream.size(), 2000u);
        whole = DecodeAll(kMpeg, stream, stream.size());
        ASSERT_FALSE(whole.empty());
    }
    test_support::TempDir dir{"mp2"};
    std::vector<std::uint8_t> stream;
    std::vector<std::int16_t> whole;
};

TEST_F(Mp2Stream, HeadersAndFramesSplitAcrossChunksDecodeAsOneChunk) {
    // Chunks of 1 to 3 bytes split the 4-byte header itself. 417 is the frame length without its
    // padding byte (144 * 128000 / 44100 = 417.96), so the cuts drift against the frames.
    for (std::size_t chunk : {1u, 2u, 3u, 150u, 417u})
        EXPECT_EQ(DecodeAll(kMpeg, stream, chunk), whole) << chunk;
}

TEST_F(Mp2Stream, JunkWithRunsOfFfBeforeTheFirstHeaderIsSkipped) {
    // Several places hold the 12 sync bits but then a reserved layer or bit-rate index 15. The
    // last two FF touch the stream's own FF, so the search has to move on by single bytes.
    std::vector<std::uint8_t> junk = {0x00, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0x12,
                                      0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
    junk.insert(junk.end(), stream.begin(), stream.end());
    EXPECT_EQ(DecodeAll(kMpeg, junk, 5), whole);
}

TEST_F(Mp2Stream, CapacityBelowOneFrameWritesNothingAndReportsFull) {
    AudioDecoder record;
    AudioDecoder::Create(kMpeg, record);
    std::vector<std::uint8_t> out(4608, 0xCD);
    // A frame is 1152 pairs of 4 bytes, 4608 in all, so this is one byte short. The full report is
    // the capacity itself, not a count of bytes written.
    EXPECT_EQ(AudioDecoder::Decode(stream.data(), 1000, 4607, record, out.data()), 4607);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xCD; }));
    AudioDecoder fresh;
    AudioDecoder::Create(kMpeg, fresh);
    // The input holds two whole frames, but there is room for one.
    EXPECT_EQ(AudioDecoder::Decode(stream.data(), 1000, 4608, fresh, out.data()), 4608);
    EXPECT_EQ(std::memcmp(out.data(), whole.data(), 4608), 0);
}

TEST_F(Mp2Stream, FirstFrameOffsetCountsThePairsBeforeTheFirstHeaderOfTheCall) {
    AudioDecoder record;
    AudioDecoder::Create(kMpeg, record);
    std::vector<std::uint8_t> out(1 << 16);
    const auto first = MpegAudioDecoder::ParseHeader(stream.data());
    const auto length = static_cast<std::size_t>(first.frameLength);
    // The first frame minus one byte, then its last byte with the whole next frame.
    EXPECT_EQ(AudioDecoder::Decode(stream.data(), length - 1, 1 << 16, record, out.data()), 0);
    EXPECT_EQ(record.firstFrameOffset, 0);
    const auto second = MpegAudioDecoder::ParseHeader(stream.data() + length);
    EXPECT_EQ(
        AudioDecoder::Decode(stream.data() + length - 1, 1 + second.frameLength, 1 << 16, record, out.data()),
        2 * 4608);
    // Counted in pairs, not bytes: the leftover byte completes the first frame, whose 1152 pairs
    // come before the second header.
    EXPECT_EQ(record.firstFrameOffset, 1152);
}

TEST(MpegAudioStreams, Layer3FramesYieldNothingAndFreeFormatStops) {
    test_support::TempDir dir("mp3");
    BitWriter w;
    // A 48 kHz, 128 kbit/s Layer III frame of 384 bytes, repeated.
    w.Put(0xFFF, 12), w.Put(1, 1), w.Put(1, 2), w.Put(1, 1), w.Put(9, 4), w.Put(1, 2), w.Put(0, 4),
        w.Put(0, 4);
    const auto frame = w.Finish(384);
    EXPECT_TRUE(DecodeAll(kMpeg, Concatenate({frame, frame, frame})).empty());

    auto freeFormat = MakeStream(dir, "s.mp2", 2, 48000, "-c:a mp2 -b:a 192k -f mp2", 0.2);
    const auto decoded = DecodeAll(kMpeg, freeFormat);
    // Only the first header changes; the later ones stay valid, so an empty result shows that
    // decoding stops instead of searching on.
    freeFormat[2] &= 0x0F;  // bit-rate index 0 in the first header
    EXPECT_TRUE(DecodeAll(kMpeg, freeFormat).empty());
    EXPECT_FALSE(decoded.empty());
}

TEST(MpegAudioHostile, GarbageWithPlantedHeadersNeverReadsOutside) {
    std::mt19937 random(3);
    std::vector<std::uint8_t> junk(300000);
    for (auto& b : junk)
        b = static_cast<std::uint8_t>(random());
    // Setting the high four bits completes a sync word and leaves version, layer and CRC bit
    // random.
    for (std::size_t pos = 0; pos + 4 < junk.size(); pos += 701)
        junk[pos] = 0xFF, junk[pos + 1] |= 0xF0;
    const auto pcm = DecodeAll(kMpeg, junk, 999);
    EXPECT_EQ(pcm.size() % (384 * 2), 0u);
}

TEST(MpegAudioTables, WindowAndAllocationTablesHoldTheirStructure) {
    const auto& d = mpa::kSynthesisWindow;
    EXPECT_EQ(d[0], 0);
    // Window values are scaled by 65536: 75038 / 65536 = 1.14499.
    EXPECT_EQ(d[256], 75038);  // 1.144989014
    EXPECT_EQ(d[64], 213);     // 0.003250122
    // Odd about the centre, except the taps at multiples of 64, which are even.
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(d[512 - i], i % 64 == 0 ? d[i] : -d[i]) << i;
    EXPECT_EQ(mpa::kTableA.sblimit, 27);
    EXPECT_EQ(mpa::kTableB.sblimit, 30);
    EXPECT_EQ(mpa::kTableC.sblimit, 8);
    EXPECT_EQ(mpa::kTableD.sblimit, 12);
    EXPECT_EQ(mpa::kTableLsf.sblimit, 30);
    for (const auto* table : {&mpa::kTableA, &mpa::kTableB, &mpa::kTableC, &mpa::kTableD, &mpa::kTableLsf})
        for (int sb = 0; sb < table->sblimit; ++sb) {
            const auto& entry = table->subbands[sb];
            ASSERT_GE(entry.bits, 2);
            EXPECT_EQ(entry.levels[0], 0);
            // Only the first 1 << bits entries can be coded, 4 of the 16 for a 2-bit field; the
            // rest must be zero.
            EXPECT_TRUE(std::is_sorted(entry.levels.begin(), entry.levels.begin() + (1 << entry.bits)));
            for (int i = 1 << entry.bits; i < 16; ++i)
                EXPECT_EQ(entry.levels[i], 0);
        }
    // The bit rate is the total for all channels. 32 kbit/s is not allowed for two channels, so
    // there is no table.
    EXPECT_EQ(mpa::SelectLayer2Table(false, 48000, 32, 2), nullptr);
    EXPECT_EQ(mpa::SelectLayer2Table(false, 44100, 128, 2), &mpa::kTableA);
    EXPECT_EQ(mpa::SelectLayer2Table(false, 44100, 192, 1), &mpa::kTableB);
    EXPECT_EQ(mpa::SelectLayer2Table(false, 44100, 384, 1), &mpa::kTableB);
    // At 48 kHz a high rate stays with kTableA, where 44.1 kHz moves to kTableB.
    EXPECT_EQ(mpa::SelectLayer2Table(false, 48000, 224, 1), &mpa::kTableA);
    EXPECT_EQ(mpa::SelectLayer2Table(false, 32000, 48, 1), &mpa::kTableD);
    EXPECT_EQ(mpa::SelectLayer2Table(false, 48000, 48, 1), &mpa::kTableC);
}

}  // namespace
