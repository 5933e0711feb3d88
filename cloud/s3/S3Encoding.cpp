/*
 * Provides the text and digest conversions behind requests: percent-encoding for keys and for
 * non-ASCII text, decoding, base64, HMAC-SHA1 and Content-MD5. The functions keep no state, and
 * the digest ones lean on OpenSSL, with ContentMd5 passing its raw digest through Base64Encode.
 * PercentDecode does not fully undo PercentEncodeKey, since a plus sign stays a plus.
 */
#include "cloud/s3/S3Encoding.h"

#include <strings.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <vector>

namespace cloud::s3 {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Takes an unsigned byte, since a negative char would index before the table: 0xE9 gives %E9 from
// digits 14 and 9.
void AppendPercent(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

bool PassesUnencoded(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-_.!~*'()/").find(static_cast<char>(c)) != std::string_view::npos;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PercentEncodeKey(std::string_view key, size_t maxSourceCharacters) {
    // Counts bytes, so a two-byte UTF-8 letter uses two of the limit.
    if (key.size() > maxSourceCharacters) return std::nullopt;
    std::string out;
    out.reserve(key.size() * 3);
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (PassesUnencoded(c))
            out += ch;
        else if (c == ' ')
            out += '+';
        else
            AppendPercent(out, c);
    }
    return out;
}

std::string PercentEncodeNonAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80)
            AppendPercent(out, c);
        else
            out += ch;
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: %41 at the very end still decodes, while a final
        // %4 is copied.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Base64Encode(const uint8_t* bytes, size_t count) {
    // Room for four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock
    // writes but does not count: 20 bytes need 29 and give 28.
    std::vector<unsigned char> out(4 * ((count + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(out.data(), bytes, static_cast<int>(count));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(written));
}

std::array<uint8_t, 20> HmacSha1(std::string_view key, std::string_view data) {
    std::array<uint8_t, 20> digest{};
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data(), &length);
    return digest;
}

std::string ContentMd5(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestSize = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &digestSize, EVP_md5(), nullptr) != 1) return {};
    return Base64Encode(digest, digestSize);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The size test comes first, as it keeps strncasecmp inside both views, which need not end in
    // NUL.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace cloud::s3
