// Feeds arbitrary bytes as a file to the MPEG program-stream frame cutter: Open with and without audio, a
// seek, a clip, and frames read until the clip ends. Every frame fits the output buffers.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/InputFile.h"
#include "playback/mpeg/MpegPsFrameReader.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::WriteInputFile("mpeg-ps-frames-fuzz", ".mpg", data, size);
    if (path.empty()) return 0;
    std::vector<uint8_t> video(CMpegPsFrameReader::kOutputCapacity);
    std::vector<uint8_t> audio(CMpegPsFrameReader::kOutputCapacity);
    for (const bool withAudio : {false, true}) {
        CMpegPsFrameReader reader;
        if (reader.Open(path, 25.0, 4000, withAudio) != 0) continue;
        int64_t position = 0, foundMs = 0;
        reader.Seek(1000, &position, &foundMs, withAudio);
        if (reader.SetClip(2000, 0, position) != 0) continue;
        for (int frame = 0; frame < 64; ++frame) {
            int videoLength = 0, audioLength = 0;
            if (reader.ReadFrame(video.data(), audio.data(), &videoLength, &audioLength) != 0) break;
            Check(videoLength >= 0 && videoLength <= CMpegPsFrameReader::kOutputCapacity);
            Check(audioLength >= 0 && audioLength <= CMpegPsFrameReader::kOutputCapacity);
            if (videoLength == 0 && audioLength == 0) break;
        }
        reader.Close();
    }
    return 0;
}
