// Feeds arbitrary bytes to the camera RAW reader (LibRaw needs a file, so each input is written to one):
// Open, the embedded preview at its own size and fitted into a box, the full decode into 24- and 32-bit
// blocks of the picture's size and of another size, and the stills loader fitting it into a box. Stated
// sizes are not capped: under the memory limit an input that makes the reader allocate beyond what its bytes
// can fill fails the run. The sizes are read under the open guard with a short limit, so a file that makes
// LibRaw loop ends like a refused one.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/MemoryLimit.h"
#include "media/files/Factory.h"
#include "media/files/raw/FileRAW.h"
#include "media/files/raw/RawOpenGuard.h"
#include "media/image/ImgBlock.h"

namespace {

const std::string& InputPath() {
    static const std::string path = "/dev/shm/raw-fuzz-" + std::to_string(getpid()) + ".dng";
    return path;
}

void GuardOnce() {
    static const bool guarded = [] {
        rawdecode::OpenGuardSettings settings;
        settings.timeLimit = std::chrono::seconds(3);
        rawdecode::SetOpenGuardSettings(settings);
        return true;
    }();
    (void)guarded;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::AddMemoryLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GuardOnce();
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CFileRAW raw;
    if (!raw.Open(InputPath().c_str(), kMediaFileRead, nullptr)) return 0;
    raw.ReadPreview(0, 0, 32, nullptr);
    raw.ReadPreview(40, 30, 24, nullptr);
    for (const int bits : {24, 32}) {
        CDIB same(bits, raw.width, raw.height, false);
        raw.Read(&same);
    }
    CDIB smaller(32, raw.width / 2 + 1, raw.height / 3 + 1, false);
    raw.Read(&smaller);
    LoadStillImageFitted(InputPath().c_str(), nullptr, 64, 48, kMediaTypeDng);
    return 0;
}
