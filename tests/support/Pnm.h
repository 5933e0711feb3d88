// Binary PGM and PPM pictures: the plain format the outside tools (ImageMagick, djpeg, cjpeg) read and
// write, so tests can hand them pixels and compare what comes back.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace test_support {

// A PGM (1 channel) or PPM (3 channels, R, G, B) picture with 8-bit samples.
struct Pnm {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> data;

    static Pnm Blank(int width, int height, int channels) {
        return {width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    }
    const uint8_t* At(int x, int y) const { return data.data() + (size_t(y) * width + x) * channels; }
    uint8_t* At(int x, int y) { return data.data() + (size_t(y) * width + x) * channels; }
};

// The picture of a P5 or P6 file with a maximum of 255; an empty picture for anything else.
inline Pnm ReadPnm(const std::string& path) {
    Pnm pnm;
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return pnm;
    pnm.channels = bytes[1] == '5' ? 1 : 3;
    size_t pos = 2;
    int values[3];
    for (int& value : values) {
        while (pos < bytes.size() && (isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            } else {
                ++pos;
            }
        }
        value = 0;
        while (pos < bytes.size() && isdigit(bytes[pos]))
            value = value * 10 + (bytes[pos++] - '0');
    }
    ++pos;  // the single white-space byte after the maximum value
    pnm.width = values[0];
    pnm.height = values[1];
    const size_t count = size_t(pnm.width) * pnm.height * pnm.channels;
    if (values[2] != 255 || bytes.size() < pos || bytes.size() - pos < count) return Pnm{};
    pnm.data.assign(bytes.begin() + std::ptrdiff_t(pos), bytes.begin() + std::ptrdiff_t(pos + count));
    return pnm;
}

inline void WritePnm(const std::string& path, const Pnm& pnm) {
    std::string file = std::string(pnm.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(pnm.width) + " " +
                       std::to_string(pnm.height) + "\n255\n";
    file.append(pnm.data.begin(), pnm.data.end());
    WriteFileText(path, file);
}

}  // namespace test_support
