// What a test needs of the machine (a program, a display, a device). scripts/install-deps.sh installs every
// such tool and ./test.sh gives the run a display, so something missing fails the test with its reason: a run
// never passes by skipping.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace test_support {

// True when a program of that name is on PATH.
inline bool HaveProgram(const std::string& name) {
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

// True when an X display is named (on-screen tests run under xvfb-run).
inline bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace test_support

// Fails the test with the reason something it needs is missing, then returns from the calling function. A
// fatal failure, so that in SetUp it also keeps the test body from running.
#define VISTRELLE_FAIL_MISSING(reason) GTEST_FAIL() << (reason)
