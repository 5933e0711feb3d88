// Video clips for the playback tests, made by ffmpeg from its test sources on first use in a folder of the
// test process, and what ffprobe says of them.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "tests/support/Commands.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace playback_test {

struct ClipRecipe {
    const char* name;
    // ffmpeg arguments between the inputs and the output name.
    const char* arguments;
};

// The clips of the tests: codecs, containers and sizes the library meets.
inline const ClipRecipe kClips[] = {
    {"h264_aac.mp4",
     "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=frequency=440:sample_rate=44100:"
     "duration=2 -ac 2 -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac"},
    {"mpeg4_mp3.avi",
     "-f lavfi -i testsrc2=size=352x288:rate=30:duration=2 -f lavfi -i sine=frequency=300:sample_rate=48000:"
     "duration=2 -c:v mpeg4 -q:v 3 -c:a libmp3lame -b:a 128k"},
    {"mpeg2_ac3.ts",
     "-f lavfi -i testsrc2=size=720x576:rate=25:duration=2 -f lavfi -i sine=frequency=500:sample_rate=48000:"
     "duration=2 -vf setsar=16/15 -c:v mpeg2video -q:v 3 -c:a ac3 -ac 6 -b:a 384k"},
    {"vp9_aac.mp4",
     "-f lavfi -i testsrc2=size=320x180:rate=24:duration=2 -f lavfi -i sine=sample_rate=44100:duration=2 "
     "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 300k -g 24 -c:a aac"},
    {"vp8_pcm.mkv",
     "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=sample_rate=44100:duration=2 "
     "-ac 2 -c:v libvpx -deadline realtime -cpu-used 8 -b:v 300k -g 25 -c:a pcm_s16le"},
    {"odd_h264.mp4",
     "-f lavfi -i testsrc2=size=321x243:rate=25:duration=1 -c:v libx264 -g 25 -pix_fmt yuv444p -an"},
    {"raw_nosar.avi",
     "-f lavfi -i testsrc2=size=640x360:rate=10:duration=1 -vf setsar=0/1 -c:v rawvideo "
     "-pix_fmt yuv420p -an"},
    {"two_video.mp4",
     "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -f lavfi -i "
     "testsrc=size=176x144:rate=25:duration=1 "
     "-map 0:v -map 1:v -c:v libx264 -pix_fmt yuv420p"},
    {"hd_h264.mp4",
     "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=1 -c:v libx264 -preset ultrafast "
     "-pix_fmt yuv420p -an"},
    // H.264 in a transport stream: played by the system's own decoder (CAVLC, B pictures that are no
    // references, which that decoder leaves unfiltered).
    {"h264_cavlc_720p.ts",
     "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=1 -f lavfi -i sine=frequency=440:sample_rate=44100:"
     "duration=1 -ac 2 -c:v libx264 -x264-params cabac=0:bframes=2:b-adapt=0:keyint=25 -pix_fmt yuv420p "
     "-c:a aac"},
    // H.264 High 4:2:2 in a transport stream: a profile the system's own decoder refuses.
    {"h264_high422.ts",
     "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v libx264 -profile:v high422 -pix_fmt yuv422p "
     "-x264-params keyint=25 -an"},
    // H.264 High with monochrome samples (chroma_format_idc 0), which the system's own decoder refuses.
    {"h264_gray.ts",
     "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v libx264 -profile:v high -pix_fmt gray "
     "-x264-params keyint=25 -an"},
    {"tiny_160.mp4",
     "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p -an"},
};

// A test name made of a clip name (letters and digits kept, the rest as '_').
inline std::string ClipTestName(std::string name) {
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// The folder of this process's clips.
inline const test_support::TempDir& ClipFolder() {
    static const test_support::TempDir folder("clips");
    return folder;
}

// The clip of that name (kClips), made on first use; empty (and a failure) when ffmpeg cannot make it.
inline std::string Clip(const std::string& name) {
    static std::map<std::string, std::string> made;
    if (auto found = made.find(name); found != made.end()) return found->second;
    if (!test_support::HaveProgram("ffmpeg")) {
        ADD_FAILURE() << "ffmpeg is not installed";
        return {};
    }
    for (const ClipRecipe& recipe : kClips) {
        if (name != recipe.name) continue;
        const std::string path = ClipFolder().File(name);
        const auto result =
            test_support::RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y " +
                                     std::string(recipe.arguments) + " " + test_support::Quote(path));
        if (!result.Ok()) {
            ADD_FAILURE() << "ffmpeg could not make " << name << ": " << result.errors;
            return {};
        }
        return made[name] = path;
    }
    ADD_FAILURE() << "no recipe for " << name;
    return {};
}

// One entry of ffprobe's report of a stream ("v:0", "a:0") or of the format ("" as stream).
inline std::string Probe(const std::string& path, const std::string& stream, const std::string& entry) {
    if (!test_support::HaveProgram("ffprobe")) {
        ADD_FAILURE() << "ffprobe is not installed";
        return {};
    }
    const std::string select = stream.empty()
                                   ? "-show_entries format=" + entry
                                   : "-select_streams " + stream + " -show_entries stream=" + entry;
    std::string value = test_support::CommandOutput("ffprobe -v error " + select + " -of default=nw=1:nk=1 " +
                                                    test_support::Quote(path));
    // A transport stream lists its streams again under its program: the first line is the stream's.
    return value.substr(0, value.find('\n'));
}

}  // namespace playback_test
