// Feeds arbitrary bytes to the TGA reader as the stills loader reads it: Open, then ReadMediaFileFitted into
// a 24-bit block of the file's size and a 32-bit one fitted into a box. Stated sizes are not capped: under
// the memory limit an input that makes the reader allocate beyond what its bytes can fill fails the run.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/services/MemStream.h"
#include "fuzz/MemoryLimit.h"
#include "media/files/Factory.h"
#include "media/files/tga/FileTGA.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::AddMemoryLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    for (const int bits : {24, 32}) {
        CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
        CFileTGA file;
        if (!file.Open(nullptr, kMediaFileRead, &stream)) return 0;
        ReadMediaFileFitted(&file, bits == 24 ? 0 : 64, bits == 24 ? 0 : 48, bits);
    }
    return 0;
}
