// Running the outside tools the tests compare against (ImageMagick, djpeg, exiftool, ...).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_support {

// Runs a shell command with its output discarded; true when it exits with 0.
inline bool RunQuiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A command's standard output (its errors discarded).
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace test_support
