// Feeds arbitrary bytes to the camera RAW reader (LibRaw needs a file, so each input is written to one):
// Open, the embedded preview at its own size and fitted into a box, and the full decode into 24- and 32-bit
// blocks of the picture's size and of another size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "media/files/raw/FileRAW.h"
#include "media/image/ImgBlock.h"

namespace {

// Pictures beyond this only cost the fuzzer time and memory; their parsing is the same.
constexpr int64_t kMaxPixels = int64_t(1) << 18;

const std::string& InputPath() {
    static const std::string path = "/dev/shm/raw-fuzz-" + std::to_string(getpid()) + ".dng";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CFileRAW raw;
    if (!raw.Open(InputPath().c_str(), kMediaFileRead, nullptr)) return 0;
    if (int64_t(raw.thumbnailWidth) * raw.thumbnailHeight <= kMaxPixels) {
        raw.ReadPreview(0, 0, 32, nullptr);
        raw.ReadPreview(40, 30, 24, nullptr);
    }
    if (int64_t(raw.width) * raw.height > kMaxPixels) return 0;
    for (const int bits : {24, 32}) {
        CDIB same(bits, raw.width, raw.height, false);
        raw.Read(&same);
    }
    CDIB smaller(32, raw.width / 2 + 1, raw.height / 3 + 1, false);
    raw.Read(&smaller);
    return 0;
}
