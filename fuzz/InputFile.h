// Harnesses of readers that work on files: the input is written to a file of this process's own in /dev/shm.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/StringLists.h"

namespace fuzz_support {

// Writes the bytes to /dev/shm/<stem>-<pid><extension> and gives the path; empty when it cannot be written.
inline std::string WriteInputFile(const char* stem, const char* extension, const uint8_t* data, size_t size) {
    const std::string path = std::string("/dev/shm/") + stem + "-" + std::to_string(getpid()) + extension;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return {};
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return {};
    return path;
}

// The input cut into parts at every `separator` byte (a separator that is not in the text leaves one part).
inline std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, char separator) {
    return SplitView(std::string_view(reinterpret_cast<const char*>(data), size), separator);
}

inline void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz_support
