// The properties sheet's video rows as the frame reads them through the player's source, against ffprobe: a
// clip made by ffmpeg (MPEG-4 part 2 video, AAC stereo audio in MP4).
#include <gtest/gtest.h>

#include <map>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "core/db/MediaRecord.h"
#include "frame/FrameSheets.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::Quote;
using test_support::RunCommand;

// ffprobe's "section.key=value" lines of the format and the first video and audio streams.
std::map<std::string, std::string> Probe(const std::string& path) {
    // Keys look like "v:0.codec_name" or "format.bit_rate". The command runs once per stream, and
    // the format values are simply written again by the second run.
    std::map<std::string, std::string> values;
    for (const char* stream : {"v:0", "a:0"}) {
        const auto result = RunCommand(
            "ffprobe -v error -select_streams " + std::string(stream) +
            " -show_entries stream=codec_name,codec_long_name,pix_fmt,display_aspect_ratio,channel_layout,"
            "bit_rate:format=format_long_name,bit_rate -of default=nw=1 " +
            Quote(path));
        EXPECT_TRUE(result.Ok()) << result.errors;
        std::istringstream lines(result.output);
        std::string line;
        // The output has no section headers, and both the stream and the format have a bit_rate.
        // The stream's lines come first and format_long_name precedes the format's bit_rate, so
        // that key marks the change; without it the format's rate would overwrite the stream's.
        bool inFormat = false;
        while (std::getline(lines, line)) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = line.substr(0, equals);
            if (key == "format_long_name") inFormat = true;
            const std::string section = inFormat ? "format" : stream;
            // Only the first equals sign splits the line, so a value may contain others.
            values[section + "." + key] = line.substr(equals + 1);
        }
    }
    return values;
}

std::string Kbps(const std::string& bitRate) {
    // Whole-number division drops the remainder, so 96500 becomes "96 Kbps". A value that is not a
    // number, such as "N/A", makes stoll throw and fails the test.
    return std::to_string(std::stoll(bitRate) / 1000) + " Kbps";
}

// Names and measured rates are compared with what ffprobe says of the same file, so the test does
// not depend on the wording of the installed FFmpeg libraries.
TEST(FramePropertiesVideo, VideoRowsMatchFfprobe) {
    test_support::TempDir dir("propvideo");
    const std::string clip = dir / "clip.mp4";
    // The sine source is mono, so -ac 2 is what gives the clip its stereo layout.
    ASSERT_TRUE(
        RunCommand("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25 "
                   "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:v mpeg4 -c:a aac -b:a 96k "
                   "-ac 2 " +
                   Quote(clip))
            .Ok());
    const auto probe = Probe(clip);
    std::unique_ptr<IVideoInfo> video = OpenVideoInfo(clip);
    // Must stop the test here, since the source is dereferenced below.
    ASSERT_TRUE(video);
    CMediaRecord medium(clip);
    medium.mediaType = 1;
    medium.fileType = 0x100;
    // These three figures are the ones the frame rate, audio bit rate and sampling rate rows are
    // checked against as fixed text.
    medium.av.fps = 25.0;
    medium.av.audioBitrate = 96000;
    medium.av.audioFreq = 44100;
    const PropertyTable rows = VideoPropertyRows(medium, *video);
    auto row = [&](int group, const char* name) {
        const std::string* value = rows.Find(group, name);
        return value ? *value : std::string("<none>");
    };
    // at() throws when ffprobe did not report a key, so a gap in the probe fails the test instead
    // of comparing against an empty string.
    EXPECT_EQ(row(0, "Format/Info"), probe.at("format.format_long_name"));
    EXPECT_EQ(row(0, "Overall bit rate"), Kbps(probe.at("format.bit_rate")));
    EXPECT_EQ(row(1, "Format"), probe.at("v:0.codec_name"));
    EXPECT_EQ(row(1, "Format/Info"), probe.at("v:0.codec_long_name"));
    EXPECT_EQ(row(1, "Frame rate"), "25.00");
    EXPECT_EQ(row(1, "Bit rate"), Kbps(probe.at("v:0.bit_rate")));
    EXPECT_EQ(row(1, "Display aspect ratio"), probe.at("v:0.display_aspect_ratio"));
    EXPECT_EQ(row(1, "Sample format"), probe.at("v:0.pix_fmt"));
    EXPECT_EQ(row(2, "Format"), probe.at("a:0.codec_name"));
    EXPECT_EQ(row(2, "Format/Info"), probe.at("a:0.codec_long_name"));
    EXPECT_EQ(row(2, "Channel"), probe.at("a:0.channel_layout"));
    // Compared with the record's 96000 and not with ffprobe, whose figure for the encoded stream
    // can differ from the requested 96k.
    EXPECT_EQ(row(2, "Bit rate"), "96 Kbps");
    EXPECT_EQ(row(2, "Sampling rate"), "44100 Hz");
    EXPECT_EQ(row(2, "Resolution"), "<none>") << "no bits row without the medium's bits";
    // A file that cannot be opened gives a null pointer, not a source with empty rows.
    EXPECT_EQ(OpenVideoInfo(dir / "missing.mp4"), nullptr);
}

