// What the sample tests share: the built program folder, the scenes as authored, and reading a file whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace sample_test {

inline const std::string kProgramDir = VISTRELLE_BUILT_PROGRAM_DIR;
inline const std::string kSampleDir = kProgramDir + "/sample";

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// "YYYY:MM:DD HH:MM:SS" as the library's picture time: 100-ns ticks since 1601-01-01, counted here from the
// civil calendar so that the check does not lean on the library's own conversion.
inline std::int64_t TicksOf(const char* exifTime) {
    int year, month, day, hour, minute, second;
    if (std::sscanf(exifTime, "%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return -1;
    const int y = year - (month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = std::int64_t(era) * 146097 + dayOfEra - 719468;
    const std::int64_t unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return (unixSeconds + 11644473600LL) * 10000000LL;
}

}  // namespace sample_test
