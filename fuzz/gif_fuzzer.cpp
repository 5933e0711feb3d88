// Feeds arbitrary bytes to the imaging kit's GIF reader and reads back every pixel of what it accepts.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/imaging/KitFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return gfx::FuzzKitReader(data, size, gfx::KitFormat::Gif);
}
