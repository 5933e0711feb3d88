// A child process that records its arguments: `sh -c kArgvEchoScript sh <arguments...>` writes each argument,
// NUL-terminated, to "args.out" in its working folder; SplitArgvEcho reads them back.
#pragma once

#include <string>
#include <vector>

namespace test_support {

inline constexpr const char* kArgvEchoScript = "for a; do printf '%s\\0' \"$a\"; done > args.out";

inline std::vector<std::string> SplitArgvEcho(const std::string& text) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (size_t end; (end = text.find('\0', begin)) != std::string::npos; begin = end + 1)
        parts.push_back(text.substr(begin, end - begin));
    return parts;
}

}  // namespace test_support
