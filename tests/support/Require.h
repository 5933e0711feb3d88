// Skipping a test for something missing from the machine (a program, a display, a device). Normally the
// test is skipped; with VISTRELLE_REQUIRE_ALL=1 (as ./test.sh runs) it fails instead, so a complete run can
// never pass by skipping.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace test_support {

inline bool RequireAll() {
    const char* value = std::getenv("VISTRELLE_REQUIRE_ALL");
    return value && *value && std::strcmp(value, "0") != 0;
}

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

// Skips the test (or, with VISTRELLE_REQUIRE_ALL set, fails it) with the reason, then returns from the
// calling function. A fatal failure, so that in SetUp it also keeps the test body from running.
#define VISTRELLE_SKIP_OR_FAIL(reason)                                                            \
    do {                                                                                          \
        if (::test_support::RequireAll()) GTEST_FAIL() << (reason) << " (VISTRELLE_REQUIRE_ALL)"; \
        GTEST_SKIP() << (reason);                                                                 \
    } while (0)
