// The header layer of the MPEG-1/2 video decoder: sequence values against ffprobe, picture selection, and
// hand-made headers for the frame rate table, the matrices and program streams.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "playback/mpeg/MpegVlc.h"
#include "playback/tests/MpegVideoBitWriter.h"
#include "playback/tests/MpegVideoTestSupport.h"

namespace {

using mpeg::MemoryVideoInput;
using mpeg::MpegVideoDecoder;
using mpegvideo_test::BitWriter;

// Runs ffprobe on the first video stream and turns its key=value lines into a map, so a test can
// look values up by ffprobe's own field names. All values stay text; the caller converts what it
// needs as a number.
std::map<std::string, std::string> ProbeStream(const std::string& path) {
    const auto result = test_support::RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate -of "
        "default=noprint_wrappers=1 " +
        test_support::Quote(path));
    // A fatal ASSERT needs a function returning void, so a failed run is recorded here and the
    // function still returns whatever was parsed.
    EXPECT_TRUE(result.Ok()) << result.errors;
    std::map<std::string, std::string> values;
    std::istringstream lines(result.output);
    // Splits at the first '=' and skips lines without one, so a value may itself contain '='.
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// Picture types in stream order as ffprobe reports them (I, P, B per frame, in decode order).
std::map<char, int> ProbePictureTypes(const std::string& path) {
    const auto result = test_support::RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 " +
        test_support::Quote(path));
    EXPECT_TRUE(result.Ok()) << result.errors;
    std::map<char, int> counts;
    // Counts only the three letters and drops separators and line ends. A type that never occurs
    // gets no entry at all, which matters because the caller compares whole maps.
    for (char c : result.output)
        if (c == 'I' || c == 'P' || c == 'B') ++counts[c];
    return counts;
}

// The name serves as the stream's file name and, up to its dot, as the test's name, so that first
// part must differ between cases.
struct HeaderCase {
    const char* name;
    int width, height;
    const char* args;
};

class MpegVideoHeadersProbeTest : public ::testing::TestWithParam<HeaderCase> {};

// Encodes nine frames, then holds the decoder's header fields against ffprobe's report of the same
// file. Opening must succeed before any field is read, hence the ASSERT.
TEST_P(MpegVideoHeadersProbeTest, SequenceAndPictureTypesAgreeWithFfprobe) {
    const HeaderCase& c = GetParam();
    test_support::TempDir dir("mpegvideo-headers");
    const std::string path = mpegvideo_test::MakeStream(dir, c.name, c.width, c.height, 9, c.args);
    auto probe = ProbeStream(path);

    // Declared before the decoder, so it is destroyed after it.
    MemoryVideoInput input(mpegvideo_test::ReadBytes(path));
    MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    EXPECT_EQ(std::to_string(decoder.horizontalSize), probe["width"]);
    EXPECT_EQ(std::to_string(decoder.verticalSize), probe["height"]);
    EXPECT_EQ(decoder.mpeg2, probe["codec_name"] == "mpeg2video");
    EXPECT_FALSE(decoder.programStream);
    // The rate arrives as a fraction. For 30000/1001 the expected value is 30000 * 1024 / 1001,
    // about 30689.3, so both 30689 and 30690 pass.
    const std::string rate = probe["r_frame_rate"];
    const long num = std::stol(rate.substr(0, rate.find('/'))),
               den = std::stol(rate.substr(rate.find('/') + 1));
    // The table holds the rate x 1024 to within one (rounded for some codes, truncated for others).
    EXPECT_NEAR(decoder.frameRate1024, num * 1024.0 / den, 1.0);
    // The 178-wide case is the one that exercises rounding up: 178 is no multiple of 16, so the
    // coded width must be at least 192.
    EXPECT_EQ(decoder.codedWidth % 16, 0);
    EXPECT_GE(decoder.codedWidth, decoder.horizontalSize);

    std::map<char, int> ours;
    // Coding types 1, 2 and 3 index I, P and B. The mask keeps the index inside the string, and a
    // type that masks to 0 is counted under '?', a key ffprobe's map never holds, so the
    // comparison fails.
    while (decoder.NextPicture(MpegVideoDecoder::kAnyPicture, false))
        ++ours["?IPB"[decoder.pictureCodingType & 3]];
    EXPECT_EQ(ours, ProbePictureTypes(path));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MpegVideoHeadersProbeTest,
    ::testing::Values(HeaderCase{"m1.m1v", 176, 144, "-c:v mpeg1video -bf 2 -g 4 -f mpeg1video"},
                      HeaderCase{"ntsc.m2v", 178, 120,
                                 "-c:v mpeg2video -r 30000/1001 -bf 1 -g 5 -f mpeg2video"},
                      HeaderCase{"film.m2v", 96, 64, "-c:v mpeg2video -r 24000/1001 -bf 2 -f mpeg2video"},
                      HeaderCase{"fast.m2v", 64, 48, "-c:v mpeg2video -r 60000/1001 -g 3 -f mpeg2video"}),
    [](const auto& info) {
        // GoogleTest names may not contain a dot, so "ntsc.m2v" becomes "ntsc".
        return std::string(info.param.name).substr(0, std::string(info.param.name).find('.'));
    });

