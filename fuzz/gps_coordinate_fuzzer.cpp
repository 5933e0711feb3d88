// Feeds arbitrary text to the reader of a GPS coordinate ("d, m, s" and its reference): the first line is
// the reference, the rest the coordinate. The result is a finite number (360 for none).
#include <cmath>
#include <string>

#include "fuzz/InputFile.h"
#include "media/items/MediaRecordInfo.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string reference = text.substr(0, newline);
    const std::string coordinate = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    for (const char* ref : {reference.c_str(), static_cast<const char*>(nullptr)}) {
        const double degrees = ParseGpsCoordinate(coordinate.c_str(), ref);
        Check(std::isfinite(degrees));
    }
    return 0;
}
