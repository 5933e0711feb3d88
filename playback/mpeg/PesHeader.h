// The optional fields of an MPEG packet header after its length field, as both the program-stream reader and
// the frame cutter walk them over their own byte sources.
#pragma once

#include <cstdint>

namespace mpegpes {

// MPEG-2 (10xxxxxx): flags, header length H, H bytes. MPEG-1: 0xFF stuffing, the buffer size (01xxxxxx and
// one more byte), then no time stamp (0x0F), a PTS (0010xxxx and 4 bytes) or a PTS and DTS (0011xxxx and 9
// bytes). False for a form neither allows. readByte() gives the next byte (a negative value ends the walk),
// skip(n) passes n bytes, position() is where the next byte lies; stuffing stops at packetEnd.
template <class ReadByte, class Skip, class Position>
bool SkipHeaderFields(ReadByte readByte, Skip skip, Position position, std::int64_t packetEnd) {
    int byte = readByte();
    if (byte < 0) return false;
    if ((byte & 0xC0) == 0x80) {
        readByte();  // flags
        const int length = readByte();
        if (length < 0) return false;
        skip(length);
        return true;
    }
    while (byte == 0xFF && position() < packetEnd)
        byte = readByte();
    if ((byte & 0xC0) == 0x40) {
        readByte();
        byte = readByte();
    }
    if ((byte & 0xF0) == 0x20)
        skip(4);
    else if ((byte & 0xF0) == 0x30)
        skip(9);
    else if (byte != 0x0F)
        return false;
    return true;
}

}  // namespace mpegpes
