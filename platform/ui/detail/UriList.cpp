// File URIs and URI lists (RFC 8089 and RFC 2483) as other programs offer them when files are dragged or
// copied.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/ui/FileDrop.h"

namespace platform::ui {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsLocalHost(std::string_view host) {
    if (host.empty() || EqualNoCase(host, "localhost")) return true;
    char name[HOST_NAME_MAX + 1] = {};
    return gethostname(name, sizeof(name) - 1) == 0 && EqualNoCase(host, name);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The decoded path; nothing for a bad escape, or an encoded NUL or slash (no file name holds either).
std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the percent sign: in "%4" the index 0 + 2 reaches the size 2 and
        // fails, while "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char c = static_cast<char>(high * 16 + low);
        if (c == '\0' || c == '/') return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

// Stripping the carriage return matters because the lines are split at '\n' alone, while URI lists
// end lines with CRLF.
std::string_view Trimmed(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    return line;
}

// Calls take(line) for each trimmed line that is neither blank nor a comment.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // Without a final newline the last line takes the whole rest and the text becomes empty,
        // which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.front() != '#') take(line);
    }
}

}  // namespace

bool FileListData::GetFiles(std::vector<std::string>* paths) const {
    if (m_paths.empty() || !paths) return false;
    *paths = m_paths;
    return true;
}

std::optional<std::string> FileUriToPath(std::string_view uri) {
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() || !EqualNoCase(uri.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view rest = uri.substr(kScheme.size());
    rest = rest.substr(0, rest.find_first_of("?#"));  // the path ends at a query or a fragment
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos || !IsLocalHost(rest.substr(0, slash))) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    return PercentDecoded(rest);
}

// Keeps the order of the list and silently drops lines that do not give a local path, so one bad
// entry does not lose the others.
std::vector<std::string> FilesFromUriList(std::string_view text) {
    std::vector<std::string> files;
    ForEachLine(text, [&](std::string_view line) {
        if (auto path = FileUriToPath(line)) files.push_back(std::move(*path));
    });
    return files;
}

std::vector<std::string> FilesFromCopiedFiles(std::string_view text) {
    const size_t end = text.find('\n');
    const std::string_view action = Trimmed(text.substr(0, end));
    if ((action != "copy" && action != "cut") || end == std::string_view::npos) return {};
    return FilesFromUriList(text.substr(end + 1));
}

}  // namespace platform::ui