TEST(MpegVideoHeadersTest, FrameRateCodesMapThroughTheTable) {
    // Expected values are frames per second times 1024: code 3 is 25 * 1024 = 25600, and code 1 is
    // 24000/1001 * 1024 = 24551.4, stored as 24551. Codes 0, 9 and 15 have no rate and give 1024,
    // which is one frame per second.
    const std::pair<int, int> cases[] = {{0, 1024},  {1, 24551}, {3, 25600}, {5, 30720},
                                         {8, 61440}, {9, 1024},  {15, 1024}};
    for (const auto& [code, expected] : cases) {
        BitWriter w;
        w.SequenceHeader(64, 48, code);
        MemoryVideoInput input(w.Bytes());
        MpegVideoDecoder decoder;
        ASSERT_TRUE(decoder.Open(input));
        EXPECT_EQ(decoder.frameRate1024, expected) << "frame_rate_code " << code;
    }
}

// The first header loads a flat matrix of 30 and the second, between the two pictures, loads none.
// The flat values must be checked before the second NextPicture call, which reads past that second
// header.
TEST(MpegVideoHeadersTest, SequenceHeaderWithoutMatricesRestoresTheDefaults) {
    std::vector<int> flat(64, 30);
    BitWriter w;
    w.SequenceHeader(64, 48, 3, &flat)
        .GroupHeader()
        .PictureHeader(0, 1)
        .SequenceHeader(64, 48, 3)
        .PictureHeader(1, 1);
    MemoryVideoInput input(w.Bytes());
    MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    EXPECT_EQ(decoder.quantMatrix[0][63], 30);
    EXPECT_EQ(decoder.quantMatrix[2][0], 30);  // the chroma intra matrix copies the intra one
    ASSERT_EQ(decoder.NextPicture(MpegVideoDecoder::kAnyPicture, false), 1);
    ASSERT_EQ(decoder.NextPicture(MpegVideoDecoder::kAnyPicture, false), 1);
    // Confirms that the second picture was reached, so the matrices below are those in force after
    // the second header.
    EXPECT_EQ(decoder.temporalReference, 1);
    // The default intra matrix runs from 8 to 83, while the default non-intra matrix, at index 1,
    // is 16 throughout.
    EXPECT_EQ(decoder.quantMatrix[0][0], 8);
    EXPECT_EQ(decoder.quantMatrix[0][63], 83);
    EXPECT_EQ(decoder.quantMatrix[1][17], 16);
}

// Every value of the ramp is different, so a wrong scan order shows up, which a flat matrix would
// hide. The tenth value loaded, 10, must be found at position kZigzagScan[9].
TEST(MpegVideoHeadersTest, LoadedMatrixValuesLandAtTheirZigzagPositions) {
    std::vector<int> ramp(64);
    for (int i = 0; i < 64; ++i)
        ramp[static_cast<std::size_t>(i)] = i + 1;
    BitWriter w;
    w.SequenceHeader(64, 48, 3, &ramp);
    MemoryVideoInput input(w.Bytes());
    MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(decoder.quantMatrix[0][mpeg::kZigzagScan[static_cast<std::size_t>(i)]], i + 1);
}

