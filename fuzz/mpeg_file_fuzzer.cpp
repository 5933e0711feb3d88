// Runs the MPEG file object and the MPEG thumbnail readers over arbitrary bytes taken as an MPEG file: the
// length, the first picture, exact and approximate seeks, stepping back and reading with audio all end in a
// result, never a read outside or an endless search. The objects open paths, so each input becomes a file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/image/ImgBlock.h"
#include "playback/mpeg/MpegFile.h"
#include "playback/mpeg/MpegStreamReader.h"
#include "playback/mpeg/MpegThumbnail.h"
#include "playback/mpeg/MpegVideoDecoder.h"

namespace {

// The input as a temporary file, removed with the object.
class InputFile {
  public:
    InputFile(const uint8_t* data, size_t size) {
        char pattern[] = "/tmp/mpeg_file_fuzz_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) return;
        path = pattern;
        for (size_t done = 0; done < size;) {
            const ssize_t wrote = write(fd, data + done, size - done);
            if (wrote <= 0) break;
            done += static_cast<size_t>(wrote);
        }
        close(fd);
    }
    ~InputFile() {
        if (!path.empty()) unlink(path.c_str());
    }
    std::string path;
};

void ExerciseFile(const char* path) {
    CMpegFile file;
    if (file.Open(path) != 0) return;
    const mpeg::MpegVideoDecoder& decoder = *file.Decoder();
    if (static_cast<long long>(decoder.codedWidth) * decoder.codedHeight > 1024 * 1024) return;
    file.SetOutput(1, mpeg::MpegVideoDecoder::kOutputRgb32, 0);
    std::vector<uint8_t> frame(4 * static_cast<size_t>(decoder.lumaWidth) *
                               static_cast<size_t>(decoder.lumaHeight));
    int rate = 0, layer = 0, bitRate = 0, channels = 0;
    const bool audio = file.Reader()->ProbeAudio(rate, layer, bitRate, channels) > 0;
    const int frameSamples = 3528;
    if (audio) file.Reader()->SetAudioFrameSamples(frameSamples);
    std::vector<int16_t> samples(frameSamples);
    file.DecodeFirst();
    for (int i = 0; i < 8; ++i) {
        bool decoded = false;
        if (file.ReadFrame(&decoded, frame.data(), samples.data(), audio) != 0) break;
    }
    const int length = file.DurationMs();
    for (int ms : {length / 2, 1, length, length / 3})
        file.Seek(ms, false);
    file.StepBack();
    file.Seek(length / 2, true);
    file.ConvertFrame(frame.data(), mpeg::MpegVideoDecoder::kOutputRgb32);
}

void ExerciseThumbnails(const char* path) {
    CFileMPEGThumbnail first;
    if (first.Open(path, kMediaFileRead, nullptr) && first.width * first.height <= 1024 * 1024) {
        first.GetDuration();
        CDIB target(24, 40, 30, false);
        first.Read(&target);
    }
    CFileMPEGThumbnail2 second(500);
    if (second.Open(path, kMediaFileRead, nullptr) && second.width * second.height <= 1024 * 1024) {
        CDIB target(32, 32, 32, false);
        second.Read(&target);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const InputFile input(data, size);
    if (input.path.empty()) return 0;
    ExerciseFile(input.path.c_str());
    ExerciseThumbnails(input.path.c_str());
    return 0;
}
