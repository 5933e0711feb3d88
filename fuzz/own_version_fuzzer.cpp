// Feeds arbitrary text to the comparison of an offered update's version with the program's own.
#include <string>

#include "fuzz/InputFile.h"
#include "update/UpdateVersion.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string version(reinterpret_cast<const char*>(data), size);
    const int order = CompareWithOwnVersion(version.c_str());
    Check(order >= -1 && order <= 1);
    return 0;
}
