// Feeds arbitrary metadata values to the reader of a cloud video's audio and video facts: the input is cut at
// newlines into the values of the pairs, and read whenever there are more of them than the facts take.
#include <string>
#include <vector>

#include "core/db/AVInfoFields.h"
#include "fuzz/InputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> pairs;
    for (std::string_view part : fuzz_support::SplitInput(data, size, '\n'))
        pairs.emplace_back(part);
    if (pairs.size() <= kAVInfoFieldCount) return 0;
    MediaAVAttributes av;
    ParseAVInfoFields(
        pairs, [](const std::string& value) -> const std::string& { return value; }, av);
    return 0;
}
