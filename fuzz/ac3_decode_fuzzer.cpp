// The AC-3 decoder over arbitrary bytes in arbitrary chunks.
#include "fuzz/AudioDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzAudioDecoder(AudioDecoder::kTypeAc3, data, size);
}
