// Builds skin container bytes in tests: records with their headers, embedded images, groups with children,
// and the file header, so that tests can also damage any field afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "skin_test_util.h"

namespace skintest {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutU16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void SetU32(Bytes& out, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[offset + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// An embedded image whose pixel (x, y) has the colour colourAt(x, y) (0x00RRGGBB).
template <typename ColourAt>
Bytes ImageBlockOf(int width, int height, int bits, ColourAt colourAt) {
    const size_t rowBytes = (size_t(width) * size_t(bits / 8) + 3) & ~size_t(3);
    Bytes out;
    PutU32(out, uint32_t(16 + rowBytes * size_t(height)));
    PutU32(out, uint32_t(height));
    PutU32(out, uint32_t(width));
    PutU32(out, uint32_t(bits));
    for (int y = 0; y < height; ++y) {
        Bytes row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colourAt(x, y);
            uint8_t* p = row.data() + size_t(x) * size_t(bits / 8);
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
        Append(out, row);
    }
    return out;
}

// An embedded image whose pixel (x, y) is PositionColour(x, y) plus `tint` in blue.
inline Bytes ImageBlock(int width, int height, int bits = 32, int tint = 0) {
    return ImageBlockOf(width, height, bits,
                        [tint](int x, int y) { return PositionColour(x, y) + uint32_t(tint); });
}
inline Bytes AbsentImage() {
    Bytes out;
    PutU32(out, 4);
    return out;
}

struct RecordSpec {
    std::string name;
    int kind = 4;
    int anchors = 0;
    int split = -1;
    int x = 0, y = 0, width = 10, height = 10;
};

// A record: the 56-byte header (its size field covering the data) followed by the data.
inline Bytes Record(const RecordSpec& spec, const Bytes& data) {
    Bytes out;
    PutU32(out, uint32_t(56 + data.size()));
    char name[32] = {};
    std::strncpy(name, spec.name.c_str(), 31);
    out.insert(out.end(), name, name + 32);
    PutU32(out, uint32_t(spec.kind));
    PutU32(out, uint32_t(spec.anchors));
    PutU32(out, uint32_t(spec.split));
    PutU16(out, uint16_t(spec.height));
    PutU16(out, uint16_t(spec.width));
    PutU16(out, uint16_t(spec.y));
    PutU16(out, uint16_t(spec.x));
    Append(out, data);
    return out;
}

inline Bytes ItemRecord(RecordSpec spec, int32_t value) {
    spec.kind = 4;
    Bytes data;
    PutU32(data, uint32_t(value));
    return Record(spec, data);
}

// A button whose image i (of eight) is present when `present` has bit i, tinted i.
inline Bytes ButtonRecord(RecordSpec spec, unsigned present = 0xFF) {
    spec.kind = 0;
    Bytes data;
    for (int i = 0; i < 8; ++i)
        Append(data, (present >> i) & 1 ? ImageBlock(3, 2, 24, i) : AbsentImage());
    return Record(spec, data);
}

inline Bytes SliderRecord(RecordSpec spec, int32_t orientation) {
    spec.kind = 2;
    Bytes data;
    PutU32(data, uint32_t(orientation));
    for (int i = 0; i < 16; ++i)
        Append(data, i < 2 ? ImageBlock(2, 2, 32, i) : AbsentImage());
    return Record(spec, data);
}

inline Bytes GroupRecord(RecordSpec spec, const Bytes& background, const std::vector<Bytes>& children,
                         int stretchHorizontal = 1, int split2 = -1) {
    spec.kind = 3;
    Bytes data;
    PutU32(data, uint32_t(stretchHorizontal));
    PutU32(data, uint32_t(split2));
    Append(data, background);
    PutU32(data, uint32_t(children.size()));
    for (const auto& child : children)
        Append(data, child);
    return Record(spec, data);
}

inline Bytes ContainerFile(const std::vector<Bytes>& records, int designWidth = 200, int designHeight = 100) {
    const char magic[] = "Vistrelle UI File 1.0";
    Bytes out(magic, magic + 21);
    PutU32(out, 11);
    PutU32(out, 22);
    PutU32(out, uint32_t(designHeight));
    PutU32(out, uint32_t(designWidth));
    for (const auto& record : records)
        Append(out, record);
    return out;
}

}  // namespace skintest
