#include "playback/audio/Ac3Crc16.h"

#include <array>

namespace {

// kCrcTables[k][b]: the CRC of byte b followed by k zero bytes. Eight bytes are then taken at once, each
// through its own table (the register's two bytes fold into the first two), instead of a chain of eight
// dependent look-ups.
constexpr std::array<std::array<std::uint16_t, 256>, 8> MakeCrcTables() {
    std::array<std::array<std::uint16_t, 256>, 8> tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) : (crc << 1);
        tables[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (unsigned byte = 0; byte < 256; ++byte) {
            const unsigned previous = tables[k - 1][byte];
            tables[k][byte] = static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr auto kCrcTables = MakeCrcTables();

}  // namespace

std::uint16_t Ac3Crc16(std::size_t length, const std::uint8_t* bytes) {
    const auto& t = kCrcTables;
    unsigned crc = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const std::uint8_t* b = bytes + i;
        crc = t[7][b[0] ^ (crc >> 8)] ^ t[6][b[1] ^ (crc & 0xFF)] ^ t[5][b[2]] ^ t[4][b[3]] ^ t[3][b[4]] ^
              t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]];
    }
    for (; i < length; ++i)
        crc = ((crc << 8) ^ t[0][((crc >> 8) ^ bytes[i]) & 0xFF]) & 0xFFFF;
    return static_cast<std::uint16_t>(crc);
}
