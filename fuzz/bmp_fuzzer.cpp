// Feeds arbitrary bytes to the BMP reader: Open, then Read into 8-, 24- and 32-bit blocks of the file's size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/services/MemStream.h"
#include "media/files/bmp/FileBMP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    for (const int bits : {8, 24, 32}) {
        CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
        CFileBMP file;
        if (!file.Open(nullptr, kMediaFileRead, &stream)) return 0;
        // Pictures beyond a few megapixels only cost the fuzzer memory; their parsing is the same.
        if (static_cast<int64_t>(file.width) * file.height > (1 << 22)) return 0;
        CDIB block(bits, file.width, file.height, false);
        file.Read(&block);
    }
    return 0;
}
