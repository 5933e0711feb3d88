// Shared helpers of the platform base tests: a temporary folder and scoped environment variables, so no test
// touches the user's home or depends on another test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace platform::testing {

using test_support::ScopedEnv;

struct TempDir : test_support::TempDir {
    TempDir() : test_support::TempDir("base") {}
    const std::string& path() const { return Path(); }
};

inline constexpr auto& ReadText = test_support::ReadFileText;
inline constexpr auto& WriteText = test_support::WriteFileText;

// A test with its own home: settings, data and the drive table all live in a temporary folder.
class IsolatedHomeTest : public ::testing::Test {
  protected:
    TempDir dir_;
    ScopedEnv home_{"VISTRELLE_HOME", dir_.path()};
    ScopedEnv drives_{"VISTRELLE_DRIVES", "C=" + dir_.path() + "/home"};
};

}  // namespace platform::testing
