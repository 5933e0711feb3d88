// LZMA buffer codec for stored objects: 5 property bytes (lc/lp/pb byte and 32-bit little-endian dictionary
// size) followed by the raw LZMA1 stream, with no size field and no container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

inline constexpr size_t kLzmaPropertyBytes = 5;

// Packs the bytes with the default level; the stream ends with an end marker. Nothing on an encoder failure.
std::optional<std::vector<uint8_t>> LzmaCompress(const uint8_t* bytes, size_t count);

// Unpacks a packed buffer whose decoded text must not exceed outputLimit bytes. A stream may end with an end
// marker or simply where the input ends. Nothing when the properties are invalid, the stream is broken or
// the output would pass the limit.
std::optional<std::vector<uint8_t>> LzmaUncompress(const uint8_t* bytes, size_t count, size_t outputLimit);

}  // namespace platform