TEST(MpegVideoHeadersTest, NextPictureSelectsByCodingType) {
    BitWriter w;
    w.SequenceHeader(64, 48, 3).GroupHeader();
    const int types[] = {1, 3, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
        w.PictureHeader(i, types[i]);
    w.StartCode(0xB7);
    // Each search starts with a fresh input and decoder, because NextPicture moves forward through
    // the stream until it returns 0.
    auto collect = [&](int wanted) {
        MemoryVideoInput input(w.Bytes());
        MpegVideoDecoder decoder;
        EXPECT_TRUE(decoder.Open(input));
        std::vector<int> found;
        while (decoder.NextPicture(wanted, false))
            found.push_back(decoder.temporalReference);
        return found;
    };
    EXPECT_EQ(collect(MpegVideoDecoder::kIOrPPicture), (std::vector<int>{0, 2, 4, 5}));
    EXPECT_EQ(collect(MpegVideoDecoder::kPPicture), (std::vector<int>{2, 4}));
    EXPECT_EQ(collect(MpegVideoDecoder::kBPicture), (std::vector<int>{1, 3}));
}

TEST(MpegVideoHeadersTest, FirstOfGroupReturnsZeroWithoutAFurtherGroup) {
    BitWriter w;
    w.SequenceHeader(64, 48, 3).GroupHeader().PictureHeader(0, 1).PictureHeader(1, 2);
    MemoryVideoInput input(w.Bytes());
    MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    EXPECT_EQ(decoder.NextPicture(MpegVideoDecoder::kIPicture, true), 1);
    EXPECT_EQ(decoder.gopTimeCode,
              1u << 8);  // the marker bit of the time code, then closed_gop and broken_link
    EXPECT_EQ(decoder.NextPicture(MpegVideoDecoder::kIPicture, true), 0);
}

TEST(MpegVideoHeadersTest, PackHeaderMarksAProgramStream) {
    BitWriter w;
    // The sequence header follows the pack header directly. No sequence extension is written, so
    // mpeg2 must stay false even though the stream is marked as a program stream.
    w.StartCode(0xBA).Put(0x44, 8).Put(0, 32).SequenceHeader(64, 48, 3);
    MemoryVideoInput input(w.Bytes());
    MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    EXPECT_TRUE(decoder.programStream);
    EXPECT_FALSE(decoder.mpeg2);
}

TEST(MpegVideoHeadersTest, MpegTwoIsSetByTheSequenceExtensionAndGeometryStaysFixed) {
    BitWriter w;
    w.SequenceHeader(64, 48, 3)
        .SequenceExtension(false)
        .GroupHeader()
        .PictureHeader(0, 1)
        .SequenceHeader(128, 96, 3)
        .PictureHeader(1, 1);
    MemoryVideoInput input(w.Bytes());
    MpegVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(input));
    EXPECT_TRUE(decoder.mpeg2);
    // Open assumes progressive pictures whatever the extension says; an interlaced sequence still gets an
    // even number of macroblock rows.
    EXPECT_TRUE(decoder.progressiveSequence);
    // 48 lines make three macroblock rows; rounding up to an even count gives four, or 64 lines.
    EXPECT_EQ(decoder.codedHeight, 64);
    decoder.SetOutput(0, MpegVideoDecoder::kOutputRgb32, 0);
    ASSERT_EQ(decoder.NextPicture(MpegVideoDecoder::kAnyPicture, false), 1);
    ASSERT_EQ(decoder.NextPicture(MpegVideoDecoder::kAnyPicture, false), 1);
    // The displayed size follows the second header, while the coded width keeps the value set at
    // Open. That header has no extension after it, and mpeg2 must still hold.
    EXPECT_EQ(decoder.horizontalSize, 128);
    EXPECT_EQ(decoder.codedWidth, 64);
    EXPECT_TRUE(decoder.mpeg2);
    decoder.Close();
}

TEST(MpegVideoHeadersTest, UnusableSequencesAreRefused) {
    struct Case {
        int width, height, chroma, sizeExtension;
        bool opens;
    };
    // The first case is the control that opens. Each of the others changes a single value of it:
    // zero width, zero height, chroma format 2 instead of 1 (4:2:0), or a non-zero size extension.
    for (const Case& c : {Case{64, 48, 1, 0, true}, Case{0, 48, 1, 0, false}, Case{64, 0, 1, 0, false},
                          Case{64, 48, 2, 0, false}, Case{64, 48, 1, 1, false}}) {
        BitWriter w;
        w.SequenceHeader(c.width, c.height, 3).SequenceExtension(true, c.chroma, c.sizeExtension);
        MemoryVideoInput input(w.Bytes());
        MpegVideoDecoder decoder;
        EXPECT_EQ(decoder.Open(input), c.opens) << c.width << "x" << c.height << " chroma " << c.chroma;
    }
}

}  // namespace
