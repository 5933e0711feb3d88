// The frame check of AC-3: CRC-16 with the polynomial x^16 + x^15 + x^2 + 1 (0x8005), initial value 0, most
// significant bit first. Over a frame's bytes after its sync word the result is 0 for an intact frame.
#pragma once

#include <cstddef>
#include <cstdint>

std::uint16_t Ac3Crc16(std::size_t length, const std::uint8_t* bytes);
