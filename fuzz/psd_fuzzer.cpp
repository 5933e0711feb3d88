// libFuzzer harness of the layered-document reader: every input is written to a file (the reader works on
// files) and read in each mode that walks a different part of the document.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "media/psd/PsdReader.h"

namespace {

const std::string& InputPath() {
    static const std::string path = "/dev/shm/psd-fuzz-" + std::to_string(getpid()) + ".psd";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (int32_t mode : {PSD_READ_ALL, PSD_READ_LAYERS, PSD_READ_IMAGE, PSD_READ_THUMBNAIL, PSD_READ_EXIF}) {
        PsdContext* context = nullptr;
        if (PsdOpen(InputPath().c_str(), &context, mode) == 0) PsdFree(context);
    }
    return 0;
}
