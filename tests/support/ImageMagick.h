// ImageMagick as the outside reference of the picture tests: every call goes through here, so the program
// is found one way and a missing one fails the test with its name.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/Commands.h"

namespace test_support {

// How to run one ImageMagick tool ("convert", "compare", "identify", "import"): by its full path, so that a
// wrapper earlier on PATH cannot change what is compared; through the single `magick` program where only
// that is installed. Empty when ImageMagick is not installed.
inline std::string MagickProgram(const std::string& tool) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
        const std::string own = folder + tool;
        if (access(own.c_str(), X_OK) == 0) return own;
        const std::string magick = std::string(folder) + "magick";
        if (access(magick.c_str(), X_OK) == 0) return tool == "convert" ? magick : magick + " " + tool;
    }
    return {};
}

inline bool HaveMagick(const std::string& tool = "convert") {
    return !MagickProgram(tool).empty();
}

// Runs `tool arguments` (the arguments already quoted for the shell) whatever its exit status; a missing
// tool is a test failure.
inline CommandResult RunMagick(const std::string& tool, const std::string& arguments) {
    const std::string program = MagickProgram(tool);
    if (program.empty()) {
        ADD_FAILURE() << "ImageMagick's " << tool << " is not installed (apt-get install imagemagick)";
        return {};
    }
    return RunCommand(program + " " + arguments);
}

// Runs a tool that must succeed: otherwise a test failure names the command and shows its errors.
inline CommandResult CheckedMagick(const std::string& tool, const std::string& arguments) {
    CommandResult result = RunMagick(tool, arguments);
    if (!result.Ok() && HaveMagick(tool))  // a missing tool has failed the test already
        ADD_FAILURE() << tool << " " << arguments << " exited with " << result.status << "\n"
                      << result.errors;
    return result;
}

// True when the tool ran and succeeded.
inline bool Magick(const std::string& tool, const std::string& arguments) {
    return CheckedMagick(tool, arguments).Ok();
}

// The standard output of a tool that must succeed (a picture written to "-", a -format text); empty when it
// failed.
inline std::string MagickOutput(const std::string& tool, const std::string& arguments) {
    CommandResult result = CheckedMagick(tool, arguments);
    return result.Ok() ? result.output : std::string();
}

// The number of differing pixels ImageMagick's compare counts between two pictures (-1, and a test failure,
// when it cannot compare); a fuzz ("0.5%") lets values that close count as equal.
inline long CountDifferentPixels(const std::string& a, const std::string& b, const std::string& fuzz = "") {
    const std::string fuzzOption = fuzz.empty() ? "" : "-fuzz " + fuzz + " ";
    const CommandResult result =
        RunMagick("compare", fuzzOption + "-metric AE " + Quote(a) + " " + Quote(b) + " null:");
    // compare exits with 1 when the pictures differ, and reports the metric on its standard error.
    if (result.status < 0 || result.status > 1) {
        ADD_FAILURE() << "compare " << a << " " << b << " failed: " << result.errors;
        return -1;
    }
    char* end = nullptr;
    const long count = std::strtol(result.errors.c_str(), &end, 10);
    if (end == result.errors.c_str()) {
        ADD_FAILURE() << "compare gave no count: " << result.errors;
        return -1;
    }
    return count;
}

}  // namespace test_support
