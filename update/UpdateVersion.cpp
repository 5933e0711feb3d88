#include "update/UpdateVersion.h"

#include <cstdlib>
#include <cstring>

int CompareWithOwnVersion(const char* version) {
    if (!version || std::strcmp(version, kOwnVersion) == 0) return 0;
    constexpr long kOwnParts[] = {1, 2, 0, 125};
    const char* cursor = version;
    for (int part = 0; part < 4; ++part) {
        // The last part is the rest of the text; the others end at their dot.
        const char* dot = part < 3 ? std::strchr(cursor, '.') : nullptr;
        const long value = std::strtol(cursor, nullptr, 10);
        if (value > kOwnParts[part]) return 1;
        if (value < kOwnParts[part]) return -1;
        if (part == 3) break;
        if (!dot) return 0;
        cursor = dot + 1;
    }
    return 0;
}