// A cloud video's rows name its codecs and channel layout from the numbers the upload stored, as ffprobe
// names them.
TEST(FramePropertiesVideo, CloudVideoRowsNameTheStoredCodecsAsFfprobeDoes) {
    test_support::TempDir dir("propcloud");
    const std::string clip = dir / "clip.mp4";
    ASSERT_TRUE(
        RunCommand("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25 "
                   "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:v mpeg4 -c:a aac -ac 2 " +
                   Quote(clip))
            .Ok());
    // The clip serves only to get ffprobe's names; the rows themselves are built from the numbers
    // in the metadata below.
    const auto probe = Probe(clip);
    // Looking the ids up by name avoids fixed codec numbers in the test. The lookup returns null
    // for an unknown name, hence the assertion before the ids are used.
    const AVCodecDescriptor* video = avcodec_descriptor_get_by_name(probe.at("v:0.codec_name").c_str());
    const AVCodecDescriptor* audio = avcodec_descriptor_get_by_name(probe.at("a:0.codec_name").c_str());
    ASSERT_TRUE(video && audio);
    // The last eight values, from the last backwards: video codec, frame rate, channel layout, sample rate,
    // audio codec, channels, bits, audio bit rate.
    const CloudMetadata metadata = {{"0", "clip.mp4"},
                                    {"a", "96000"},
                                    {"b", "16"},
                                    {"c", "2"},
                                    {"d", std::to_string(audio->id)},
                                    {"e", "44100"},
                                    {"f", std::to_string(AV_CH_LAYOUT_STEREO)},
                                    {"g", "25"},
                                    {"h", std::to_string(video->id)}};
    // The record starts with just its types. The metadata has nine entries, so the leading file
    // name also checks that the eight technical values are counted from the end.
    CMediaRecord medium;
    medium.mediaType = 1;
    medium.fileType = 293;  // MP4
    const PropertyTable rows = CloudMoviePropertyRows(medium, metadata, DecoderNames());
    auto row = [&](int group, const char* name) {
        const std::string* value = rows.Find(group, name);
        return value ? *value : std::string("<none>");
    };
    EXPECT_EQ(row(0, "Format"), "MP4");
    EXPECT_EQ(row(1, "Format"), probe.at("v:0.codec_name"));
    EXPECT_EQ(row(1, "Format/Info"), probe.at("v:0.codec_long_name"));
    // Stored numbers are formatted on the way: "25" becomes "25.00", "96000" becomes "96 Kbps" and
    // "16" becomes "16 bits".
    EXPECT_EQ(row(1, "Frame rate"), "25.00");
    EXPECT_EQ(row(2, "Format"), probe.at("a:0.codec_name"));
    EXPECT_EQ(row(2, "Format/Info"), probe.at("a:0.codec_long_name"));
    EXPECT_EQ(row(2, "Channel"), probe.at("a:0.channel_layout"));
    EXPECT_EQ(row(2, "Bit rate"), "96 Kbps");
    EXPECT_EQ(row(2, "Sampling rate"), "44100 Hz");
    EXPECT_EQ(row(2, "Resolution"), "16 bits");
    // Building the rows also fills in the record passed to it: the test never sets the channel
    // count, and the 2 matches entry "c".
    EXPECT_EQ(medium.av.audioChannels, 2);
}

}  // namespace
