// Byte-level encodings of the request layer: key and metadata percent-encoding, base64, HMAC-SHA1 and the
// Content-MD5 of a body.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cloud::s3 {

inline constexpr size_t kMaxKeyCharacters = 1024;

// Letters, digits and "-_.!~*'()/" pass, a space becomes "+", every other byte "%XX" (upper-case hex).
// Empty when the key has more than maxSourceCharacters characters.
std::optional<std::string> PercentEncodeKey(std::string_view key,
                                            size_t maxSourceCharacters = kMaxKeyCharacters);

// Every byte of value 0x80 or above becomes "%XX"; other bytes are copied.
std::string PercentEncodeNonAscii(std::string_view text);

// "%" and two hex digits (either case) become that byte; any other "%" is copied unchanged.
std::string PercentDecode(std::string_view text);

std::string Base64Encode(const uint8_t* bytes, size_t count);

// HMAC-SHA1 as RFC 2104 defines it, for keys of any length.
std::array<uint8_t, 20> HmacSha1(std::string_view key, std::string_view data);

// The base64 MD5 of a body, as a PUT's Content-MD5 carries it; empty when the digest fails.
std::string ContentMd5(std::string_view bytes);

// ASCII texts equal apart from letter case (header names, service error codes).
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace cloud::s3
