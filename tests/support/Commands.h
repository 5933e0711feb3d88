// Running the outside tools the tests compare against (ImageMagick, djpeg, exiftool, sqlite3, ...).
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

// Quotes a word for the shell.
inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CommandResult {
    int status = -1;     // exit status; -1 when the command could not run or was killed
    std::string output;  // standard output
    std::string errors;  // standard error
    bool Ok() const { return status == 0; }
};

// Runs a shell command, keeping its standard output and standard error apart (a tool that writes a picture
// to stdout may still warn on stderr).
inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    std::string errorsFile = (std::filesystem::temp_directory_path() / "vistrelle-stderr-XXXXXX").string();
    const int fd = mkstemp(errorsFile.data());
    if (fd < 0) return result;
    close(fd);
    if (FILE* pipe = popen(("(" + command + ") 2>" + Quote(errorsFile)).c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream errors(errorsFile, std::ios::binary);
    result.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    std::filesystem::remove(errorsFile);
    return result;
}

// Runs a shell command with its output discarded; true when it exits with 0.
inline bool RunQuiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A command's standard output (its errors discarded).
inline std::string CommandOutput(const std::string& command) {
    return RunCommand(command).output;
}

}  // namespace test_support
