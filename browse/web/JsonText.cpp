#include "browse/web/JsonText.h"

#include "platform/base/Text.h"

namespace {

// Four hex digits at text[at]; nothing when they are not there.
std::optional<char32_t> Hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    char32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0) return std::nullopt;
        // Each digit shifts the value by four bits: "00e9" goes 0, 0, 14, then 14 * 16 + 9 = 233.
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::optional<std::string> JsonText(std::string_view json) {
    while (!json.empty() && IsBlank(json.front()))
        json.remove_prefix(1);
    while (!json.empty() && IsBlank(json.back()))
        json.remove_suffix(1);
    // The size test refuses a lone quote, which is first and last character at once and would make
    // size() - 2 wrap below.
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
    const std::string_view body = json.substr(1, json.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') return std::nullopt;  // a second value
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps to the character after the backslash. There is none when the closing quote was
        // itself escaped, as in "abc\", so the string never ended.
        if (++i == body.size()) return std::nullopt;
        switch (body[i]) {
            case '"':
            case '\\':
            case '/':
                out += body[i];
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::optional<char32_t> unit = Hex4(body, i + 1);
                if (!unit) return std::nullopt;
                // Leaves i on the last hex digit; the loop's own step moves past it.
                i += 4;
                char32_t code = *unit;
                // A low surrogate is valid only after a high one, and the branch below consumes it
                // there.
                if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    const std::optional<char32_t> low =
                        i + 2 < body.size() && body[i + 1] == '\\' && body[i + 2] == 'u' ? Hex4(body, i + 3)
                                                                                         : std::nullopt;
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                    // Each half carries ten bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    // Skips the second escape, six characters with its backslash and u.
                    i += 6;
                }
                platform::AppendUtf8(out, code);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}
