// Feeds arbitrary bytes to the imaging kit's PNG reader and reads back every pixel of what it accepts. The
// chunks' checksums are made right first: otherwise almost every changed byte ends at libpng's CRC check.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/imaging/KitFuzzTarget.h"
#include "platform/gfx/imaging/PngChunkCrc.h"

namespace {

void FixChecksums(std::vector<uint8_t>& png) {
    size_t offset = 8;
    while (png.size() >= offset + 12) {
        const uint32_t length = (uint32_t{png[offset]} << 24) | (png[offset + 1] << 16) |
                                (png[offset + 2] << 8) | png[offset + 3];
        if (length > png.size() - offset - 12) return;
        const uint32_t crc = gfx::PngChunkCrc(png.data() + offset + 4, 4 + size_t{length});
        uint8_t* field = png.data() + offset + 8 + length;
        for (int i = 0; i < 4; ++i)
            field[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        offset += 12 + size_t{length};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> png(data, data + size);
    FixChecksums(png);
    return gfx::FuzzKitReader(png.data(), png.size(), gfx::KitFormat::Png);
}
