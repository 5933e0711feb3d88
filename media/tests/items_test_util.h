// Helpers of the media item tests: a temporary folder, fixtures made with ImageMagick and exiftool, and the
// size of a JPEG as djpeg decodes it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/FileTime.h"
#include "platform/base/Win32.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

struct ItemsTempDir : test_support::TempDir {
    ItemsTempDir() : TempDir("items") {}
};

using test_support::CommandOutput;
using test_support::Magick;
using test_support::RunMagick;
using test_support::RunQuiet;

inline constexpr auto& FileBytes = test_support::ReadFileBytes;
inline constexpr void (&WriteBytes)(const std::string&, const void*, size_t) = test_support::WriteFileBytes;

// A local date and time as the library's 100-ns ticks.
inline std::int64_t Ticks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    SYSTEMTIME st{};
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    st.wSecond = WORD(second);
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return std::int64_t(platform::FileTimeToTicks(ft));
}

// A picture of the size with a colour gradient (so that JPEG has something to encode), made by ImageMagick.
inline bool MakePicture(const std::string& path, int width, int height) {
    return Magick("convert", "-size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " gradient:orange-navy -type TrueColor '" + path + "'");
}

// The size of a JPEG held in memory as djpeg decodes it; {0, 0} when djpeg refuses it.
struct DecodedSize {
    int width = 0;
    int height = 0;
    bool operator==(const DecodedSize&) const = default;
};

inline DecodedSize DjpegSize(const std::string& folder, const unsigned char* bytes, size_t size) {
    const std::string jpeg = folder + "/djpeg-probe.jpg";
    WriteBytes(jpeg, bytes, size);
    const std::string header = CommandOutput("djpeg -pnm '" + jpeg + "' | head -c 32");
    DecodedSize decoded;
    if (header.size() < 2 || header[0] != 'P') return decoded;
    if (std::sscanf(header.c_str() + 2, "%d %d", &decoded.width, &decoded.height) != 2) return {};
    return decoded;
}
