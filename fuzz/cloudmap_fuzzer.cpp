// Feeds arbitrary bytes to the map text parsers and, as a packed ".map" object, to the LZMA decoder. A parsed
// map must survive formatting and parsing again unchanged; an unpacked text must respect the reader's limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/layout/MapText.h"

namespace {

using namespace cloud::layout;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto map = ParseMapText(text)) {
        Check(!map->pieceLengths.empty() && !map->reads.empty());
        Check(static_cast<size_t>(map->headerCount) <= map->reads.size());
        Check(ParseMapText(FormatMapText(*map)) == map);
    }
    if (const auto list = ParseCountedList(text)) Check(!list->values.empty());
    if (const auto unpacked = UnpackMapText(data, size)) Check(unpacked->size() <= kMaxMapTextBytes);
    return 0;
}
