// libFuzzer harness of the layered-document reader: every input is written to a file (the reader works on
// files), read in each mode that walks a different part of the document, and loaded as the stills loader
// loads it. Stated sizes are not capped: under the memory limit an input that makes the reader allocate
// beyond what its bytes can fill fails the run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/MemoryLimit.h"
#include "media/files/Factory.h"
#include "media/psd/PsdReader.h"

namespace {

const std::string& InputPath() {
    static const std::string path = "/dev/shm/psd-fuzz-" + std::to_string(getpid()) + ".psd";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::AddMemoryLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (int32_t mode : {PSD_READ_ALL, PSD_READ_LAYERS, PSD_READ_IMAGE, PSD_READ_THUMBNAIL, PSD_READ_EXIF}) {
        PsdContext* context = nullptr;
        if (PsdOpen(InputPath().c_str(), &context, mode) == 0) PsdFree(context);
    }
    LoadStillImageFitted(InputPath().c_str(), nullptr, 64, 48, kMediaTypePsd);
    return 0;
}
